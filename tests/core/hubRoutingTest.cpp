/*
 * Drives the marshaller through the hubTest fixture, which builds a hub in a chosen state, sets
 * the device status on the com module, and logs each call the model nodes, the device and the
 * meters receive. One large table pins request routing by operation, command, device status and
 * hub state, and a second walk checks each row of marshaller::routes() against its destination.
 * The remaining tests cover the hub's own answers, the modified and edit flags, notifications to
 * receivers, writes coming back from the device through rx and rxList, and meter subscription.
 * Most cases build the hub fresh and reset it afterwards, so state does not carry from one case to
 * the next.
 */
#include "messageLog.h"
#include "recordingHub.h"
#include "sceneKeys.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace {

// The directory handed to the marshaller as extFileDir in the construction test.
const QString editorDir = QStringLiteral(QAD_EDITOR_DIR);
constexpr deviceStatus none = deviceStatus::none;
constexpr deviceStatus offline = deviceStatus::offline;
constexpr deviceStatus online = deviceStatus::online;

using Hub = hubTest;

// operation × command × device status × hub state → where the request went.
TEST_F(Hub, routesEveryRequestByHubStateAndDeviceStatus)
{
    // One request with its expected result and the exact calls logged, in order. map is the
    // request body, and comRefuses makes the com module refuse what it is sent.
    struct row
    {
        const char *op;
        QString cmd;
        deviceStatus status;
        int state;
        bool result;
        QStringList calls;
        QVariantMap map = {};
        bool comRefuses = false;
    };
    // With enabled true an online recall is sent to the device; without it, the table expects
    // success with no call at all.
    const QVariantMap enabled{{"enabled", true}};
    // Read row by row: state 1 serves nearly everything while states 0 and 2 refuse, except set
    // cmd_NetInfo with status none or offline. Online, cmd_RftPaste runs a six-call sequence and
    // fails right after cmd_ScnPanelPartial when com refuses. setList cmd_ScnPartial adds the work
    // partial only offline or when com refuses, and cmd_ScnGpiOut still succeeds when com refuses,
    // with the scenes node called after the device.
    const row rows[] = {
        {"add", "cmd_MeterInfo", none, 1, true, {"meter register"}},
        {"add", "cmd_Mem", online, 1, true, {"mems add cmd_Mem"}},
        {"add", "cmd_Mem", offline, 2, false, {}},
        {"add", "cmd_Mem", offline, 0, false, {}},
        {"remove", "cmd_NetInfo", none, 1, true, {"com remove cmd_NetInfo"}},
        {"remove", "cmd_NetInfo", online, 1, true, {"com remove cmd_NetInfo"}},
        {"remove", "cmd_DelAlertLog", none, 1, false, {}},
        {"remove", "cmd_DelAlertLog", offline, 1, true, {"com remove cmd_DelAlertLog"}},
        {"remove", "cmd_MeterInfo", online, 1, true, {"meter unregister"}},
        {"remove", "cmd_Cpt", online, 1, true, {"mems remove cmd_Cpt"}},
        {"remove", "cmd_MeterInfo", online, 2, false, {}},
        {"get", "cmd_Prm", online, 1, true, {"mems get cmd_Prm"}},
        {"get", "cmd_DevFileRead", offline, 1, false, {}},
        {"get", "cmd_DevFileRead", online, 1, true, {"com get cmd_DevFileRead"}},
        {"get", "cmd_GeneralGpiInVoltage", online, 1, true, {"com get cmd_GeneralGpiInVoltage"}},
        {"get", "cmd_GetAlertLog", none, 1, false, {}},
        {"get", "cmd_GetAlertLog", offline, 1, true, {"com get cmd_GetAlertLog"}},
        {"get", "cmd_SecurityInfo", online, 1, true, {"com get cmd_SecurityInfo"}},
        {"get", "cmd_Status", offline, 1, true, {}},
        {"get", "cmd_ModifyProject", none, 1, true, {}},
        {"get", "cmd_EditFlag", none, 1, true, {}},
        {"get", "cmd_ScnInfo", online, 1, true, {"scenes get cmd_ScnInfo"}},
        {"get", "cmd_Unknown", online, 1, false, {}},
        {"get", "cmd_Status", offline, 2, false, {}},
        {"set", "cmd_MeterInfo", none, 1, true, {"meter setCycle"}},
        {"set", "cmd_NetInfo", none, 1, true, {"com set cmd_NetInfo"}},
        {"set", "cmd_NetInfo", offline, 1, true, {"com set cmd_NetInfo"}},
        {"set", "cmd_NetInfo", online, 1, false, {}},
        {"set", "cmd_NetInfo", none, 0, true, {"com set cmd_NetInfo"}},
        {"set", "cmd_NetInfo", offline, 2, true, {"com set cmd_NetInfo"}},
        {"set", "cmd_NetInfo", online, 2, false, {}},
        {"set", "cmd_SyncOnline", none, 1, false, {}},
        {"set", "cmd_SyncOffline", offline, 1, true, {"com set cmd_SyncOffline"}},
        {"set", "cmd_Reboot", online, 1, true, {"com set cmd_Reboot"}},
        {"set", "cmd_Reboot", offline, 1, true, {"com set cmd_Reboot"}},
        {"set", "cmd_Reboot", none, 1, false, {}},
        {"set", "cmd_DstInfo", online, 1, true, {"com set cmd_DstInfo"}},
        {"set", "cmd_DstInfo", offline, 1, true, {"com set cmd_DstInfo"}},
        {"set", "cmd_DstInfo", none, 1, false, {}},
        {"set", "cmd_Abort", offline, 1, true, {"com set cmd_Abort"}},
        {"set", "cmd_SecurityInfo", offline, 1, false, {}},
        {"set", "cmd_DevFileWrite", online, 1, true, {"com set cmd_DevFileWrite"}},
        {"set", "cmd_CptPreset", offline, 1, false, {}},
        {"set", "cmd_ScnPartial", online, 1, true, {"com set cmd_ScnPartial"}},
        {"set", "cmd_SaveProject", online, 2, false, {}},
        {"set", "cmd_LoadProject", offline, 0, false, {}},
        {"set", "cmd_GpiInConfigData", online, 1, true, {"gpiIns set cmd_GpiInConfigData"}},
        {"set", "cmd_ScdData", none, 1, true, {"scheduler set cmd_ScdData"}},
        {"set", "cmd_ScnStore", offline, 1, true, {"scenes set cmd_ScnStore"}},
        {"set", "cmd_ScnStore", online, 1, true, {"com set cmd_ScnStore"}},
        {"set", "cmd_ScnGpiOut", online, 1, true,
            {"com set cmd_ScnGpiOut", "scenes set cmd_ScnGpiOut"}, {}, true},
        {"set", "cmd_ScnRecall", offline, 1, true, {"scenes set cmd_ScnRecall"}},
        {"set", "cmd_ScnRecall", online, 1, true, {"com set cmd_ScnRecall"}, enabled},
        {"set", "cmd_ScnRecall", online, 1, true, {}},
        {"set", "cmd_ScnWave", offline, 1, true, {"scenes set cmd_ScnWave"}},
        {"set", "cmd_ScnWave", online, 1, true, {"scenes set cmd_ScnWave", "com set cmd_ScnWave"}},
        {"set", "cmd_RftPaste", offline, 1, true, {"scenes set cmd_RftPaste"}},
        {"set", "cmd_RftPaste", online, 1, true,
            {"scenes set cmd_RftPaste", "scenes get cmd_ScnInfo", "scenes get cmd_RftPaste",
                "com set cmd_ScnPanelPartial", "mems get cmd_RftOnlinePaste",
                "com set cmd_ScnPartial"}},
        {"set", "cmd_RftPaste", online, 1, false,
            {"scenes set cmd_RftPaste", "scenes get cmd_ScnInfo", "scenes get cmd_RftPaste",
                "com set cmd_ScnPanelPartial"},
            {}, true},
        {"set", "cmd_CLibStore", online, 1, false, {}},
        {"set", "cmd_Prm", offline, 2, false, {}},
        {"set", "cmd_Prm", offline, 0, false, {}},
        {"getList", "cmd_Mem", online, 1, true, {"mems getList cmd_Mem"}},
        {"getList", "cmd_Mem", online, 2, false, {}},
        {"setList", "cmd_PnlListData", online, 1, true, {"panelLibs setList cmd_PnlListData"}},
        {"setList", "cmd_ScnPartial", offline, 1, true,
            {"scenes setList cmd_ScnPartial", "scenes setList cmd_WkPartial"}},
        {"setList", "cmd_ScnPartial", online, 1, true,
            {"scenes setList cmd_ScnPartial", "com set cmd_ScnPartial"}},
        {"setList", "cmd_ScnPartial", online, 1, true,
            {"scenes setList cmd_ScnPartial", "com set cmd_ScnPartial",
                "scenes setList cmd_WkPartial"},
            {}, true},
        {"setList", "cmd_ScnPartial", online, 0, false, {}},
    };
    // Each row runs on a freshly built hub; the trace names op, command, status and state so that
    // a failing row can be found.
    for (const row &r : rows) {
        const std::string trace = QStringLiteral("%1 %2 status %3 state %4")
                                      .arg(QLatin1String(r.op), r.cmd)
                                      .arg(code(r.status))
                                      .arg(r.state)
                                      .toStdString();
        SCOPED_TRACE(trace);
        build(r.state);
        modules.com->status = r.status;
        modules.com->refuses = r.comRefuses;
        // Copied, because handlers may write into the map they are given.
        QVariantMap map = r.map;
        QList<QVariantMap> list;
        const QString op = QLatin1String(r.op);
        bool result = false;
        if (op == "add")
            result = hub->add(r.cmd, map);
        else if (op == "remove")
            result = hub->remove(r.cmd, map);
        else if (op == "get")
            result = hub->get(r.cmd, map);
        else if (op == "set")
            result = hub->set(r.cmd, map);
        else if (op == "getList")
            result = hub->getList(r.cmd, map, list);
        else
            result = hub->setList(r.cmd, map, list);
        EXPECT_EQ(result, r.result);
        EXPECT_EQ(log(), r.calls);
        // The hub is dropped after each row so that the next build starts from nothing.
        hub.reset();
    }
}

