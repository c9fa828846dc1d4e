// The hub's notifications as the editor hears of them, from the real hub with
// the device model and the parameter memory engine of the sample device: the
// host link answers the Abstractor from that hub and sends through a fake
// client.

#include "hostLinkFixture.h"
#include "keyValueText.h"
#include "recordingHub.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

// Handed both to the host in SetUp and, as extFileFolder, to the unit the attach test adds through
// the hub.
const QString editorDir = QStringLiteral(QAD_EDITOR_DIR);
const QString unitUID = QStringLiteral("{AAAAAAAA-2222-3333-4444-555555555555}");
// Sent by readPrm as the flags of the request, which then checks that the answer has a "type" key;
// changed() relies on the same answer having val, min and max.
constexpr quint32 wholePrm = 511;

// Each test gets a hub with real child modules, a host named "D1" on it whose fake client records
// what is sent, and a receiver added for "type_TCP"; sent is emptied at the end of SetUp, so a
// test sees only what its own steps send.
class NotificationsOnHub : public hubTest
{
protected:
    // Set in the constructor so that it is already in place when SetUp calls build.
    NotificationsOnHub() { modules.realChildren = true; }

    // The fake client holds a pointer to this list; members are destroyed in reverse order, so it
    // outlives host.
    QStringList clientEvents;
    std::unique_ptr<testHost> host;
    fakeClient *client = nullptr;
    // Added through addModule, it records the name and list of each notification passed on to it,
    // in arrival order.
    recordingReceiver pages;

    void SetUp() override
    {
        // The hub is built first, because the host is constructed with hub.get().
        build(1);
        host = std::make_unique<testHost>("D1", "QAD2470", 7, editorDir, hub.get());
        client = new fakeClient(&clientEvents);
        host->installClient(client);
        // A failed assertion here ends SetUp, and gtest then skips the test body.
        ASSERT_TRUE(host->start());
        ASSERT_TRUE(host->addModule("type_TCP", &pages));
        // Drops what starting and adding the module sent, so tests that count client->sent count
        // only their own traffic.
        client->sent.clear();
    }
    // Resetting here ends the host before the base fixture tears down its hub.
    void TearDown() override { host.reset(); }

    QList<attributeMap> sentCommands() const { return sentCommandsOf(*client); }
    QStringList nativeEvents() const { return nativeEventsOf(*client); }
    // The memory and component ("mem/cpt") of the first component named `name`.
    QString componentKey(const QString &name) const
    {
        // A linear scan; keys are "mem/cpt" texts. With duplicate names, the first in table order
        // wins; with no match the empty string is returned, which the tests assert against.
        const ComponentNameTable &names = host->abstractor()->componentNames();
        for (auto it = names.cbegin(); it != names.cend(); ++it) {
            if (it.value() == name)
                return it.key();
        }
        return {};
    }
    // The whole parameter at the address as the memory holds it.
    QVariantMap readPrm(const QString &memCpt, int elm, int x, int prmNo)
    {
        // For "3/20012", mem is 3 and cpt 20012; section(1) keeps everything after the first
        // slash.
        QVariantMap prm{{"mem", memCpt.section('/', 0, 0).toInt()},
            {"cpt", memCpt.section('/', 1).toInt()}, {"elm", elm}, {"xPos", x}, {"yPos", 0},
            {"prmNo", prmNo}, {"index", 0}, {"flags", wholePrm}};
        // EXPECT rather than ASSERT, since gtest's ASSERT macros need a function returning void;
        // get fills prm in place.
        EXPECT_TRUE(hub->get("cmd_Prm", prm)) << memCpt.toStdString();
        EXPECT_TRUE(prm.contains("type"));
        return prm;
    }
    // The record with its value moved to the other end of its range.
    static QVariantMap changed(QVariantMap prm)
    {
        const QVariant max = prm.value("max");
        // With min 0 and max 10, val 3 becomes 10 and val 10 becomes 0, so a record changed twice
        // need not return to its start.
        prm.insert("val", prm.value("val") == max ? prm.value("min") : max);
        return prm;
    }
    bool regist(const QString &memCpt)
    {
        // Unlike readPrm, mem and cpt are passed on as text.
        return host->abstractor()->registComponent(
            {{"mem", memCpt.section('/', 0, 0)}, {"cpt", memCpt.section('/', 1)}});
    }
    // What "get_prm" answers for the item, as a change would report it.
    attributeMap readByEditor(const QString &id)
    {
        // Exactly one new message must follow the request; otherwise the empty map returned cannot
        // equal a real report.
        const qsizetype before = client->sent.size();
        host->receive(documentOf({{{"command", "get_prm"}, {"id", id}}}));
        if (client->sent.size() != before + 1)
            return {};
        // takeLast removes the reply, so later counts of client->sent do not include it.
        attributeMap reply = commandsOf(client->sent.takeLast()).value(0);
        // The reply is reshaped into the form of a change report, so a test can compare it whole
        // with what a change sent.
        reply.remove("result");
        reply.insert("command", "prm_changed");
        return reply;
    }
};

