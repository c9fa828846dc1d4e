#pragma once

#include "interfaces.h"
#include "moduleRegistry.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

// The host of the editor's link. It registers itself with the hub for both
// notification kinds, passes every request of the editor and of the pages to
// the hub's IData, and hands notifications on to its own receivers.
//
// The host-link client, the parameter abstraction and the page server are not
// built yet: start() says so in the debug output and reports success, and no
// message reaches the editor.
class hostWrapper : public QObject, public IModuleNotify, public IModuleContainer, public IData
{
    Q_OBJECT
    Q_INTERFACES(IModuleNotify IModuleContainer IData)
public:
    hostWrapper(const QString &devUID, const QString &devModel, quint32 port,
        const QString &extFileDir, QObject *parent);

    virtual bool start();

    void notify(const QString &name, const QList<QVariantMap> &list) override;
    void notifyMeter(const QString &name, const QList<QVariantMap> &list) override;

    bool addModule(const QString &type, QObject *module) override;
    bool removeModule(const QString &type, QObject *module) override;

    bool add(const QString &cmd, QVariantMap &map) override;
    bool remove(const QString &cmd, QVariantMap &map) override;
    bool get(const QString &cmd, QVariantMap &map) override;
    bool set(const QString &cmd, QVariantMap &map) override;
    bool getList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list) override;
    bool setList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list) override;

private:
    IData *m_hub;
    moduleRegistry m_modules;
};
