#include "viewServer.h"

namespace {

const QString tcpType = QStringLiteral("type_TCP");
const QString udpType = QStringLiteral("type_UDP");

} // namespace

viewServer::viewServer(
    const QString &devUID, const QString &devModel, const QString &extFileDir, QObject *parent)
    : httpServer(parent)
{
    Q_UNUSED(devUID)
    Q_UNUSED(devModel)
    Q_UNUSED(extFileDir)
    if (IModuleContainer *modules = container()) {
        // Removing first keeps a single entry per kind, however often a server
        // is built for the same host link.
        modules->removeModule(tcpType, this);
        modules->addModule(tcpType, this);
        modules->removeModule(udpType, this);
        modules->addModule(udpType, this);
    }
}

viewServer::~viewServer()
{
    if (IModuleContainer *modules = container()) {
        modules->removeModule(tcpType, this);
        modules->removeModule(udpType, this);
    }
}

IModuleContainer *viewServer::container() const
{
    return qobject_cast<IModuleContainer *>(parent());
}

void viewServer::notify(const QString &name, const QList<QVariantMap> &list)
{
    Q_UNUSED(name)
    Q_UNUSED(list)
}

void viewServer::notifyMeter(const QString &name, const QList<QVariantMap> &list)
{
    Q_UNUSED(name)
    Q_UNUSED(list)
}
