#pragma once

#include "interfaces.h"

#include <QObject>

// The root object of the engine plug-in: makes one memory per call.
class memApiPlugin : public QObject, public IFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID IFactory_iid)
    Q_INTERFACES(IFactory)

public:
    QObject *create(QObject *host) override;
};
