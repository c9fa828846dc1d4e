#pragma once

#include "descContainer.h"
#include "httpServer.h"
#include "interfaces.h"
#include "uiDescContainer.h"

#include <QDomNamedNodeMap>
#include <QEvent>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariantMap>

class ntvcmd;

// A notification of the host link, carried to the view server's own thread.
class notifyEvents : public QEvent
{
public:
    static constexpr QEvent::Type kType = QEvent::User;

    notifyEvents(const QString &name, const QList<QVariantMap> &list);

    const QString name;
    const QList<QVariantMap> list;
};

// The page server of the process with the twelve page-command handlers: a
// page's frame is read as one XML command and handed to the handler owning its
// name; the handlers' JSON answers go out through slotSendHost. As a receiver
// in the host link's lists it takes the notifications of the model and the
// device operations from any thread and hands them, in the main thread and in
// the order they came, to the handler owning each name.
class viewServer : public httpServer, public IModuleNotify
{
    Q_OBJECT
    Q_INTERFACES(IModuleNotify)
public:
    // `parent` is the host link: the handlers' IData, and asked for
    // IModuleContainer.
    viewServer(
        const QString &devUID, const QString &devModel, const QString &extFileDir, QObject *parent);
    ~viewServer() override;

    bool responseWebSocket(const QString &message, const QString &htmlType) override;

    // Any thread: posted to this server, delivered by customEvent.
    void notify(const QString &name, const QList<QVariantMap> &list) override;
    // Meters are not shown by the pages.
    void notifyMeter(const QString &name, const QList<QVariantMap> &list) override;

    // The handler owning a page command; null for a name no handler owns.
    ntvcmd *commandHandler(const QString &cmd) const;
    // The handler a notification map goes to; null when none takes it.
    ntvcmd *notificationHandler(const QString &name, const QVariantMap &data) const;

    // Every attribute; a later one of the same name replaces the earlier.
    static QMap<QString, QString> attributesToMap(const QDomNamedNodeMap &attributes);
    // "key":"value" members in key order, joined by ","; both JSON-escaped.
    static QString mapToJsonPairs(const QMap<QString, QString> &pairs);

protected:
    void customEvent(QEvent *event) override;
    // A handler holds a wait of the page that is not yet answered.
    bool owesAnswer(const QString &htmlType) const override;

private:
    using handlerMember = ntvcmd *viewServer::*;
    // With a page key, the handler takes only the maps whose "type" is it.
    struct notificationRoute
    {
        handlerMember handler;
        QString onlyForType;
    };
    static const handlerMember handlerOrder[12];

    template <typename Handler> ntvcmd *makeHandler(const QString &devUID, const QString &devModel);
    IModuleContainer *container() const;

    const QString extFileDir;
    descContainer devices;
    uiDescContainer uiDescs;

    ntvcmd *identify = nullptr;
    ntvcmd *restore = nullptr;
    ntvcmd *preset = nullptr;
    ntvcmd *channel = nullptr;
    ntvcmd *gpi = nullptr;
    ntvcmd *pnl = nullptr;
    ntvcmd *scp = nullptr;
    ntvcmd *scheduler = nullptr;
    ntvcmd *editMark = nullptr;
    ntvcmd *synchro = nullptr;
    ntvcmd *security = nullptr;
    ntvcmd *log = nullptr;
};