// ------------------------------------------------------------ native events

struct eventRow
{
    const char *name;
    const char *notification;
    QVariantMap map;
    // The expected text has its keys in alphabetical order.
    const char *event; // the event text, or nullptr for nothing sent
};

// Lets gtest print a row by its name instead of dumping its bytes.
void PrintTo(const eventRow &row, std::ostream *out)
{
    *out << row.name;
}

class NativeEvent : public NotificationsOnHub, public testing::WithParamInterface<eventRow>
{
};

// Whether or not an event is sent, the receiver gets the notification exactly once with the list
// unchanged.
TEST_P(NativeEvent, sendsTheEventWhenEveryKeyIsThereAndPassesTheNotificationOn)
{
    const eventRow &row = GetParam();
    ASSERT_TRUE(hub->rxList(row.notification, {row.map}));
    EXPECT_EQ(nativeEvents(), row.event ? QStringList{row.event} : QStringList{});
    ASSERT_EQ(pages.names, QStringList{row.notification});
    EXPECT_EQ(pages.lists.first(), QList<QVariantMap>{row.map});
}

// Works on a copy; keys already present are overwritten.
QVariantMap with(QVariantMap map, const QVariantMap &changes)
{
    map.insert(changes);
    return map;
}

QVariantMap without(QVariantMap map, const QString &key)
{
    map.remove(key);
    return map;
}

// In the events, alertUniqueId becomes id, alertMsg message, alertMeasures str, alertType type,
// alertDateTime datetime, alertCount num, and enabled true becomes state=0.
const QVariantMap alert{{"alertUniqueId", 7u}, {"no", 12u}, {"alertMsg", "Fan stopped"},
    {"alertMeasures", "Check the fan"}, {"alertType", 2}, {"alertDateTime", "2026/12/15 01:02:03"},
    {"alertCount", 3u}, {"enabled", true}};
const char *const alertText = "command=alert,datetime=2026/12/15 01:02:03,id=7,message=Fan "
                              "stopped,no=12,num=3,state=0,str=Check the fan,type=2";

// In the events, ioDevVenue becomes no, ioDevDevice id, ioDevModel type, and ioDevAddr address.
const QVariantMap unit{
    {"ioDevVenue", "Hall"}, {"ioDevDevice", unitUID}, {"ioDevModel", "RV3P"}, {"ioDevAddr", "512"}};