using entry = marshaller::entry;
using destination = marshaller::destination;

// Sends one request through the entry point its route row names; a writeBack row goes in through
// rx, the path the device's own writes take.
bool call(marshaller &hub, entry from, const QString &cmd, QVariantMap &map)
{
    QList<QVariantMap> list;
    switch (from) {
    case entry::add:
        return hub.add(cmd, map);
    case entry::remove:
        return hub.remove(cmd, map);
    case entry::get:
        return hub.get(cmd, map);
    case entry::set:
        return hub.set(cmd, map);
    case entry::getList:
        return hub.getList(cmd, map, list);
    case entry::setList:
        return hub.setList(cmd, map, list);
    case entry::writeBack:
        return hub.rx(cmd, map);
    }
    return false;
}

// Indexed by the enum value, so the names must follow the order of entry. writeBack is named set,
// so the expected com line for a forwarded write-back reads "com set".
QString opName(entry from)
{
    static const char *const names[]
        = {"add", "remove", "get", "set", "getList", "setList", "set"};
    return QLatin1String(names[int(from)]);
}

// Each (entry, name) pair appears once, only rows bound for the hub itself carry a run handler, no
// row has an empty status set, and routeOf returns the row's own address rather than an equal
// copy.
TEST(HubRoutes, eachRequestHasOneRow)
{
    QSet<QPair<int, QString>> seen;
    for (const marshaller::route &row : marshaller::routes()) {
        const QPair<int, QString> key{int(row.from), QLatin1String(row.name)};
        EXPECT_FALSE(seen.contains(key)) << row.name;
        seen.insert(key);
        EXPECT_EQ(row.to == destination::hub, row.run != nullptr) << row.name;
        EXPECT_FALSE(row.statuses.isEmpty()) << row.name;
        EXPECT_EQ(&marshaller::routeOf(row.from, QLatin1String(row.name)), &row) << row.name;
    }
    // An unknown name falls back by entry: a get goes to the model and a write-back is refused.
    // cmd_ScnStore is a known set command, yet it is still refused as a write-back.
    EXPECT_EQ(marshaller::routeOf(entry::get, "cmd_NoSuchThing").to, destination::model);
    EXPECT_EQ(marshaller::routeOf(entry::writeBack, "cmd_NoSuchThing").to, destination::refused);
    EXPECT_EQ(marshaller::routeOf(entry::writeBack, "cmd_ScnStore").to, destination::refused);
}

