/*
 * Binds the editor link to the hub that is this object's parent. Construction registers this
 * object with that parent under both module types, creates the Abstractor and the page server, and
 * loads the plug-in client. Destruction undoes these steps, deleting the client before the page
 * server and the Abstractor. The hub's notifications pass through notifyTable to their handlers
 * and then on to the registered modules, and every IData call is forwarded to the parent as it is
 * found at call time. Outgoing messages become documents through hostMessageBytes and leave
 * through the client's ITx.
 */
#include "hostWrapper.h"

#include "Abstractor.h"
#include "logging.h"
#include "viewServer.h"

#include <QCoreApplication>
#include <QPluginLoader>

namespace {

// Module types under which this object registers with the parent container. They differ from the
// channel names below, which are used for the client's receivers.
const QString tcpType = QStringLiteral("type_TCP");
const QString udpType = QStringLiteral("type_UDP");
const QString tcpChannel = QStringLiteral("TCP");
const QString udpChannel = QStringLiteral("UDP");

} // namespace

hostWrapper::hostWrapper(const QString &devUID, const QString &devModel, quint32 port,
    const QString &extFileDir, QObject *parent, const Timing &timing)
    : QObject(parent)
    , m_getter(this, timing.pollingMs)
    , m_devUID(devUID)
    , m_devModel(devModel)
    , m_port(port)
    , m_extFileDir(extFileDir)
{
    // With a parent that is no IModuleContainer, nothing is registered, and the destructor removes
    // nothing.
    if (auto *container = qobject_cast<IModuleContainer *>(parent)) {
        container->addModule(tcpType, this);
        container->addModule(udpType, this);
    }
    // Both create steps always return true here, so loadClient always runs. If it fails, m_client
    // stays null, and start() then returns false.
    if (createAbstractor() && createViewServer())
        loadClient();
}

hostWrapper::~hostWrapper()
{
    if (auto *container = qobject_cast<IModuleContainer *>(parent())) {
        container->removeModule(tcpType, this);
        container->removeModule(udpType, this);
    }
    // The client goes before the page server and the Abstractor that the handlers of its documents
    // use.
    unloadClient();
    deleteViewServer();
    deleteAbstractor();
}

bool hostWrapper::createAbstractor()
{
    // A second call keeps the existing object and adds no duplicate connections.
    if (m_abstractor)
        return true;
    m_abstractor = new Abstractor();
    // The slots fill the signals' reference arguments, which reach the emitter only when the slot
    // is invoked directly.
    connect(
        m_abstractor, &Abstractor::signalGetMemApiPrmData, this, &hostWrapper::getMemApiPrmData);
    connect(
        m_abstractor, &Abstractor::signalGetMemApiElmData, this, &hostWrapper::getMemApiElmData);
    connect(
        m_abstractor, &Abstractor::signalGetMemApiCptData, this, &hostWrapper::getMemApiCptData);
    connect(
        m_abstractor, &Abstractor::signalGetMemApiMemData, this, &hostWrapper::getMemApiMemData);
    return true;
}

void hostWrapper::deleteAbstractor()
{
    // This makes a repeated call, such as from the destructor after an earlier delete, a no-op.
    if (!m_abstractor)
        return;
    disconnect(
        m_abstractor, &Abstractor::signalGetMemApiPrmData, this, &hostWrapper::getMemApiPrmData);
    disconnect(
        m_abstractor, &Abstractor::signalGetMemApiElmData, this, &hostWrapper::getMemApiElmData);
    disconnect(
        m_abstractor, &Abstractor::signalGetMemApiCptData, this, &hostWrapper::getMemApiCptData);
    disconnect(
        m_abstractor, &Abstractor::signalGetMemApiMemData, this, &hostWrapper::getMemApiMemData);
    delete m_abstractor;
    m_abstractor = nullptr;
}

bool hostWrapper::createViewServer()
{
    if (!m_view)
        m_view = new viewServer(m_devUID, m_devModel, m_extFileDir, this);
    return true;
}

void hostWrapper::deleteViewServer()
{
    // The page server is a child of this object. Deleting it here removes it from the children
    // list, so Qt's later child cleanup does not delete it a second time.
    delete m_view;
    m_view = nullptr;
}

