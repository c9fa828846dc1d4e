#pragma once

#include "hostLinkFrameReader.h"
#include "interfaces.h"

#include <QObject>
#include <QPointer>

#include <chrono>

class QLocalSocket;

// The link of this process to the editor's side over a Unix-domain stream
// socket. Documents and meter documents share one ordered byte stream; what
// arrives is handed out from the event loop, one document per call, in the
// order it came. When the link ends, the "TCP" receiver gets a "disconnect"
// and then a "close" command, so the process ends through its normal teardown.
class integratorClient : public QObject, public IIntegratorClient, public ITx, public IRxContainer
{
    Q_OBJECT
    Q_INTERFACES(IIntegratorClient ITx IRxContainer)

public:
    // How long start keeps trying while the editor's side is not listening yet.
    static constexpr std::chrono::milliseconds defaultConnectSpan{5000};

    explicit integratorClient(
        QObject *parent = nullptr, std::chrono::milliseconds connectSpan = defaultConnectSpan);
    ~integratorClient() override;

    bool start(const QString &devUID, int port) override;
    bool send(const QByteArray &bytes) override;
    bool sendState(const QByteArray &bytes) override;
    void setReceiver(const QString &channel, QObject *receiver) override;

private:
    bool connectWithin(const QString &path);
    bool peerIsThisUser() const;
    bool writeFrame(hostLinkChannel channel, const QByteArray &payload);
    void scheduleIncoming();
    void processIncoming();
    bool deliver(const hostLinkFrame &frame);
    void endLink();
    void flushBeforeClosing();

    const std::chrono::milliseconds connectSpan;
    QLocalSocket *socket;
    hostLinkFrameReader reader;
    QPointer<QObject> tcpReceiver;
    QPointer<QObject> udpReceiver;
    bool linkUp = false;
    bool incomingScheduled = false;
    bool delivering = false;
};