// Every row in every hub state and device status: refused with no call
// outside its states and statuses, and inside them handed to its
// destination. The hub's own handlers have their cases below.
TEST_F(Hub, walksTheRoutingTable)
{
    // All nine combinations of state and status, each on a hub built for it.
    for (const int state : {0, 1, 2}) {
        for (const deviceStatus status : {none, offline, online}) {
            build(state);
            modules.com->status = status;
            for (const marshaller::route &row : marshaller::routes()) {
                const QString cmd = QLatin1String(row.name);
                SCOPED_TRACE(QStringLiteral("%1 %2 state %3 status %4")
                                 .arg(opName(row.from), cmd)
                                 .arg(state)
                                 .arg(code(status))
                                 .toStdString());
                // The rule each row follows: it needs state 1 unless it is marked for every state,
                // and a device status it lists.
                const bool served = (row.inEveryState || state == 1)
                    && row.statuses.contains(status);
                // Served hub rows run their own handlers, which the other tests cover.
                if (served && row.to == destination::hub)
                    continue;
                // The log is cleared for each row, because all rows of one state and status share
                // a single build.
                log().clear();
                QVariantMap map;
                const bool result = call(*hub, row.from, cmd, map);
                const QStringList toDevice = log().filter(QRegularExpression("^com "));
                const QStringList toMeters = log().filter(QRegularExpression("^meter "));
                // Outside its states or statuses a row fails without touching any module.
                if (!served) {
                    EXPECT_FALSE(result);
                    EXPECT_TRUE(log().isEmpty()) << log().join(", ").toStdString();
                    continue;
                }
                EXPECT_TRUE(result);
                const QString sent = QStringLiteral("com %1 %2").arg(opName(row.from), cmd);
                switch (row.to) {
                case destination::model:
                    EXPECT_TRUE(toDevice.isEmpty() && toMeters.isEmpty());
                    break;
                case destination::device:
                    EXPECT_EQ(log(), QStringList{sent});
                    break;
                // deviceFirst goes to the device only when online and otherwise to one other
                // module, so the log always holds exactly one line.
                case destination::deviceFirst:
                    EXPECT_EQ(toDevice, status == online ? QStringList{sent} : QStringList());
                    EXPECT_EQ(log().size(), 1);
                    break;
                // modelThenDevice always starts with the model's set of the command, and online
                // the device copy follows, giving two lines instead of one.
                case destination::modelThenDevice:
                    EXPECT_EQ(toDevice, status == online ? QStringList{sent} : QStringList());
                    EXPECT_TRUE(log().first().endsWith(" set " + cmd));
                    EXPECT_EQ(log().size(), status == online ? 2 : 1);
                    break;
                case destination::meters:
                    EXPECT_EQ(toMeters.size(), 1);
                    EXPECT_EQ(log().size(), 1);
                    break;
                case destination::hub:
                case destination::refused:
                    ADD_FAILURE() << "a served row goes nowhere";
                    break;
                }
            }
            hub.reset();
        }
    }
}

