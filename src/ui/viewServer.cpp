/*
 * Builds the page server's twelve command handlers and routes page frames and host notifications
 * to the handler that owns each name. The constructor creates the handlers, connects each one's
 * signalNotify to slotSendHost, and, when the parent is an IModuleContainer, enters the server in
 * its TCP and UDP lists. The destructor leaves those lists first and then deletes the handlers.
 * responseWebSocket parses a frame, reads the first node's cmd attribute and looks it up in a
 * static name table. notify posts a notifyEvents to this object, so customEvent handles each map
 * on the server's own thread, where notificationHandler picks the handler by name and, for one
 * route, by the map's "type".
 */
#include "viewServer.h"

#include "jsonText.h"
#include "logging.h"
#include "ntvcmd_channel.h"
#include "ntvcmd_edit_mark.h"
#include "ntvcmd_gpi.h"
#include "ntvcmd_identify.h"
#include "ntvcmd_log.h"
#include "ntvcmd_pnl.h"
#include "ntvcmd_preset.h"
#include "ntvcmd_restore.h"
#include "ntvcmd_scheduler.h"
#include "ntvcmd_scp.h"
#include "ntvcmd_security.h"
#include "ntvcmd_synchro.h"
#include "xmlHelpers.h"

#include <QCoreApplication>
#include <QDomAttr>
#include <QDomDocument>
#include <QHash>
#include <QStringList>

#include <algorithm>
#include <utility>

namespace {

// The two kinds under which the server is added to, and removed from, the host link's module
// lists; the constructor and destructor must use the same strings.
const QString tcpType = QStringLiteral("type_TCP");
const QString udpType = QStringLiteral("type_UDP");

// Turns rows of (value, names) into a name-to-value hash. A name listed in two rows keeps the
// later row's value, because QHash::insert replaces; for example {{A,{"x","y"}},{B,{"y"}}} gives x
// to A and y to B.
template <typename Value>
QHash<QString, Value> tableOf(const QList<std::pair<Value, QStringList>> &rows)
{
    QHash<QString, Value> table;
    for (const auto &[value, names] : rows) {
        for (const QString &name : names)
            table.insert(name, value);
    }
    return table;
}

} // namespace

// The event carries kType (QEvent::User), but customEvent recognises it by dynamic_cast, so the
// type number alone does not route it.
notifyEvents::notifyEvents(const QString &name, const QList<QVariantMap> &list)
    : QEvent(kType)
    , name(name)
    , list(list)
{ }

// The order in which the handlers are built, connected and deleted.
const viewServer::handlerMember viewServer::handlerOrder[12]
    = {&viewServer::identify, &viewServer::restore, &viewServer::preset, &viewServer::channel,
        &viewServer::gpi, &viewServer::pnl, &viewServer::scp, &viewServer::scheduler,
        &viewServer::editMark, &viewServer::synchro, &viewServer::security, &viewServer::log};

// Every handler gets the same device identity and file folder, pointers to this server's devices
// and uiDescs, the host link as parent() and this server. The pointers lead into this object,
// whose destructor deletes every handler.
template <typename Handler>
ntvcmd *viewServer::makeHandler(const QString &devUID, const QString &devModel)
{
    return new Handler(devUID, devModel, extFileDir, &devices, &uiDescs, parent(), this);
}

