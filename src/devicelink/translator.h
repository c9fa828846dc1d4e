#pragma once

#include "interfaces.h"
#include "requestCodes.h"
#include "session/linkCodes.h"
#include "timing.h"

#include <QAbstractSocket>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <memory>

class sequenceManager;
class udpAnalyzer;

// The device link's face towards the communication manager: command names
// become requests queued for the TCP worker, socket requests also go to the
// UDP worker, and every result and device message of both workers is handed
// up to the parent. Device requests are refused while the TCP link is not up
// and when the TCP worker's queue is full.
class translator : public QObject, public IData, public IModuleNotify
{
    Q_OBJECT
    Q_INTERFACES(IData IModuleNotify)
public:
    explicit translator(QObject *parent, const Timing &timing = Timing());
    ~translator() override;

    // The connection state of the TCP link, for the long operations.
    linkState connectionState() const;
    // The TCP worker ends the exchanges of the aborted long operation whose
    // requests carry this "comMngSeq_Key", up to the request numbered
    // queuedUpTo (lastQueued before the abort).
    quint64 lastQueued();
    void abortOperation(const QString &key, quint64 queuedUpTo);

    bool add(const QString &cmd, QVariantMap &map) override;
    bool remove(const QString &cmd, QVariantMap &map) override;
    bool get(const QString &cmd, QVariantMap &map) override;
    bool set(const QString &cmd, QVariantMap &map) override;
    bool getList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list) override;
    bool setList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list) override;

    void notify(const QString &name, const QList<QVariantMap> &list) override;
    void notifyMeter(const QString &name, const QList<QVariantMap> &list) override;

public slots:
    void slotTcpConnected();
    void slotTcpDisconnected();
    void slotTcpError(QAbstractSocket::SocketError error);

private:
    bool createInstance(const Timing &timing);
    bool unsupported();
    bool queueCatalogued(requestKind kind, const QString &name, const QVariantMap &map,
        const QList<QVariantMap> &list = {});
    bool socketRequest(const QString &name, const QVariantMap &map);
    bool queueTcpRequest(requestType type, const QString &name, const QVariantMap &map,
        const QList<QVariantMap> &list = {});
    bool queueUdpRequest(const QString &name, const QVariantMap &map);
    void setState(linkState state);

    IModuleNotify *m_notifyTarget = nullptr;
    IModuleNotify *m_meterTarget = nullptr;
    QMutex m_requestMutex;
    std::unique_ptr<sequenceManager> m_tcpWorker;
    std::unique_ptr<udpAnalyzer> m_udpWorker;
    mutable QMutex m_stateMutex;
    linkState m_state = linkState::down;
    const int m_closeDrainMs;
};