// The model refuses the paste: nothing goes to the device and no page hears
// of a changed scene, online or offline.
TEST_F(Hub, aRefusedRecallFilterPasteFailsBeforeAnythingElse)
{
    // In both statuses the scenes node's refusal ends the request: its own call is the only one
    // logged and the receiver hears nothing.
    for (const deviceStatus status : {offline, online}) {
        SCOPED_TRACE(code(status));
        build(1);
        modules.com->status = status;
        modules.node("scenes")->refused = {"set cmd_RftPaste"};
        receiver.clear();
        QVariantMap request{{"scnNo", 5}};
        EXPECT_FALSE(hub->set("cmd_RftPaste", request));
        EXPECT_EQ(log(), QStringList({"scenes set cmd_RftPaste"}));
        EXPECT_TRUE(receiver.names.isEmpty());
        hub.reset();
    }
}

// Online, a scene store or edit that the project could not take over from
// the device, and a recall-filter paste that writes panel flags to it, are
// refused with nothing sent, nothing written and nothing told. Offline the
// model does them as ever.
TEST_F(Hub, aSceneChangeTheProjectCannotTakeOverIsRefusedOnline)
{
    struct row
    {
        QString cmd;
        deviceStatus status;
        bool result;
        QStringList calls;
    };
    // cmd_RftPaste is not in the not-taken-over list itself; it is refused online because its
    // online sequence sends cmd_ScnPanelPartial, which is in the list. Offline, the three commands
    // tried still go to the scenes node.
    const row rows[] = {
        {"cmd_ScnStore", online, false, {}},
        {"cmd_ScnInfo", online, false, {}},
        {"cmd_ScnGpiOut", online, false, {}},
        {"cmd_ScnPanelPartial", online, false, {}},
        {"cmd_RftPaste", online, false, {}},
        {"cmd_ScnStore", offline, true, {"scenes set cmd_ScnStore"}},
        {"cmd_ScnInfo", offline, true, {"scenes set cmd_ScnInfo"}},
        {"cmd_RftPaste", offline, true, {"scenes set cmd_RftPaste"}},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(QStringLiteral("%1 status %2").arg(r.cmd).arg(code(r.status)).toStdString());
        build(1);
        modules.com->status = r.status;
        // The commands the com module reports that the project cannot take over from the device.
        modules.com->notTakenOver
            = {"cmd_ScnStore", "cmd_ScnInfo", "cmd_ScnGpiOut", "cmd_ScnPanelPartial"};
        receiver.clear();
        QVariantMap map{{"scnNo", 5}};
        EXPECT_EQ(hub->set(r.cmd, map), r.result);
        EXPECT_EQ(log(), r.calls);
        if (!r.result) {
            EXPECT_TRUE(receiver.names.isEmpty());
        }
        hub.reset();
    }
}