// Values holding a comma or '=' come wrapped in angle brackets. An empty label is still sent, but
// an empty venue sends nothing; the name lambda makes each row name a test name, so names must be
// unique identifiers.
INSTANTIATE_TEST_SUITE_P(Rows, NativeEvent,
    testing::Values(eventRow{"label", "ntf_DevLabel", {{"devLabel", "Stage"}, {"mem", 0}},
                        "command=name_changed,label=Stage"},
        eventRow{"labelWithCommaWrapped", "ntf_DevLabel", {{"devLabel", "Stage, left"}},
            "command=name_changed,label=<Stage, left>"},
        eventRow{"labelWithEqualsWrapped", "ntf_DevLabel", {{"devLabel", "A=B"}},
            "command=name_changed,label=<A=B>"},
        eventRow{"emptyLabel", "ntf_DevLabel", {{"devLabel", ""}}, "command=name_changed,label="},
        // What XML cannot carry arrives as U+FFFD.
        eventRow{"labelWithControlCharacters", "ntf_DevLabel", {{"devLabel", "A\x01" "B\x1f"}},
            "command=name_changed,label=A\xef\xbf\xbd" "B\xef\xbf\xbd"},
        eventRow{"noLabel", "ntf_DevLabel", {{"label", "Stage"}}, nullptr},
        eventRow{"unitAppended", "ntf_AddIOMem", unit,
            "address=512,command=device_appended,id={AAAAAAAA-2222-3333-4444-555555555555},"
            "no=Hall,type=RV3P"},
        eventRow{"unitDeleted", "ntf_DelIOMem", unit,
            "address=512,command=device_deleted,id={AAAAAAAA-2222-3333-4444-555555555555},"
            "no=Hall,type=RV3P"},
        eventRow{"unitWithEmptyVenue", "ntf_AddIOMem", with(unit, {{"ioDevVenue", ""}}), nullptr},
        eventRow{
            "deletedWithEmptyVenue", "ntf_DelIOMem", with(unit, {{"ioDevVenue", ""}}), nullptr},
        eventRow{"unitWithoutModel", "ntf_AddIOMem", without(unit, "ioDevModel"), nullptr},
        eventRow{"deletedWithoutAddress", "ntf_DelIOMem", without(unit, "ioDevAddr"), nullptr},
        eventRow{"alertEnabled", "ntf_Alert", alert, alertText},
        eventRow{"alertDisabledIsState1", "ntf_Alert", with(alert, {{"enabled", false}}),
            "command=alert,datetime=2026/12/15 01:02:03,id=7,message=Fan "
            "stopped,no=12,num=3,state=1,str=Check the fan,type=2"},
        eventRow{"alertType0FromText", "ntf_Alert",
            with(alert, {{"alertType", "0"}, {"alertMsg", "Hot, very"}}),
            "command=alert,datetime=2026/12/15 01:02:03,id=7,message=<Hot, "
            "very>,no=12,num=3,state=0,str=Check the fan,type=0"},
        eventRow{"alertWithControlCharacter", "ntf_Alert",
            with(alert, {{"alertMeasures", "Check\x0b" "fan"}}),
            "command=alert,datetime=2026/12/15 01:02:03,id=7,message=Fan "
            "stopped,no=12,num=3,state=0,str=Check\xef\xbf\xbd" "fan,type=2"},
        eventRow{"alertType4", "ntf_Alert", with(alert, {{"alertType", 4}}), nullptr},
        eventRow{"alertTypeNegative", "ntf_Alert", with(alert, {{"alertType", -1}}), nullptr},
        eventRow{"alertTypeNoNumber", "ntf_Alert", with(alert, {{"alertType", "high"}}), nullptr},
        eventRow{"alertWithoutCount", "ntf_Alert", without(alert, "alertCount"), nullptr},
        eventRow{"alertWithoutEnabled", "ntf_Alert", without(alert, "enabled"), nullptr},
        eventRow{"alertWithoutMeasures", "ntf_Alert", without(alert, "alertMeasures"), nullptr},
        eventRow{
            "panels", "ntf_PnlConfig", {{"pnlConfig", 5u}}, "command=pnl_config_changed,value=5"},
        eventRow{"panelsWithoutConfig", "ntf_PnlConfig", {{"pnl", 5u}}, nullptr},
        eventRow{
            "loadStarted", "ntf_ExPrmStart", {{"ioDevs", QVariantList{}}}, "command=exprm_started"},
        eventRow{"loadEnded", "ntf_ExPrmEnd", {}, "command=exprm_ended"},
        eventRow{"unitChannelSendsNothing", "ntf_AddIOCh",
            with(unit, {{"ioDevAddr", "512/1"}, {"name", "RV3PInput_1"}, {"chNo", 1}}), nullptr},
        eventRow{"statusReportOfAnotherIssueOnlyPasses", "cmd_RestoreInfo",
            {{"result", 0}, {"devLabel", "Stage"}}, nullptr}),
    [](const testing::TestParamInfo<eventRow> &info) { return std::string(info.param.name); });

