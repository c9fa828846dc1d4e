#pragma once

#include "interfaces.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

// The page server as the host link sees it: a receiver in the host link's own
// lists for both notification kinds, for as long as it lives. The pages, their
// handlers and the HTTP side are not built yet, so notifications end here.
class viewServer : public QObject, public IModuleNotify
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
