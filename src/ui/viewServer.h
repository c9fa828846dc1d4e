#pragma once

#include "httpServer.h"
#include "interfaces.h"

#include <QList>
#include <QString>
#include <QVariantMap>

// The page server of the process, serving the program folder's pages, and a
// receiver in the host link's own lists for both notification kinds for as
// long as it lives. The page commands' handlers are not built yet, so frames
// from the pages and notifications end here.
class viewServer : public httpServer, public IModuleNotify
{
    Q_OBJECT
    Q_INTERFACES(IModuleNotify)
public:
    // `parent` is the host link; it is asked for IModuleContainer.
    viewServer(
        const QString &devUID, const QString &devModel, const QString &extFileDir, QObject *parent);
    ~viewServer() override;

    void notify(const QString &name, const QList<QVariantMap> &list) override;
    void notifyMeter(const QString &name, const QList<QVariantMap> &list) override;

private:
    IModuleContainer *container() const;
};
