// The component-library, external-unit and GPI-voltage sub-commands: their
// hub requests, their immediate replies, the polling they register and the
// notifications of its reports.

#include "cycleGetter.h"
#include "messageLog.h"
#include "nativeRequestFixture.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

// This is the upper bound for each QTest::qWaitFor loop, not a fixed sleep.
constexpr int waitMs = 10000;

class DeviceCommands : public NativeRequests
{
protected:
    void SetUp() override
    {
        NativeRequests::SetUp();
        // With reports off, a poll is answered only by the host->notify calls a test makes itself.
        hub.reports = false;
        setStatus(code(deviceStatus::online)); // the inputs are read only online
        // Clear what the hub saw during setup, so each test counts from zero.
        hub.events.clear();
        hub.clear();
    }

    // The cycleGetter is looked up among the host's children, and this returns null if there is
    // none.
    cycleGetter *getter() const { return host->findChild<cycleGetter *>(); }

    // These are the channels of every "get" of cmd_GeneralGpiInVoltage, in the order they were
    // sent; other operations are skipped.
    QStringList polledChannels() const
    {
        QStringList channels;
        for (const recordingData::request &poll : hub.requestsOf("cmd_GeneralGpiInVoltage")) {
            if (poll.op == QLatin1String("get"))
                channels << poll.map.value("chNo").toString();
        }
        return channels;
    }

    bool waitForPolls(int count)
    {
        // qWaitFor keeps processing events until the count is reached or waitMs has passed, and
        // returns false on a timeout.
        return QTest::qWaitFor([&] { return polledChannels().size() >= count; }, waitMs);
    }

    // The reply results of the editor's registrations, in order.
    QStringList replyResults(const QString &command) const
    {
        QStringList results;
        for (const textMap &reply : nativeReplies()) {
            // Every reply has to belong to the command under test.
            EXPECT_EQ(reply.value("command"), command + "_reply");
            results << reply.value("<result>");
        }
        return results;
    }
};

// value is what the editor sends, event is the hub operation expected as "op command", and request
// is the exact map the hub should receive.
struct immediateRow
{
    const char *name;
    textMap value;
    const char *event;
    QVariantMap request;
};

// Recall drops the mask. Append takes extFileFolder from extFileDir in the native text and leaves
// it empty when native is missing or has no such entry. Remove passes no address.
const immediateRow immediateRows[] = {
    {"store",
        {{"command", "cpt_lib_store"}, {"address", "1/4"}, {"path", "/lib/eq.clb"}, {"mask", "7"},
            {"tag", "a,b"}},
        "set cmd_CLibStore",
        {{"cptLibAddr", "1/4"}, {"cptLibPath", "/lib/eq.clb"}, {"cptLibMask", "7"}}},
    {"recallPassesNoMask",
        {{"command", "cpt_lib_recall"}, {"address", "1/4"}, {"path", "/lib/eq.clb"}, {"mask", "7"}},
        "set cmd_CLibRecall", {{"cptLibAddr", "1/4"}, {"cptLibPath", "/lib/eq.clb"}}},
    {"append",
        {{"command", "append_device"}, {"no", "1"}, {"id", "U1"}, {"type", "RV3P"},
            {"address", "8/0"}, {"native", "extFileDir=/ext/units,other=1"}},
        "add cmd_IODev",
        {{"ioDevVenue", "1"}, {"ioDevDevice", "U1"}, {"ioDevModel", "RV3P"}, {"ioDevAddr", "8/0"},
            {"extFileFolder", "/ext/units"}}},
    {"appendWithoutNative",
        {{"command", "append_device"}, {"no", "1"}, {"id", "U1"}, {"type", "RV3P"},
            {"address", "8/0"}},
        "add cmd_IODev",
        {{"ioDevVenue", "1"}, {"ioDevDevice", "U1"}, {"ioDevModel", "RV3P"}, {"ioDevAddr", "8/0"},
            {"extFileFolder", ""}}},
    {"appendNativeWithoutFolder",
        {{"command", "append_device"}, {"no", "1"}, {"id", "U1"}, {"type", "RV3P"},
            {"address", "8/0"}, {"native", "x=1"}},
        "add cmd_IODev",
        {{"ioDevVenue", "1"}, {"ioDevDevice", "U1"}, {"ioDevModel", "RV3P"}, {"ioDevAddr", "8/0"},
            {"extFileFolder", ""}}},
    {"remove",
        {{"command", "remove_device"}, {"no", "1"}, {"id", "U1"}, {"type", "RV3P"},
            {"address", "8/0"}},
        "remove cmd_IODev", {{"ioDevVenue", "1"}, {"ioDevDevice", "U1"}, {"ioDevModel", "RV3P"}}},
};