// All handlers are assigned before the connect loop dereferences the members, and the server joins
// the module lists only after that. Any notification posted from then on finds every handler in
// place.
viewServer::viewServer(
    const QString &devUID, const QString &devModel, const QString &extFileDir, QObject *parent)
    : httpServer(parent)
    , extFileDir(extFileDir)
    , uiDescs(extFileDir)
{
    identify = makeHandler<ntvcmd_identify>(devUID, devModel);
    restore = makeHandler<ntvcmd_restore>(devUID, devModel);
    preset = makeHandler<ntvcmd_preset>(devUID, devModel);
    channel = makeHandler<ntvcmd_channel>(devUID, devModel);
    gpi = makeHandler<ntvcmd_gpi>(devUID, devModel);
    pnl = makeHandler<ntvcmd_pnl>(devUID, devModel);
    scp = makeHandler<ntvcmd_scp>(devUID, devModel);
    scheduler = makeHandler<ntvcmd_scheduler>(devUID, devModel);
    editMark = makeHandler<ntvcmd_edit_mark>(devUID, devModel);
    synchro = makeHandler<ntvcmd_synchro>(devUID, devModel);
    security = makeHandler<ntvcmd_security>(devUID, devModel);
    log = makeHandler<ntvcmd_log>(devUID, devModel);
    // Each handler's answers leave through httpServer::slotSendHost. The loop walks handlerOrder,
    // so a handler member missing from that array would never be connected.
    for (const handlerMember member : handlerOrder)
        connect(this->*member, &ntvcmd::signalNotify, this, &httpServer::slotSendHost);

    // When the parent is null or does not implement IModuleContainer, the server still answers
    // pages but is never told of host notifications.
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
    // Out of the lists first, so no notification arrives while the handlers
    // go; one already posted is discarded with this object.
    if (IModuleContainer *modules = container()) {
        modules->removeModule(tcpType, this);
        modules->removeModule(udpType, this);
    }
    // Deleting a handler also cuts its signalNotify connection.
    for (const handlerMember member : handlerOrder) {
        delete (this->*member);
        // Nulling the member makes a later lookup through it yield null instead of a deleted
        // handler.
        this->*member = nullptr;
    }
}

// qobject_cast to an interface needs Q_INTERFACES in the parent's class; it gives null for a null
// parent or one that does not implement the interface.
IModuleContainer *viewServer::container() const
{
    return qobject_cast<IModuleContainer *>(parent());
}

// The function-local static is built once and holds member pointers, not handlers, so one table
// serves every viewServer, and each lookup dereferences the pointer against this. Names match
// exactly and case-sensitively.
ntvcmd *viewServer::commandHandler(const QString &cmd) const
{
    static const QHash<QString, handlerMember> table = tableOf<handlerMember>({
        {&viewServer::identify, {"identify", "identify_pnl"}},
        {&viewServer::restore, {"get_restore_info", "get_venue_structure"}},
        {&viewServer::preset,
            {"set_poweron_preset", "set_emergency_preset", "enum_presets", "get_cur_preset",
                "set_preset", "cut_preset", "copy_preset", "paste_preset", "insert_preset",
                "clear_preset", "store_preset", "recall_preset", "get_preset_gpi", "set_preset_gpi",
                "get_preset_player", "set_preset_player", "enum_recall_filters",
                "set_recall_filter", "copy_recall_filter", "has_preset_buffer",
                "has_filter_buffer"}},
        {&viewServer::channel, {"get_ch_info"}},
        {&viewServer::gpi, {"get_gpi", "set_gpi"}},
        {&viewServer::pnl,
            {"get_pnl_config", "set_pnl_config", "enum_pnl_libs", "del_pnl_lib", "dup_pnl_lib",
                "add_pnl_lib", "rename_pnl_lib", "set_pnl_lib", "get_pnl_lib"}},
        {&viewServer::scp,
            {"enum_iphone_libs", "del_iphone_lib", "add_iphone_lib", "rename_iphone_lib",
                "dup_iphone_lib", "set_iphone_lib", "get_iphone_lib"}},
        {&viewServer::scheduler, {"get_scheduler", "set_scheduler"}},
        {&viewServer::editMark, {"get_edit_mark"}},
        {&viewServer::synchro, {"online", "abort_online", "offline", "online2"}},
        {&viewServer::security, {"get_security"}},
        {&viewServer::log, {"clear_log"}},
    });
    const auto found = table.constFind(cmd);
    // An unknown name, including an empty one, gives null, which responseWebSocket reports as an
    // unknown command.
    return found == table.cend() ? nullptr : this->*found.value();
}

