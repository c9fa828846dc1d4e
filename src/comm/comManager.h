#pragma once

#include "comContainer.h"
#include "comSequencerFactory.h"
#include "interfaces.h"
#include "requestCodes.h"
#include "session/linkCodes.h"
#include "timing.h"
#include "wakeTimer.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <memory>

class comSequencer;
class translator;

// The one door between the hub and the device. The hub's device requests wait
// in a queue that the main thread works off: straight to the device link, or
// as the long operation that serves them, one at a time. Everything the device
// link reports waits in a locked queue and then goes to the running operation
// or to the hub. A request or a report starts one pass in the main thread,
// which hands on the reports before it starts queued requests; the only
// periodic check is a long operation's watchdog, while one runs. The device
// status and the connection information are kept here, and every change of
// the status is announced to the hub as "ntf_DevStatus".
class comManager : public QObject, public IComManager, public IModuleNotify
{
    Q_OBJECT
    Q_INTERFACES(IData IModuleNotify)
public:
    // Without a device link of the caller's the manager makes the real one;
    // tests hand in a link they drive themselves.
    // Requests waiting for their turn; past this many a request is refused.
    static constexpr int requestQueueCap = 256;

    explicit comManager(
        QObject *parent, const Timing &timing = Timing(), IData *deviceLink = nullptr);
    ~comManager() override;

    bool add(const QString &cmd, QVariantMap &map) override;
    bool remove(const QString &cmd, QVariantMap &map) override;
    bool get(const QString &cmd, QVariantMap &map) override;
    bool set(const QString &cmd, QVariantMap &map) override;
    bool getList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list) override;
    bool setList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list) override;

    void notify(const QString &name, const QList<QVariantMap> &list) override;
    void notifyMeter(const QString &name, const QList<QVariantMap> &list) override;

    // Services of the long operations, main thread only.
    bool sendToDevice(requestKind kind, const QString &name, const QVariantMap &map,
        const QList<QVariantMap> &list);
    bool readModel(requestKind kind, const QString &name, QVariantMap &map);
    bool readModelList(
        requestKind kind, const QString &name, QVariantMap &map, QList<QVariantMap> &list);
    bool writeModel(requestKind kind, const QString &name, QVariantMap &map);
    bool writeModelList(
        requestKind kind, const QString &name, QVariantMap &map, QList<QVariantMap> &list);
    bool sendReport(const QString &name, const QList<QVariantMap> &list);
    bool runAtOnce(const QString &name, const QVariantMap &map);

    deviceStatus getDevStatus() const override;
    bool canTakeOverScene(const QString &cmd) override;
    bool getConnectionInfo(QString &pcIpAddr, QString &pcMacAddr, QString &devIpAddr,
        QString &devMacAddr, int &devTcpTxPort) const;
    bool storeConnectionInfo(const QString &pcIpAddr, const QString &pcMacAddr,
        const QString &devIpAddr, const QString &devMacAddr, int devTcpTxPort);
    bool clearConnectionInfo();
    bool setOnline(bool online);
    int getUdpPort();
    // The requests that end the subscription of every registered meter.
    QList<QVariantMap> meterCancellations() const;

    // The TCP link's state as the device link sees it.
    linkState tcpLinkState() const;
    const Timing &timing() const { return m_timing; }
    // A pass is armed, or a long operation's watchdog runs.
    bool isTicking() const { return m_tick.isActive() || m_watchdog.isActive(); }
    comSequencerFactory &sequencerFactory() { return m_factory; }

private slots:
    void comMngTimer();

private:
    struct comRxMessage
    {
        QString name;
        QList<QVariantMap> list;
    };

    void handOverDirectRequests();
    bool queueRequest(requestKind kind, const QString &name, const QVariantMap &map,
        const QList<QVariantMap> &list = {});
    bool mergeQueuedWrite(requestKind kind, const QString &name, const QVariantMap &map);
    void startQueued();
    // The running operation is over: it goes, having reported its end.
    void finishRunning();
    void reportUnended(const comSequencer &operation, const comContainer &request);
    void reportRefusal(const comContainer &request);
    static void reportFailure(QVariantMap &report, devErrCode reason);
    void wakeUp();
    void dispatchNotification(const QString &name, const QList<QVariantMap> &list);
    static bool isSequencerMessage(const QString &name, const QList<QVariantMap> &list);
    bool abortRequest(const QVariantMap &map);
    void prepareTextPrm(QVariantMap &map);
    bool sendToTranslator(
        requestKind kind, const QString &name, QVariantMap &map, QList<QVariantMap> &list);
    bool setDevStatus(deviceStatus status);
    void reportDevStatus();

    const Timing m_timing;
    IData *m_hubData = nullptr;
    IObserver *m_hubObserver = nullptr;
    IComManagerRx *m_hubRx = nullptr;
    IComManagerHub *m_hubReports = nullptr;
    translator *m_translator = nullptr;
    IData *m_deviceLink = nullptr;
    std::unique_ptr<comSequencer> m_running;
    comContainer m_runningRequest;
    // While the running operation handles an abort: whether it reported one.
    bool m_aborting = false;
    bool m_abortReported = false;
    comSequencerFactory m_factory;
    wakeTimer m_tick;
    wakeTimer m_watchdog;

    mutable QMutex m_statusMutex;
    QString m_pcIpAddr;
    QString m_pcMacAddr;
    QString m_devIpAddr;
    QString m_devMacAddr;
    int m_devTcpTxPort = 0;
    deviceStatus m_devStatus = deviceStatus::none;

    QMutex m_requestMutex;
    QList<comContainer> m_requests;
    QMutex m_receivedMutex;
    QList<comRxMessage> m_received;
};
