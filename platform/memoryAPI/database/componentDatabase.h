#pragma once

#include "interfaces.h"

#include <QObject>

// A component database of the engine: the component kinds of one data file
// (built into the plug-in), each as a map with "cptName", "dbName",
// "firmName" and the layout the engine builds the component from.
class componentDatabase : public QObject, public IComponent
{
    Q_OBJECT
    Q_INTERFACES(IComponent)

public:
    explicit componentDatabase(QString resource, QObject *parent = nullptr);

    bool getComponents(QList<QVariantMap> &components) override;

private:
    QString m_resource;
};

// The root object of each database plug-in.
class componentDatabasePlugin : public QObject, public IFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID IFactory_iid)
    Q_INTERFACES(IFactory)

public:
    QObject *create(QObject *host) override;
};