// Every key the editor sent comes back, whatever the hub made of it; a
// refusal is answered "ng" before the sub-command fails.
TEST_F(DeviceCommands, immediateSubCommandsEchoTheEditorsKeysWithTheHubsResult)
{
    for (const bool answer : {true, false}) {
        for (const immediateRow &row : immediateRows) {
            SCOPED_TRACE(std::string(row.name) + (answer ? " accepted" : " refused"));
            // The same rows run once with the hub accepting and once with it refusing.
            hub.accepts = answer;
            hub.events.clear();
            hub.clear();
            client->sent.clear();
            // The log catches only this pass's debug lines.
            messageLog log;
            sendNative(row.value);
            EXPECT_EQ(hub.events, QStringList{row.event});
            EXPECT_EQ(hubMaps(), QList<QVariantMap>{row.request});
            // The reply is the editor's map with the command renamed to "_reply" and the hub's
            // result added.
            EXPECT_EQ(nativeReplies(),
                QList<textMap>{with(row.value,
                    {{"command", row.value.value("command") + "_reply"},
                        {"<result>", answer ? "ok" : "ng"}})});
            EXPECT_EQ(log.lines(), answer ? QStringList() : QStringList{nativeError});
        }
    }
}

TEST_F(DeviceCommands, aMissingRequiredKeyIsRefusedWithoutAHubCallOrReply)
{
    const struct
    {
        const char *command;
        const char *key;
    } rows[] = {{"cpt_lib_store", "mask"}, {"cpt_lib_store", "address"}, {"cpt_lib_recall", "path"},
        {"append_device", "address"}, {"append_device", "no"}, {"remove_device", "type"},
        {"regist_gpiin_voltage", "no"}, {"unregist_gpiin_voltage", "no"}};
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.command) + " without " + row.key);
        // The map holds every key any of these commands needs; removing one at a time checks each
        // required key on its own.
        textMap value{{"command", row.command}, {"address", "1/4"}, {"path", "/lib/eq.clb"},
            {"mask", "7"}, {"no", "1"}, {"id", "U1"}, {"type", "RV3P"}};
        value.remove(row.key);
        messageLog log;
        sendNative(value);
        EXPECT_TRUE(hub.events.isEmpty());
        EXPECT_TRUE(client->sent.isEmpty());
        EXPECT_EQ(log.lines(), QStringList{nativeError});
    }
    // None of the refused registrations started polling.
    EXPECT_FALSE(getter()->isPolling());
}

textMap gpi(const char *command, const QString &no)
{
    return {{"command", command}, {"no", no}};
}

TEST_F(DeviceCommands, registrationsAreCountedAndTheLastRemovalStopsThePolling)
{
    // Two registrations of "1" and one removal leave a count of one, so polling goes on.
    sendNative(gpi("regist_gpiin_voltage", "1"));
    sendNative(gpi("regist_gpiin_voltage", "1"));
    EXPECT_TRUE(hub.events.isEmpty()); // the first read comes a period later
    sendNative(gpi("unregist_gpiin_voltage", "1"));
    ASSERT_TRUE(waitForPolls(1));
    EXPECT_EQ(polledChannels().first(), "1");
    // A poll carries only the channel.
    EXPECT_EQ(hubMaps().first(), (QVariantMap{{"chNo", "1"}}));

    // The second removal takes the count to zero.
    sendNative(gpi("unregist_gpiin_voltage", "1"));
    EXPECT_FALSE(getter()->isPolling());
    messageLog log;
    // Removing a key that is no longer held, or was never held, is answered "ng" and logs
    // nativeError.
    sendNative(gpi("unregist_gpiin_voltage", "1"));
    sendNative(gpi("unregist_gpiin_voltage", "2"));
    EXPECT_EQ(log.lines(), QStringList({nativeError, nativeError}));
    const QList<textMap> replies = nativeReplies();
    // That is two registrations, two removals that succeed, and two refused removals.
    ASSERT_EQ(replies.size(), 6);
    const char *const expected[] = {"ok", "ok", "ok", "ok", "ng", "ng"};
    for (int i = 0; i < replies.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(replies.at(i).value("<result>"), expected[i]);
        // Each reply echoes the editor's "no"; only the last one used "2".
        EXPECT_EQ(replies.at(i).value("no"), i == 5 ? "2" : "1");
    }
    // With the last registration gone the poll timer is stopped, so no read
    // can follow.
    ASSERT_NE(getter(), nullptr);
    EXPECT_FALSE(getter()->isPolling());
}

