#pragma once

#include "interfaces.h"

#include <QObject>

// The root object of the host-link plug-in: makes the client of one host.
class integratorClientPlugin : public QObject, public IFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID IFactory_iid)
    Q_INTERFACES(IFactory)

public:
    QObject *create(QObject *host) override;
};