// Each route pairs a handler member with an optional type filter, and only cmd_Abort has one. The
// map {type:"online"} goes to synchro, while {type:"store"} or a map with no "type" goes nowhere.
ntvcmd *viewServer::notificationHandler(const QString &name, const QVariantMap &data) const
{
    // The abort's report goes to the synchronisation page's handler only; an
    // abort sent for another page's operation is that page's to report.
    static const QHash<QString, notificationRoute> table = tableOf<notificationRoute>({
        {{&viewServer::preset, {}},
            {"ntf_ScnInfo", "ntf_ScnStore", "ntf_ScnRecall", "ntf_CurScene", "ntf_ScnClear",
                "ntf_SetPartial", "cmd_ScnStore", "cmd_ScnRecall", "cmd_ScnInfo", "cmd_ScnGpiOut",
                "cmd_ScnPanelPartial", "cmd_ScnPartial", "ntf_OnlineRecall", "ntf_OnlineStore",
                "ntf_OnlineEdit", "ntf_DevStatus", "ntf_ExPrmEnd"}},
        {{&viewServer::pnl, {}}, {"ntf_AddPnl", "ntf_DelPnl"}},
        {{&viewServer::scp, {}}, {"ntf_AddScp", "ntf_DelScp"}},
        {{&viewServer::synchro, {}}, {"cmd_SyncOnline", "cmd_ResyncOnline", "cmd_SyncSetup"}},
        {{&viewServer::editMark, {}}, {"ntf_EditFlag"}},
        {{&viewServer::security, {}}, {"cmd_SecurityInfo"}},
        {{&viewServer::restore, {}}, {"cmd_RestoreInfo", "cmd_VenueConfig"}},
        {{&viewServer::log, {}}, {"cmd_DelAlertLog"}},
        {{&viewServer::synchro, QStringLiteral("online")}, {"cmd_Abort"}},
    });
    const auto found = table.constFind(name);
    if (found == table.cend())
        return nullptr;
    const notificationRoute &route = found.value();
    // An empty onlyForType means the route takes every map under that name.
    if (!route.onlyForType.isEmpty()
        && data.value(QStringLiteral("type")).toString() != route.onlyForType)
        return nullptr;
    return this->*route.handler;
}

// Returns false without answering for a frame that does not parse or names no known command;
// otherwise it returns the handler's exec result.
bool viewServer::responseWebSocket(const QString &message, const QString &htmlType)
{
    const QDomDocument request = domFromReceived(message);
    if (request.documentElement().isNull()) {
        qCDebug(lcUi).noquote() << "viewServer::responseWebSocket() receive data error";
        return false;
    }
    // Only the document's first child node is read. When it is not an element, toElement gives a
    // null element, its attribute is empty, and the command is refused as unknown.
    const QString cmd = request.firstChild().toElement().attribute(QStringLiteral("cmd"));
    ntvcmd *handler = commandHandler(cmd);
    if (!handler) {
        qCDebug(lcUi).noquote()
            << QStringLiteral("!!![ERROR] >> reserved error native command : %1").arg(cmd);
        return false;
    }
    return handler->exec(cmd, request, htmlType);
}

// The event queue takes ownership of the event, so the caller's thread never touches the handlers.
void viewServer::notify(const QString &name, const QList<QVariantMap> &list)
{
    QCoreApplication::postEvent(this, new notifyEvents(name, list));
}

void viewServer::notifyMeter(const QString &, const QList<QVariantMap> &) { }

// Events of any other kind go to the base class. Each map is routed on its own, so maps of one
// list may reach different handlers or none.
void viewServer::customEvent(QEvent *event)
{
    const auto *notification = dynamic_cast<const notifyEvents *>(event);
    if (!notification) {
        httpServer::customEvent(event);
        return;
    }
    for (const QVariantMap &data : notification->list) {
        if (ntvcmd *handler = notificationHandler(notification->name, data))
            handler->notify(notification->name, data);
    }
}

bool viewServer::owesAnswer(const QString &htmlType) const
{
    // std::any_of stops at the first handler that owes an answer. Every member is dereferenced, so
    // this holds only while the handlers exist.
    return std::any_of(std::cbegin(handlerOrder), std::cend(handlerOrder),
        [&](handlerMember member) { return (this->*member)->owesAnswer(htmlType); });
}

// QMap orders entries by attribute name, so the element's attribute order is not kept.
QMap<QString, QString> viewServer::attributesToMap(const QDomNamedNodeMap &attributes)
{
    QMap<QString, QString> map;
    for (int i = 0; i < attributes.count(); ++i) {
        const QDomAttr attribute = attributes.item(i).toAttr();
        map.insert(attribute.name(), attribute.value());
    }
    return map;
}

// An empty map gives an empty string with no braces; {b:"2", a:"1"} gives "a":"1","b":"2". Callers
// add the surrounding object braces.
QString viewServer::mapToJsonPairs(const QMap<QString, QString> &pairs)
{
    QStringList members;
    for (auto it = pairs.cbegin(); it != pairs.cend(); ++it)
        members
            << QStringLiteral("\"%1\":\"%2\"").arg(jsonEscape(it.key()), jsonEscape(it.value()));
    return members.join(QLatin1Char(','));
}