// The plug-in is taken from the program's folder only, by its full path, so
// no library search path can put another one in its place.
bool hostWrapper::loadClient()
{
    QPluginLoader loader(
        QCoreApplication::applicationDirPath() + QStringLiteral("/libintegratorClient.so"));
    QObject *root = loader.instance();
    if (!root) {
        qCDebug(lcHost).noquote() << "hostWrapper::loadClient() plug-in not loaded :"
                                  << loader.errorString();
        return false;
    }
    auto *factory = qobject_cast<IFactory *>(root);
    if (!factory) {
        qCDebug(lcHost).noquote() << "hostWrapper::loadClient() plug-in has no factory";
        return false;
    }
    QObject *client = factory->create(this);
    if (client)
        installClient(client);
    // Destroying the loader does not unload the library, so the client's code stays loaded after
    // the root object is deleted.
    delete root;
    // When the factory yields null, any earlier client stays installed, and the result is false.
    return client != nullptr;
}

void hostWrapper::installClient(QObject *client)
{
    // Any earlier client is unloaded first, so at most one client holds this object as its
    // receiver.
    unloadClient();
    m_client = client;
    setClientReceivers();
}

void hostWrapper::setClientReceivers()
{
    // A client without IRxContainer gets no receivers, and so never calls receive().
    if (auto *receivers = qobject_cast<IRxContainer *>(m_client)) {
        receivers->setReceiver(tcpChannel, this);
        receivers->setReceiver(udpChannel, this);
    }
}

// The receivers are set once more before the client goes; what the plug-in
// makes of that is its own, but no document arrives after the deletion.
void hostWrapper::unloadClient()
{
    if (!m_client)
        return;
    setClientReceivers();
    delete m_client;
    m_client = nullptr;
}

bool hostWrapper::start()
{
    // The Abstractor must load before the client starts. A failed load returns before the client
    // is started.
    if (!m_abstractor || !m_abstractor->load(m_devModel, m_extFileDir))
        return false;
    auto *client = qobject_cast<IIntegratorClient *>(m_client);
    if (!client)
        return false;
    return client->start(m_devUID, int(m_port));
}

// Matched by exact name, first row only. The "cmd_" rows answer the reports of operations started
// by native sub-commands; for example, cmd_NetInfo goes to replySetNetworkInfo.
const hostWrapper::notifyRow hostWrapper::notifyTable[] = {
    {"ntf_DevStatus", &hostWrapper::notifyStatusChanged},
    {"cmd_Prm", &hostWrapper::notifyPrmChanged},
    {"ntf_DevLabel", &hostWrapper::notifyNameChanged},
    {"ntf_AddIOMem", &hostWrapper::notifyDeviceAppended},
    {"ntf_AddIOCh", &hostWrapper::learnIoChannel},
    {"ntf_DelIOMem", &hostWrapper::notifyDeviceDeleted},
    {"ntf_DelIOCh", &hostWrapper::forgetIoChannel},
    {"ntf_Alert", &hostWrapper::notifyAlert},
    {"ntf_PnlConfig", &hostWrapper::notifyPnlConfigChanged},
    {"ntf_ExPrmStart", &hostWrapper::notifyExPrmStarted},
    {"ntf_ExPrmEnd", &hostWrapper::notifyExPrmEnded},
    {"cmd_NetInfo", &hostWrapper::replySetNetworkInfo},
    {"cmd_NetDeviceInfo", &hostWrapper::replyGetNetworkDeviceInfo},
    {"cmd_SetIdentify", &hostWrapper::replySetIdentify},
    {"cmd_Firmupdate", &hostWrapper::reportFirmUpdate},
    {"cmd_IpSetting", &hostWrapper::replySetIpSetting},
    {"cmd_GetAlertLog", &hostWrapper::replyGetAlertLog},
    {"cmd_ClockCycle", &hostWrapper::replySetClock},
    {"cmd_DstInfo", &hostWrapper::replySetDst},
    {"cmd_GeneralGpiInVoltage", &hostWrapper::notifyGpiInVoltage},
    {"cmd_SecurityInfo", &hostWrapper::replySetSecurity},
};

// A handler's failure stops neither the other maps nor the receivers.
void hostWrapper::notify(const QString &name, const QList<QVariantMap> &list)
{
    for (const notifyRow &row : notifyTable) {
        if (name == QLatin1String(row.name)) {
            // The handlers' results are ignored, so every map is handled.
            for (const QVariantMap &map : list)
                (this->*row.run)(map);
            break;
        }
    }
    // Passed on to the TCP modules whether or not a row matched.
    m_modules.notifyTcp(name, list);
}