// The device's recall written back reaches the scene table marked as made on
// the device, so it counts whatever preset files the project holds; the
// project's own recall carries no such mark.
TEST_F(Hub, onlyTheDevicesRecallReachesTheSceneTableMarkedAsMadeOnTheDevice)
{
    build(1);
    modules.com->status = offline;
    // A reference, so it sees the maps the calls below append to the scenes node.
    const QList<QVariantMap> &maps = modules.node("scenes")->maps;
    const qsizetype before = maps.size();
    // The device's recall arrives through rx with scnStoreRecall false and must reach the node
    // with keyDeviceRecall set true; the project's own set of the same scene, with scnStoreRecall
    // 0u, must reach it without that key.
    ASSERT_TRUE(hub->rx("cmd_ScnRecall", {{"scnNo", 2}, {"scnStoreRecall", false}}));
    QVariantMap own{{"scnNo", 2}, {"scnStoreRecall", 0u}};
    hub->set("cmd_ScnRecall", own);
    EXPECT_EQ(log(), QStringList({"scenes set cmd_ScnRecall", "scenes set cmd_ScnRecall"}));
    ASSERT_EQ(maps.size(), before + 2);
    EXPECT_TRUE(maps.at(before).value(sceneKeys::keyDeviceRecall).toBool());
    EXPECT_FALSE(maps.at(before + 1).contains(sceneKeys::keyDeviceRecall));
}

TEST_F(Hub, answersStatusAndFlagsItself)
{
    build(1);
    modules.com->status = deviceStatus::online;
    QVariantMap map;
    ASSERT_TRUE(hub->get("cmd_Status", map));
    // Online is reported as devStatus 2, the same value the rxList test below treats as starting
    // meters.
    EXPECT_EQ(map.value("devStatus").toInt(), 2);
    // A project modification sets the modify flag only; the edit flag read right after it stays
    // false.
    hub->notify("ntf_ProjectModify", {});
    ASSERT_TRUE(hub->get("cmd_ModifyProject", map));
    EXPECT_TRUE(map.value("modify").toBool());
    ASSERT_TRUE(hub->get("cmd_EditFlag", map));
    EXPECT_FALSE(map.value("modify").toBool());
}

// The project file is the model's alone: saved and loaded in every device
// status, never offered to the device, with nothing written to the debug
// output by the hub.
TEST_F(Hub, projectFileRequestsStayInTheModelAndSayNothing)
{
    for (const deviceStatus status : {none, offline, online}) {
        SCOPED_TRACE(code(status));
        build(1);
        modules.com->status = status;
        // Created inside the loop, so each status checks only the output produced during its own
        // requests.
        messageLog messages;
        QVariantMap map;
        EXPECT_TRUE(hub->set("cmd_SaveProject", map));
        EXPECT_TRUE(hub->set("cmd_LoadProject", map));
        EXPECT_TRUE(messages.lines().isEmpty()) << messages.lines().join(", ").toStdString();
        EXPECT_TRUE(log().filter("com ").isEmpty());
        EXPECT_TRUE(log().contains("mems save cmd_SaveProject"));
        EXPECT_TRUE(log().contains("mems load cmd_LoadProject"));
        hub.reset();
    }
}

// Building stopped before the communication manager existed: the one request
// served in state 0 fails instead of reaching for it.
TEST_F(Hub, netInfoWithoutACommunicationManagerFails)
{
    // Makes the fixture's modules fail to provide the communication manager, so construction
    // reports failure through success.
    modules.comFails = true;
    bool success = true;
    // Constructed directly rather than through build, with a UID, a model, the editor directory
    // and a work folder under the fixture's temp directory.
    marshaller broken({{"devUID", "A"}, {"devModel", "QAD2470"},
                          {"native", "extFileDir=" + editorDir}, {"wkFolder", temp.filePath("w")}},
        &success, nullptr, Timing(), modules);
    EXPECT_FALSE(success);
    QVariantMap map;
    EXPECT_FALSE(broken.set("cmd_NetInfo", map));
}

