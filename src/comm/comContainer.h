#pragma once

#include "requestCodes.h"

#include <QList>
#include <QString>
#include <QVariantMap>

// One request as the communication manager queued it and hands it to a long
// operation.
struct comContainer
{
    requestKind kind = requestKind::add;
    QString name;
    QVariantMap map;
    QList<QVariantMap> list;
};
