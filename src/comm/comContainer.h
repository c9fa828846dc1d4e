#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

// One request as the communication manager queued it and hands it to a long
// operation.
struct comContainer
{
    int kind = 0; // the IData operation: 0 add .. 5 set a list
    QString name;
    QVariantMap map;
    QList<QVariantMap> list;
};