// The read-back copy goes to the device: flags 16 with bit 31 of the
// request's flags, and the value the engine holds.
TEST_F(Hub, writesAParameterThenForwardsTheReadBackWhenOnline)
{
    struct row
    {
        const char *name;
        deviceStatus status;
        QVariant flags;
        bool forwarded;
        quint32 forwardedFlags;
    };
    // Worked flags: 0x80000004 gives 0x80000010; the int form of 0x80000001 is negative but still
    // has bit 31 set and gives the same result; no flags at all gives 16. Offline the read-back
    // stays in the model and nothing is sent.
    const row rows[] = {
        {"offline", offline, 4u, false, 0},
        {"online", online, 4u, true, 16},
        {"online, acknowledged", online, 0x80000004u, true, 0x80000010u},
        {"online, acknowledged as int", online, int(0x80000001u), true, 0x80000010u},
        {"online, no flags", online, {}, true, 16},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        build(1);
        modules.com->status = r.status;
        // The engine's answer to the read-back. It is 42 rather than the requested 41, so the test
        // can tell which value went where.
        modules.memories()->replies["cmd_Prm"] = {{"val", 42}};
        QVariantMap request{{"mem", "1"}, {"cpt", "2"}, {"val", 41}};
        if (r.flags.isValid())
            request.insert("flags", r.flags);
        EXPECT_TRUE(hub->set("cmd_Prm", request));
        QStringList expected{"mems set cmd_Prm", "mems get cmd_Prm"};
        if (r.forwarded)
            expected.append("com set cmd_Prm");
        EXPECT_EQ(log(), expected);
        // The model keeps the requested 41, while the device is sent the engine's 42.
        EXPECT_EQ(modules.memories()->maps.value(0).value("val").toInt(), 41);
        if (r.forwarded) {
            const QVariantMap sent = modules.com->maps.value(0);
            EXPECT_EQ(sent.value("flags").toUInt(), r.forwardedFlags);
            EXPECT_EQ(sent.value("val").toInt(), 42);
            EXPECT_EQ(sent.value("mem").toString(), "1");
        }
        hub.reset();
    }

    // A refused model write stops the request before the read-back and before anything is sent.
    build(1);
    modules.com->status = deviceStatus::online;
    modules.memories()->refused = {"set cmd_Prm"};
    QVariantMap refused{{"mem", "1"}};
    EXPECT_FALSE(hub->set("cmd_Prm", refused));
    EXPECT_EQ(log(), QStringList({"mems set cmd_Prm"}));
}

TEST_F(Hub, aRecallFilterPasteOfflineAnnouncesThePartialScene)
{
    // Offline the paste is announced as ntf_SetPartial carrying only the request's scene number.
    build(1);
    modules.com->status = deviceStatus::offline;
    QVariantMap request{{"scnNo", 5}};
    EXPECT_TRUE(hub->set("cmd_RftPaste", request));
    ASSERT_EQ(receiver.names, QStringList({"ntf_SetPartial"}));
    EXPECT_EQ(receiver.lists[0], QList<QVariantMap>({{{"scnNo", 5}}}));
}

// The flags turn model notifications into flag notifications, each sent
// only when the flag changes, ahead of the notification that changed it.
TEST_F(Hub, keepsTheModifiedAndEditFlags)
{
    // Two modifications give one ntf_ModifyFlag and no ntf_ProjectModify. The first ntf_EditPrms
    // turns the edit flag on and the second adds nothing. The recall clears the flag, so
    // ntf_EditFlag off comes just before ntf_ScnRecall, and the store, finding the flag already
    // off, passes alone.
    build(1);
    hub->notify("ntf_ProjectModify", {});
    hub->notify("ntf_ProjectModify", {});
    hub->notify("ntf_EditPrms", {});
    hub->notify("ntf_EditPrms", {});
    hub->notify("ntf_ScnRecall", {{{"scnNo", 1}}});
    hub->notify("ntf_ScnStore", {});
    EXPECT_EQ(receiver.names,
        QStringList(
            {"ntf_ModifyFlag", "ntf_EditFlag", "ntf_EditFlag", "ntf_ScnRecall", "ntf_ScnStore"}));
    const QVariantMap on{{"modify", true}};
    const QVariantMap off{{"modify", false}};
    EXPECT_EQ(receiver.lists[0], QList<QVariantMap>({on}));
    EXPECT_EQ(receiver.lists[1], QList<QVariantMap>({on}));
    EXPECT_EQ(receiver.lists[2], QList<QVariantMap>({off}));
    // The flag travels as a real bool, not as a number.
    EXPECT_EQ(receiver.lists[0][0].value("modify").userType(), QMetaType::Bool);
}