// The editor's text is the key and the channel: "1" and "01" are polled
// apart, and "x" is polled too, for the device link to refuse.
TEST_F(DeviceCommands, eachKeyIsPolledAsTheEditorWroteIt)
{
    for (const char *no : {"1", "01", "x"})
        sendNative(gpi("regist_gpiin_voltage", no));
    EXPECT_EQ(replyResults("regist_gpiin_voltage"), QStringList({"ok", "ok", "ok"}));
    ASSERT_TRUE(waitForPolls(3));
    // Each input is read again once its report, here a failure, came back.
    for (const char *no : {"x", "1", "01"})
        host->notify("cmd_GeneralGpiInVoltage", {{{"chNo", no}, {"result", 0x80000000u}}});
    ASSERT_TRUE(waitForPolls(6));
    // Key order: "cmd_GeneralGpiInVoltage/01" before ".../1" before ".../x".
    EXPECT_EQ(polledChannels().mid(0, 6), QStringList({"01", "1", "x", "01", "1", "x"}));
}

TEST_F(DeviceCommands, aNewInputBeyondTheCapIsRefused)
{
    // This fills the getter with keys "0" up to maxKeys - 1.
    for (int i = 0; i < cycleGetter::maxKeys; ++i)
        sendNative(gpi("regist_gpiin_voltage", QString::number(i)));
    messageLog log;
    // A new key past the cap is refused.
    sendNative(gpi("regist_gpiin_voltage", "64"));
    sendNative(gpi("regist_gpiin_voltage", "0")); // held already: counted
    // The getter logs its own refusal before the command's nativeError; the repeated "0" logs
    // nothing.
    EXPECT_EQ(log.lines(), QStringList({"cycleGetter::addRequest() too many keys", nativeError}));
    // maxKeys "ok" replies, then "ng" for the new key and "ok" for the one already held.
    QStringList expected(cycleGetter::maxKeys, "ok");
    expected << "ng"
             << "ok";
    EXPECT_EQ(replyResults("regist_gpiin_voltage"), expected);
}

// Every successful read is told, also one without a voltage; the pages hear
// of every report as it came.
TEST_F(DeviceCommands, successfulReportsBecomeVoltageNotifications)
{
    // A notification needs a result of 0 or no result at all. A failure code, 1 or a result that
    // is not a number gives no event, and a missing voltage gives an empty value.
    const struct
    {
        const char *name;
        QVariantMap report;
        const char *event; // "" for none
    } rows[] = {
        {"complete", {{"chNo", "1"}, {"voltage", "3.3"}, {"result", 0}},
            "command=gpiin_voltage_changed,no=1,value=3.3"},
        {"sameAgain", {{"chNo", "1"}, {"voltage", "3.3"}, {"result", 0}},
            "command=gpiin_voltage_changed,no=1,value=3.3"},
        {"noResult", {{"chNo", "01"}, {"voltage", "0.0"}},
            "command=gpiin_voltage_changed,no=01,value=0.0"},
        {"noVoltage", {{"chNo", "2"}, {"result", "0"}},
            "command=gpiin_voltage_changed,no=2,value="},
        {"failed", {{"chNo", "x"}, {"result", 0x80000000u}, {"devErrCode", 1}}, ""},
        {"running", {{"chNo", "1"}, {"voltage", "3.3"}, {"result", 1}}, ""},
        {"resultNoNumber", {{"chNo", "1"}, {"voltage", "3.3"}, {"result", "abc"}}, ""},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        client->sent.clear();
        pages.clear();
        host->notify("cmd_GeneralGpiInVoltage", {row.report});
        const QString event = QString::fromUtf8(row.event);
        EXPECT_EQ(nativeEvents(), event.isEmpty() ? QStringList() : QStringList{event});
        // The pages get every report unchanged, whether or not an event was sent.
        EXPECT_EQ(pages.lists, QList<QList<QVariantMap>>{{row.report}});
    }
}

} // namespace
