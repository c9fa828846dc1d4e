#pragma once

#include "cycleGetter.h"
#include "hostDocument.h"
#include "interfaces.h"
#include "moduleRegistry.h"
#include "requestCodes.h"
#include "timing.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QVariantMap>

class Abstractor;
class viewServer;

// The process's side of the link to the editor. It registers with the hub for
// both notification kinds and keeps its own two receiver lists (the page
// server is one); it loads the host-link plug-in, whose client delivers the
// editor's documents to receive() and takes the replies through ITx; and it
// passes every request of its handlers, the pages and the polling to the
// hub's IData, looking the hub up on each call.
class hostWrapper : public QObject,
                    public IModuleNotify,
                    public IModuleContainer,
                    public IRx,
                    public IData
{
    Q_OBJECT
    Q_INTERFACES(IModuleNotify IModuleContainer IRx IData)
public:
    // Never fails here: a missing step (parameter abstraction, page server,
    // plug-in) makes start() fail instead.
    hostWrapper(const QString &devUID, const QString &devModel, quint32 port,
        const QString &extFileDir, QObject *parent, const Timing &timing = Timing());
    ~hostWrapper() override;

    // Loads the view-item tables, then starts the plug-in's client; the result
    // is the process's start-up result.
    virtual bool start();

    void notify(const QString &name, const QList<QVariantMap> &list) override;
    void notifyMeter(const QString &name, const QList<QVariantMap> &list) override;

    bool addModule(const QString &type, QObject *module) override;
    bool removeModule(const QString &type, QObject *module) override;

    // Runs each command of the document in turn, each with its reply, before
    // the next; always true.
    bool receive(const QByteArray &bytes) override;
    bool receiveOther(const QByteArray &bytes) override;

    bool add(const QString &cmd, QVariantMap &map) override;
    bool remove(const QString &cmd, QVariantMap &map) override;
    bool get(const QString &cmd, QVariantMap &map) override;
    bool set(const QString &cmd, QVariantMap &map) override;
    bool getList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list) override;
    bool setList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list) override;

    // Each is false, and nothing is sent, while there is no client.
    bool sendHostMessage(const hostMessage &message);
    bool sendHostState(const QByteArray &bytes);
    bool sendNativeReply(const QString &value, bool ok);
    bool sendNativeNotify(const QString &value);

public slots:
    void getMemApiPrmData(QVariantMap &map);
    void getMemApiElmData(QList<QVariantMap> &list, const QVariantMap &key);
    void getMemApiCptData(QList<QVariantMap> &list, const QVariantMap &key);
    void getMemApiMemData(QList<QVariantMap> &list);

protected:
    // Takes ownership of a client (the plug-in's, or a test's) in place of any
    // earlier one, and sets this object as the receiver of both channels.
    void installClient(QObject *client);
    Abstractor *abstractor() const { return m_abstractor; }

