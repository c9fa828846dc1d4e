#pragma once

#include "session/linkCodes.h"

#include <QList>
#include <QString>
#include <QVariantMap>

// One request queued for the TCP worker: what to do (the command name and the
// request type that picks its exchange) and with what.
struct cmndContainer
{
    virtual ~cmndContainer() = default;

    QString name;
    QVariantMap parameters;
    QList<QVariantMap> list; // list requests only
    int cancelled = 0;
    quint64 serial = 0; // its place in the TCP worker's queue, from 1 on
    requestType type = requestType::none;
};