// The second alert has type 4 and sends nothing, so ids 1 and 3 are the two events; the receiver
// still gets all three maps in one list.
TEST_F(NotificationsOnHub, eachMapOfAListIsItsOwnEventInOrder)
{
    const QList<QVariantMap> alerts{with(alert, {{"alertUniqueId", 1u}}),
        with(alert, {{"alertUniqueId", 2u}, {"alertType", 4}}),
        with(alert, {{"alertUniqueId", 3u}, {"enabled", false}})};
    ASSERT_TRUE(hub->rxList("ntf_Alert", alerts));

    const QStringList events = nativeEvents();
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(keyValueTextToStringMap(events.at(0)).value("id"), "1");
    EXPECT_EQ(keyValueTextToStringMap(events.at(1)).value("id"), "3");
    EXPECT_EQ(keyValueTextToStringMap(events.at(1)).value("state"), "1");
    EXPECT_EQ(pages.lists, QList<QList<QVariantMap>>{alerts});
}

TEST_F(NotificationsOnHub, aNameNoRowMatchesIsPassedOnOncePerReceiverAndSendsNothing)
{
    // Added a second time, the receiver hears each notification twice.
    ASSERT_TRUE(host->addModule("type_TCP", &pages)); // registered twice
    const QList<QVariantMap> list{{{"devLabel", "Stage"}}, {{"pnlConfig", 1u}}};
    ASSERT_TRUE(hub->rxList("ntf_Unknown", list));
    // An empty list sends no event but is still passed on.
    ASSERT_TRUE(hub->rxList("ntf_Alert", {}));

    EXPECT_TRUE(client->sent.isEmpty());
    EXPECT_EQ(pages.names, QStringList({"ntf_Unknown", "ntf_Unknown", "ntf_Alert", "ntf_Alert"}));
    EXPECT_EQ(pages.lists,
        QList<QList<QVariantMap>>({list, list, QList<QVariantMap>{}, QList<QVariantMap>{}}));
}

// ----------------------------------------------------------- changed items

