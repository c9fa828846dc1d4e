#pragma once

#include "comContainer.h"
#include "comSequencer.h"

#include <QDeadlineTimer>

// The connection frame of a long operation: open the TCP socket to the
// device, log on, run the request, log off and close the socket. While the
// device is online the open connection is used as it is. What runs inside the
// frame is given by the derived class.
class comCmndSequencer : public comSequencer
{
public:
    enum {
        stateFinished = 0,
        stateOpening = 1,
        stateConnecting = 2,
        stateRunning = 3,
        stateDisconnecting = 4,
        stateClosing = 5
    };

    explicit comCmndSequencer(comManager *manager);

    int start(const comContainer &request) override;
    int abort() override;
    int receive(const QString &name, const QList<QVariantMap> &list) override;
    int expire() override;
    int linkLost() override;

protected:
    // The request inside the frame: run answers the state it leaves (0 when
    // it ended at once), onRunReply and abortRun the state after a message
    // or an abort (0 when it ended).
    virtual int run() = 0;
    virtual int onRunReply(const QString &name, const QList<QVariantMap> &list) = 0;
    virtual int abortRun() = 0;
    // The link went down while the request ran; the state after it.
    virtual int linkLostRun() = 0;
    // True when what ran needs no log-off (the device restarts).
    virtual bool skipsDisconnect() const = 0;

    const comContainer &request() const { return m_request; }
    void onRefused(bool hasResult, quint32 error) override;

private:
    void begin(const comContainer &request);
    void dispatchReply(const QString &name, const QList<QVariantMap> &list);
    void trackLink(const QString &name, const QList<QVariantMap> &list);
    QVariantMap reportMap() const;
    bool send(const QString &name, const QVariantMap &extra = {});
    bool isReply(const QString &name, const QList<QVariantMap> &list, const char *expected) const;
    void fail(const char *key);
    void failAndClose(const char *key);
    void openSocket();
    void onOpenSocketReply(const QString &name, const QList<QVariantMap> &list);
    void connectDevice();
    void onConnectReply(const QString &name, const QList<QVariantMap> &list);
    void startRun();
    void afterRun(int innerState);
    void disconnectDevice();
    void onDisconnectReply(const QString &name, const QList<QVariantMap> &list);
    void closeSocket();
    void onCloseSocketReply(const QString &name, const QList<QVariantMap> &list);
    void armWatchdog();

    comContainer m_request;
    QDeadlineTimer m_watchdog;
    // The link this operation opened is up and its "ntf_CloseSocket" is still
    // to come.
    bool m_linkUp = false;
};