void hostWrapper::notifyMeter(const QString &name, const QList<QVariantMap> &list)
{
    // Only "ntf_Meter" becomes meter documents, one call per list. Every name still reaches the
    // UDP modules.
    if (name == QLatin1String("ntf_Meter"))
        sendMeters(list);
    m_modules.notifyUdp(name, list);
}

bool hostWrapper::addModule(const QString &type, QObject *module)
{
    return m_modules.addModule(type, module);
}

bool hostWrapper::removeModule(const QString &type, QObject *module)
{
    return m_modules.removeModule(type, module);
}

IData *hostWrapper::hub() const
{
    // Null when the parent is not an IData. Every forwarder below then returns false without
    // touching its maps.
    return qobject_cast<IData *>(parent());
}

// Each forwarder passes its maps by reference, so the hub's answer lands in the caller's map, and
// the result is the hub's own.
bool hostWrapper::add(const QString &cmd, QVariantMap &map)
{
    IData *data = hub();
    return data && data->add(cmd, map);
}

bool hostWrapper::remove(const QString &cmd, QVariantMap &map)
{
    IData *data = hub();
    return data && data->remove(cmd, map);
}

bool hostWrapper::get(const QString &cmd, QVariantMap &map)
{
    IData *data = hub();
    return data && data->get(cmd, map);
}

bool hostWrapper::set(const QString &cmd, QVariantMap &map)
{
    IData *data = hub();
    return data && data->set(cmd, map);
}

bool hostWrapper::getList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list)
{
    IData *data = hub();
    return data && data->getList(cmd, keys, list);
}

bool hostWrapper::setList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list)
{
    IData *data = hub();
    return data && data->setList(cmd, keys, list);
}

void hostWrapper::getMemApiPrmData(QVariantMap &map)
{
    get(QStringLiteral("cmd_Prm"), map);
}

void hostWrapper::getMemApiElmData(QList<QVariantMap> &list, const QVariantMap &key)
{
    // A copy, because getList takes its keys as non-const.
    QVariantMap keys = key;
    getList(QStringLiteral("cmd_Elm"), keys, list);
}

void hostWrapper::getMemApiCptData(QList<QVariantMap> &list, const QVariantMap &key)
{
    QVariantMap keys = key;
    getList(QStringLiteral("cmd_Cpt"), keys, list);
}

void hostWrapper::getMemApiMemData(QList<QVariantMap> &list)
{
    // Empty keys: the request names no subset.
    QVariantMap keys;
    getList(QStringLiteral("cmd_Mem"), keys, list);
}

bool hostWrapper::sendHostMessage(const hostMessage &message)
{
    // The document is built even when there is no client to take it.
    const QByteArray bytes = hostMessageBytes(message);
    auto *tx = qobject_cast<ITx *>(m_client);
    return tx && tx->send(bytes);
}

bool hostWrapper::sendHostState(const QByteArray &bytes)
{
    auto *tx = qobject_cast<ITx *>(m_client);
    // The bytes are sent as they are, already written (for example by meterDocument), on the
    // client's state channel.
    return tx && tx->sendState(bytes);
}

bool hostWrapper::sendNativeReply(const QString &value, bool ok)
{
    return sendHostMessage({{QStringLiteral("command"), QStringLiteral("set_native_reply")},
        {QStringLiteral("id"), m_devUID}, {QStringLiteral("value"), value},
        {QStringLiteral("result"), ok ? QStringLiteral("ok") : QStringLiteral("ng")}});
}

hostMessage hostWrapper::itemMessage(
    const QString &command, const QString &itemId, const attributeMap &attributes) const
{
    // insert overwrites any "command" or "id" in the attributes. For example, with devUID "D1" and
    // itemId "3", the id becomes "D1/3".
    hostMessage message = attributes;
    message.insert(QStringLiteral("command"), command);
    message.insert(QStringLiteral("id"), m_devUID + QLatin1Char('/') + itemId);
    return message;
}

bool hostWrapper::sendNativeNotify(const QString &value)
{
    // A notification, so it carries no "result".
    return sendHostMessage({{QStringLiteral("command"), QStringLiteral("native_notify")},
        {QStringLiteral("id"), m_devUID}, {QStringLiteral("value"), value}});
}