// An input/output unit attached through the hub is announced, and its
// components' names are learnt from the channels the memories report, so
// its items then report their changes; detaching forgets them again.
TEST_F(NotificationsOnHub, anAttachedUnitIsAnnouncedAndItsComponentsThenReportChanges)
{
    QVariantMap attach = unit;
    attach.insert("extFileFolder", editorDir);
    ASSERT_TRUE(hub->add("cmd_IODev", attach));
    const QStringList appended = nativeEvents();
    ASSERT_EQ(appended.size(), 1);
    const QMap<QString, QString> event = keyValueTextToStringMap(appended.first());
    EXPECT_EQ(event.value("command"), "device_appended");
    EXPECT_EQ(event.value("no"), "Hall");
    // The memory number is read back from the event rather than assumed, and the component keys
    // are built from it, so "mem/1" is the input.
    const QString mem = event.value("address");
    const QString input = mem + "/1";
    EXPECT_EQ(host->abstractor()->componentNames().value(input), "RV3PInput");
    EXPECT_EQ(host->abstractor()->componentNames().value(mem + "/2"), "RV3PSetting");
    client->sent.clear();

    ASSERT_TRUE(regist(input));
    // elm 0, xPos 2, prmNo 0; in every id here, the number after the parameter name matches the
    // xPos that was read.
    QVariantMap write = changed(readPrm(input, 0, 2, 0));
    ASSERT_TRUE(hub->set("cmd_Prm", write));
    const QList<attributeMap> sent = sentCommands();
    ASSERT_EQ(sent.size(), 1);
    // The request uses the "D/" form; because the whole reply equals the sent report, whose id the
    // next line checks, the reply also carries "D1/".
    EXPECT_EQ(sent.first(), readByEditor("D/" + input + "/RV3P_Gain_2_0"));
    EXPECT_EQ(sent.first().value("id"), "D1/" + input + "/RV3P_Gain_2_0");
    client->sent.clear();

    // Detaching without ioDevAddr still yields an event whose address is the memory learnt at
    // attach.
    QVariantMap detach = without(unit, "ioDevAddr");
    ASSERT_TRUE(hub->remove("cmd_IODev", detach));
    const QStringList deleted = nativeEvents();
    ASSERT_EQ(deleted.size(), 1);
    EXPECT_EQ(keyValueTextToStringMap(deleted.first()).value("command"), "device_deleted");
    EXPECT_EQ(keyValueTextToStringMap(deleted.first()).value("address"), mem);
    EXPECT_FALSE(host->abstractor()->componentNames().contains(input));
    EXPECT_FALSE(host->abstractor()->componentNames().contains(mem + "/2"));
}

// One notification of several records reports the items of each record in
// turn; a record of a component the editor has not registered, or without
// its whole address, reports nothing.
TEST_F(NotificationsOnHub, aListOfRecordsReportsEachRegisteredRecordsItemsInTurn)
{
    const QString output = componentKey("Output");
    const QString setting = componentKey("Setting");
    ASSERT_FALSE(output.isEmpty());
    ASSERT_FALSE(setting.isEmpty());
    ASSERT_TRUE(regist(output));

    const QVariantMap mute = readPrm(output, 0, 0, 1);
    const QVariantMap level = readPrm(output, 0, 1, 0);
    const QVariantMap panelLock = readPrm(setting, 3, 0, 0);
    // Four records in order: a registered mute; a setting whose component was never registered;
    // the mute again without index, so its address is incomplete; and a registered level. Only the
    // first and last report.
    host->notify("cmd_Prm", {mute, panelLock, without(mute, "index"), level});

    const QList<attributeMap> sent = sentCommands();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent.at(0), readByEditor("D/" + output + "/OutMute_0_0"));
    EXPECT_EQ(sent.at(1), readByEditor("D/" + output + "/OutLevel_1_0"));
    EXPECT_EQ(sent.at(1).value("id"), "D1/" + output + "/OutLevel_1_0");
    // The receiver saw this one cmd_Prm, once, holding all four records.
    EXPECT_EQ(pages.names, QStringList{"cmd_Prm"});
}

// The device's own report of a parameter goes into the model, whose change
// reaches the editor like any other.
TEST_F(NotificationsOnHub, aParameterTheDeviceReportsReachesTheEditorWhenRegistered)
{
    const QString output = componentKey("Output");
    // Read at xPos 3, so the item is OutMute_3_0.
    const QVariantMap mute = changed(readPrm(output, 0, 3, 1));
    // The output is not yet registered, so the model changes but the editor hears nothing.
    ASSERT_TRUE(hub->rxList("cmd_Prm", {mute}));
    EXPECT_TRUE(client->sent.isEmpty());

    ASSERT_TRUE(regist(output));
    // Changing the record again moves its value to the other end, so the model changes a second
    // time and this time the editor is told.
    ASSERT_TRUE(hub->rxList("cmd_Prm", {changed(mute)}));
    const QList<attributeMap> sent = sentCommands();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.first(), readByEditor("D/" + output + "/OutMute_3_0"));
}

} // namespace