// A notification rising from a model node reaches the receivers through the
// device root; after a disconnect nothing does.
TEST_F(Hub, deliversModelNotificationsUntilDisconnected)
{
    build(1);
    recordingReceiver second;
    // Registering the same receiver twice makes it hear each notification twice.
    ASSERT_TRUE(hub->addModule("type_TCP", &second));
    ASSERT_TRUE(hub->addModule("type_TCP", &second));
    EXPECT_TRUE(modules.node("panels")->raise("ntf_PnlConfig", {{{"pnlNo", 1}}}));
    EXPECT_EQ(receiver.names, QStringList({"ntf_PnlConfig"}));
    EXPECT_EQ(second.names, QStringList({"ntf_PnlConfig", "ntf_PnlConfig"}));

    // Removing it once leaves one registration, so it still hears ntf_Other.
    ASSERT_TRUE(hub->removeModule("type_TCP", &second));
    hub->notify("ntf_Other", {});
    EXPECT_EQ(second.names.size(), 3);

    QVariantMap none;
    // cmd_DisconnectApp moves the hub to state 2, where notifications are dropped and rxList
    // refuses.
    ASSERT_TRUE(hub->set("cmd_DisconnectApp", none));
    hub->notify("ntf_Late", {});
    EXPECT_FALSE(hub->rxList("ntf_Late", {}));
    EXPECT_EQ(receiver.names, QStringList({"ntf_PnlConfig", "ntf_Other"}));
}

TEST_F(Hub, rxListWritesDeviceParametersAndFollowsTheDeviceStatus)
{
    build(1);
    // Each map of the list is written to the memories node in turn, and parameter writes are not
    // passed on to receivers.
    const QList<QVariantMap> prms{
        {{"mem", "1"}, {"val", 1}}, {{"mem", "1"}, {"val", 2}}, {{"mem", "1"}, {"val", 3}}};
    EXPECT_TRUE(hub->rxList("cmd_Prm", prms));
    EXPECT_EQ(log(), QStringList({"mems set cmd_Prm", "mems set cmd_Prm", "mems set cmd_Prm"}));
    EXPECT_TRUE(receiver.names.isEmpty());

    // A failed or aborted write carries the requested value, not a confirmed one.
    log().clear();
    // Results with bit 31 set are skipped, whether given as unsigned or as a negative int; only
    // the map with result 0 is written, so the node's last value is 7.
    const QList<QVariantMap> failed{{{"mem", "1"}, {"val", 9}, {"result", 0x80000000u}},
        {{"mem", "1"}, {"val", 8}, {"result", int(0x80000001u)}},
        {{"mem", "1"}, {"val", 7}, {"result", 0}}};
    EXPECT_TRUE(hub->rxList("cmd_Prm", failed));
    EXPECT_EQ(log(), QStringList({"mems set cmd_Prm"}));
    EXPECT_EQ(modules.memories()->maps.last().value("val").toInt(), 7);

    struct row
    {
        QList<QVariantMap> list;
        QStringList calls;
    };
    // devStatus 2 starts the meters, 1 and 0 stop them, and 3 or an empty list leave them alone;
    // the notification reaches the receivers in each case.
    const row rows[] = {
        {{{{"devStatus", 2}}}, {"meter start"}},
        {{{{"devStatus", 1}}}, {"meter stop"}},
        {{{{"devStatus", 0}}}, {"meter stop"}},
        {{{{"devStatus", 3}}}, {}},
        {{}, {}},
    };
    for (const row &r : rows) {
        log().clear();
        receiver.clear();
        EXPECT_TRUE(hub->rxList("ntf_DevStatus", r.list));
        EXPECT_EQ(log(), r.calls);
        EXPECT_EQ(receiver.names, QStringList({"ntf_DevStatus"}));
    }

    receiver.clear();
    // Other names pass straight through to the receivers.
    EXPECT_TRUE(hub->rxList("ntf_ScnStore", {}));
    EXPECT_TRUE(hub->rxList("cmd_SyncOnline", {{{"result", 0}}}));
    EXPECT_EQ(receiver.names, QStringList({"ntf_ScnStore", "cmd_SyncOnline"}));
}