private:
    using handler = bool (hostWrapper::*)(hostMessage);
    struct dispatchRow
    {
        const char *command;
        handler run;
    };
    static const dispatchRow dispatchTable[];

    // The "value" of a "set_native" request, read as key=value text.
    using nativeValue = QMap<QString, QString>;
    using nativeHandler = bool (hostWrapper::*)(hostMessage, nativeValue);
    struct nativeRow
    {
        const char *command;
        nativeHandler run;
    };
    static const nativeRow nativeTable[];

    // Each map of a notification named in the table goes to its handler as a
    // copy; the notification is passed on as it came afterwards.
    using notifyHandler = bool (hostWrapper::*)(QVariantMap);
    struct notifyRow
    {
        const char *name;
        notifyHandler run;
    };
    static const notifyRow notifyTable[];

    // "ntf_DevStatus": the status goes to the editor first; only then does the
    // Abstractor learn it, and leaving the online state zeroes every meter
    // item of the registered components, one document each on the state
    // channel. A status other than 0, 1 or 2 sends nothing.
    bool notifyStatusChanged(QVariantMap map);
    // One meter document per "ntf_Meter" batch, in batch order, sent also
    // when no record became a meter item.
    bool sendMeters(const QList<QVariantMap> &list);

    // The editor's side of the hub's notifications, one map each: a native
    // event, or a "prm_changed" per reply item of a changed parameter of a
    // registered component. A map without the keys its event needs, or with
    // a value out of range, sends nothing.
    bool notifyPrmChanged(QVariantMap map);
    bool notifyNameChanged(QVariantMap map);
    bool notifyDeviceAppended(QVariantMap map);
    bool notifyDeviceDeleted(QVariantMap map);
    // A unit's component came or went: the Abstractor learns or forgets its
    // name under its "ioDevAddr"; nothing is sent.
    bool learnIoChannel(QVariantMap map);
    bool forgetIoChannel(QVariantMap map);
    bool notifyAlert(QVariantMap map);
    bool notifyPnlConfigChanged(QVariantMap map);
    bool notifyExPrmStarted(QVariantMap map);
    bool notifyExPrmEnded(QVariantMap map);
    // A reply item as a message of its own: its attributes, with `command`
    // and the item's id under this device.
    hostMessage itemMessage(
        const QString &command, const QString &itemId, const attributeMap &attributes) const;

    bool createAbstractor();
    bool createViewServer();
    bool loadClient();
    void unloadClient();
    void deleteViewServer();
    void deleteAbstractor();
    void setClientReceivers();
    IData *hub() const;

    void dispatch(const hostMessage &message);
    bool sendReply(const QString &command, bool ok);

    bool disconnectApp(hostMessage message);
    bool getProjectModified(hostMessage message);
    bool loadProject(hostMessage message);
    bool saveProject(hostMessage message);
    bool closeApp(hostMessage message);
    bool refuseCommand(hostMessage message);

    // The request itself under `command` with "result" "ok" or "ng".
    bool sendEcho(hostMessage message, const QString &command, bool ok);
    // One "get_prm_reply" per reply item of the view item, or the request
    // itself answered "ng" with an empty "value".
    bool getParameter(hostMessage message);
    // The request as the parameter writes of its view item.
    bool makeParameterWrites(QList<QVariantMap> &writes, const hostMessage &message);
    // One write to the hub, with the device's acknowledgement asked for or not.
    bool writeParameter(QVariantMap write, bool acknowledged);
    bool setParameter(hostMessage message);
    bool setParameterNoReply(hostMessage message);
    bool changeRegistration(
        hostMessage message, bool (Abstractor::*count)(const QVariantMap &), bool regist);
    bool registParameter(hostMessage message);
    bool unregistParameter(hostMessage message);
    bool setMeterInterval(hostMessage message);

    // "set_native": the sub-command named by the "command" of its "value";
    // an unknown or missing one is done with, silently.
    bool execNative(hostMessage message);
    // Echoes the editor's keys under "<sub-command>_reply", "ng" for a
    // refused hub call, which then fails the sub-command too.
    bool answerNative(nativeValue value, bool accepted);
    // A sub-command that a check here refuses before the hub is answered as
    // a failure of its operation: `reply`, the report handler, is given the
    // request with a failed "result". False, as for a refused hub call.
    bool answerRefused(notifyHandler reply, QVariantMap request);
    // Hands a sub-command's request to the hub through `call`. A request
    // the hub refuses at once (no network information yet, the device in
    // another state, a full queue) starts nothing whose report could answer
    // the editor, so it is answered through `reply` as failed instead.
    using hubCall = bool (hostWrapper::*)(const QString &, QVariantMap &);
    bool toHubOrRefuse(hubCall call, const QString &cmd, QVariantMap request, notifyHandler reply);
    // Whether a report of a long operation is answered, and with which
    // result; the one rule of every report handler.
    static bool reportAnswer(const QVariantMap &report, bool &ok);
    static QString reportText(const QVariantMap &report, const QString &key);

    bool getViewPort(hostMessage message, nativeValue value);
    bool setNetworkInfo(hostMessage message, nativeValue value);
    bool replySetNetworkInfo(QVariantMap report);
    // "set_clock" and "set_dst", answered from the reports of their device
    // exchanges; a rule with a time that is no time of day is answered as
    // failed.
    bool setClock(hostMessage message, nativeValue value);
    bool setDst(hostMessage message, nativeValue value);
    bool replySetClock(QVariantMap report);
    bool replySetDst(QVariantMap report);

    // Component library and external units, answered at once with the hub's
    // result; GPI voltages polled until unregistered, each successful poll
    // told to the editor.
    bool cptLibStore(hostMessage message, nativeValue value);
    bool cptLibRecall(hostMessage message, nativeValue value);
    bool appendDevice(hostMessage message, nativeValue value);
    bool removeDevice(hostMessage message, nativeValue value);
    bool registGpiInVoltage(hostMessage message, nativeValue value);
    bool unregistGpiInVoltage(hostMessage message, nativeValue value);
    bool notifyGpiInVoltage(QVariantMap report);
    // The hub request of an immediate sub-command, made and answered.
    struct immediateCall;
    bool answerImmediate(const immediateCall &call, const nativeValue &value);

    // Device information, IP settings and identification, answered from the
    // reports of their operations. "dhcpMode" must be 0 or 1, else the
    // setting is answered as failed; a report whose mode is neither gets no
    // reply.
    bool getNetworkDeviceInfo(hostMessage message, nativeValue value);
    bool setIpSetting(hostMessage message, nativeValue value);
    bool setIdentify(hostMessage message, nativeValue value);
    bool replyGetNetworkDeviceInfo(QVariantMap report);
    bool replySetIpSetting(QVariantMap report);
    bool replySetIdentify(QVariantMap report);

    // Firmware update from an existing absolute folder, the alert log into
    // a file the output-path check accepts, and the security setting, whose
    // password reaches the hub's map and nothing else; another path or flag
    // is answered as a failed operation. The update's running reports reach
    // the editor as progress notifications.
    bool firmUpdate(hostMessage message, nativeValue value);
    bool getAlertLog(hostMessage message, nativeValue value);
    bool setSecurity(hostMessage message, nativeValue value);
    bool reportFirmUpdate(QVariantMap report);
    bool replyGetAlertLog(QVariantMap report);
    bool replySetSecurity(QVariantMap report);

    QObject *m_client = nullptr;
    viewServer *m_view = nullptr;
    Abstractor *m_abstractor = nullptr;
    cycleGetter m_getter;
    QString m_devUID;
    QString m_devModel;
    quint32 m_port;
    QString m_extFileDir;
    moduleRegistry m_modules;
    // The last "ntf_DevStatus" heard; no connection until one comes.
    deviceStatus m_devStatus = deviceStatus::none;
};