TEST_F(Hub, rxWritesTheAcceptedNamesIntoTheModelInEveryState)
{
    // Each write-back name and the node it must reach. cmd_Mp3LibDat reaches the player as
    // setLibData, and cmd_SpecifidPrms is accepted without any logged call.
    const QMap<QString, QString> accepted{{"cmd_ScnRecall", "scenes"}, {"cmd_ScnClear", "scenes"},
        {"cmd_ScnEdit", "scenes"}, {"cmd_ScnInfo", "scenes"}, {"cmd_ScnGpiOut", "scenes"},
        {"cmd_ScnPanelPartial", "scenes"}, {"cmd_CurScene", "scenes"}, {"cmd_ScnPreset", "mems"},
        {"cmd_ScnFilter", "mems"}, {"cmd_Prm", "mems"}, {"cmd_Preset", "mems"},
        {"cmd_CptPreset", "mems"}, {"cmd_GpiInConfigData", "gpiIns"},
        {"cmd_GpiOutConfigData", "gpiOuts"}, {"cmd_ScdData", "scheduler"},
        {"cmd_PnlConfigData", "panels"}, {"cmd_PnlData", "panels"},
        {"cmd_PnlListData", "panelLibs"}, {"cmd_ScpData", "scpPanels"},
        {"cmd_ScpListData", "scpLibs"}, {"cmd_Mp3LibDat", "player"}, {"cmd_SpecifidPrms", ""}};
    // Guards the table against a lost or doubled key, since a QMap silently merges duplicates.
    ASSERT_EQ(accepted.size(), 22);
    // States 1, 2 and 0 accept the same names, each on a fresh build.
    for (const int state : {1, 2, 0}) {
        SCOPED_TRACE(state);
        build(state);
        for (auto it = accepted.cbegin(); it != accepted.cend(); ++it) {
            log().clear();
            EXPECT_TRUE(hub->rx(it.key(), {{"data", "x"}})) << it.key().toStdString();
            const QStringList expected = it.value().isEmpty() ? QStringList()
                : it.value() == "player"                      ? QStringList({"player setLibData"})
                                         : QStringList({it.value() + " set " + it.key()});
            EXPECT_EQ(log(), expected);
        }
        log().clear();
        // Names are matched case-sensitively, so cmd_prm is refused although cmd_Prm is accepted.
        for (const char *refused : {"cmd_Mem", "cmd_ScnStore", "cmd_NetInfo", "cmd_prm"})
            EXPECT_FALSE(hub->rx(refused, {})) << refused;
        // A write-back carrying a result with bit 31 set is refused and writes nothing.
        EXPECT_FALSE(hub->rx("cmd_Prm", {{"val", 1}, {"result", 0x80000001u}}));
        EXPECT_TRUE(log().isEmpty());
        hub.reset();
    }
}

TEST_F(Hub, rxSetsTheEditFlag)
{
    build(1);
    // A write without modify is refused; repeating the same value succeeds but sends no second
    // notification.
    EXPECT_FALSE(hub->rx("cmd_EditFlag", {}));
    EXPECT_TRUE(hub->rx("cmd_EditFlag", {{"modify", true}}));
    EXPECT_TRUE(hub->rx("cmd_EditFlag", {{"modify", true}}));
    EXPECT_EQ(receiver.names, QStringList({"ntf_EditFlag"}));

    // In state 2 the flag changes, but its notification is dropped.
    QVariantMap none;
    ASSERT_TRUE(hub->set("cmd_DisconnectApp", none));
    EXPECT_TRUE(hub->rx("cmd_EditFlag", {{"modify", false}}));
    EXPECT_EQ(receiver.names.size(), 1);
    hub.reset();

    build(1);
    // The flag set by a device write is the one cmd_EditFlag reads back.
    EXPECT_TRUE(hub->rx("cmd_EditFlag", {{"modify", true}}));
    QVariantMap map;
    ASSERT_TRUE(hub->get("cmd_EditFlag", map));
    EXPECT_TRUE(map.value("modify").toBool());
}

TEST_F(Hub, subscribesMetersOnlyWhileOnline)
{
    build(1);
    // The map sent to the device must equal the slot's argument unchanged.
    const QVariantMap meter{{"mem", 1}, {"cpt", 5}, {"meterTime", 259200000}, {"meterCycle", 60}};
    modules.com->status = deviceStatus::offline;
    // Offline a meter request is dropped without any call.
    hub->slotSetMeter(meter);
    EXPECT_TRUE(log().isEmpty());
    modules.com->status = deviceStatus::online;
    hub->slotSetMeter(meter);
    EXPECT_EQ(log(), QStringList({"com set cmd_MeterInfo"}));
    EXPECT_EQ(modules.com->maps.value(0), meter);

    log().clear();
    // Meter values arriving from the device go to the meter module's store.
    EXPECT_TRUE(hub->rxMeter("ntf_Meter", {meter}));
    EXPECT_EQ(log(), QStringList({"meter store"}));
}

} // namespace
