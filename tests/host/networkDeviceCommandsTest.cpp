// "get_network_device_info", "set_ip_setting" and "set_identify": the hub
// requests they make, what they refuse before the hub, and the replies built
// from the reports of their operations.

#include "messageLog.h"
#include "nativeRequestFixture.h"

#include <gtest/gtest.h>

namespace {

using NetworkDeviceCommands = NativeRequests;

// The report the hub gives for "cmd_NetDeviceInfo", with the two modes as quint8 values and the
// sync flag as a bool; the "complete" row expects it back as the nine reply keys of the test
// below.
const QVariantMap deviceInfo{{"devIpAddr", "192.168.0.128"}, {"devSubnetMask", "255.255.255.0"},
    {"devGateway", "192.168.0.1"}, {"devMacAddr", "00:a0:de:01:02:03"}, {"devLabel", "Hall"},
    {"devFirmVersion", "V1.05"}, {"devIpMode", QVariant::fromValue(quint8(1))},
    {"devDhcpMode", QVariant::fromValue(quint8(0))}, {"devSyncFlag", true}};

// The map is taken by value, so the shared report stays unchanged; insert overwrites keys present
// in both maps, so a row replaces one field, such as "devSyncFlag" set to false, and keeps the
// other eight.
QVariantMap changed(QVariantMap map, const QVariantMap &changes)
{
    map.insert(changes);
    return map;
}

// The hub is asked with an empty map although "ip" and "tag" were sent, and nothing is answered
// yet: the reply comes only from a later report.
TEST_F(NetworkDeviceCommands, deviceInfoIsReadWithAnEmptyMapWhateverTheEditorSent)
{
    sendNative({{"command", "get_network_device_info"}, {"ip", "10.0.0.1"}, {"tag", "x"}});
    EXPECT_EQ(hub.events, QStringList{"get cmd_NetDeviceInfo"});
    EXPECT_EQ(hubMaps(), QList<QVariantMap>{QVariantMap()});
    EXPECT_TRUE(client->sent.isEmpty());
}

// Modes outside 0 and 1 suppress the reply; missing ones read as 0.
TEST_F(NetworkDeviceCommands, deviceInfoReportsGiveTheNineKeys)
{
    // The reply expected from deviceInfo: each key renamed, the quint8 modes as "1" and "0", and
    // the bool flag as "true".
    const textMap full{{"ip", "192.168.0.128"}, {"netmask", "255.255.255.0"},
        {"gateway", "192.168.0.1"}, {"mac", "00:a0:de:01:02:03"}, {"label", "Hall"},
        {"firm_ver", "V1.05"}, {"ipMode", "1"}, {"dhcpMode", "0"}, {"enable", "true"}};
    // When the report holds none of the device keys, the seven text keys come back empty while
    // both modes read as "0".
    const textMap empty{{"ip", ""}, {"netmask", ""}, {"gateway", ""}, {"mac", ""}, {"label", ""},
        {"firm_ver", ""}, {"ipMode", "0"}, {"dhcpMode", "0"}, {"enable", ""}};
    const struct
    {
        const char *name;
        QVariantMap report;
        textMap reply; // empty: none
    } rows[] = {
        {"complete", deviceInfo, with(full, {{"<result>", "ok"}})},
        {"notCompatible", changed(deviceInfo, {{"devSyncFlag", false}}),
            with(full, {{"enable", "false"}, {"<result>", "ok"}})},
        {"modesAsText", changed(deviceInfo, {{"devIpMode", "0"}, {"devDhcpMode", "1"}}),
            with(full, {{"ipMode", "0"}, {"dhcpMode", "1"}, {"<result>", "ok"}})},
        {"modeNoNumber", changed(deviceInfo, {{"devDhcpMode", "x"}}),
            with(full, {{"<result>", "ok"}})},
        {"noModes", {{"result", 0}}, with(empty, {{"<result>", "ok"}})},
        {"failed", {{"result", "2147483648"}}, with(empty, {{"<result>", "ng"}})},
        {"ipModeTwo", changed(deviceInfo, {{"devIpMode", 2}}), {}},
        {"dhcpModeMinusOne", changed(deviceInfo, {{"devDhcpMode", -1}}), {}},
        {"running", changed(deviceInfo, {{"result", 1}, {"progress", 50}}), {}},
        {"aborted", changed(deviceInfo, {{"result", "2147483649"}}), {}},
    };
    // Each row notifies a report directly, with no request sent first, so an answer does not
    // depend on a pending request.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Both recorders are emptied per row, so the checks below see only this row's report.
        client->sent.clear();
        pages.clear();
        host->notify("cmd_NetDeviceInfo", {row.report});
        const QList<textMap> expected = row.reply.isEmpty()
            ? QList<textMap>()
            : QList<textMap>{with(row.reply, {{"command", "get_network_device_info_reply"}})};
        EXPECT_EQ(nativeReplies(), expected);
        // The pages get the report in every row, including the rows whose reply to the editor is
        // suppressed.
        EXPECT_EQ(pages.names, QStringList{"cmd_NetDeviceInfo"});
    }
}

// The hub gets "dhcp" and the three texts as written; the report of the
// operation gives "dhcpMode" back.
TEST_F(NetworkDeviceCommands, ipSettingGoesToTheHubAndIsAnsweredFromItsReport)
{
    // The log is created before the send so it gathers every line the accepted setting writes;
    // none are expected.
    messageLog log;
    sendNative({{"command", "set_ip_setting"}, {"dhcpMode", "0"}, {"ip", "192.168.0.128"},
        {"netmask", "255.255.255.0"}, {"gateway", ""}, {"tag", "x"}});
    EXPECT_EQ(hub.events, QStringList{"set cmd_IpSetting"});
    // "dhcpMode" reaches the hub renamed to "dhcp" and still the text "0", the empty gateway
    // passes as it is, and "tag" is dropped.
    EXPECT_EQ(hubMaps(),
        QList<QVariantMap>({{{"dhcp", "0"}, {"ip", "192.168.0.128"}, {"netmask", "255.255.255.0"},
            {"gateway", ""}}}));
    // The echoing hub reports the request with result ok inside its set, so this reply already
    // exists when sendNative returns.
    EXPECT_EQ(nativeReplies(),
        QList<textMap>(
            {{{"command", "set_ip_setting_reply"}, {"dhcpMode", "0"}, {"ip", "192.168.0.128"},
                {"netmask", "255.255.255.0"}, {"gateway", ""}, {"<result>", "ok"}}}));
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join('\n').toStdString();
}

// Only the numbers 0 and 1 choose the addressing; any other mode is refused
// before the hub and answered as a failed setting with the addresses sent.
// A missing key is refused with no answer. Both give the error line.
TEST_F(NetworkDeviceCommands, ipSettingRefusesAnUnclearModeOrAMissingKey)
{
    const textMap good{{"command", "set_ip_setting"}, {"dhcpMode", "1"}, {"ip", "10.0.0.2"},
        {"netmask", "255.0.0.0"}, {"gateway", "10.0.0.1"}};
    // The failure reply always carries "dhcpMode" as "0", whatever was sent (for example "2" or
    // "-1"), with the three addresses of good.
    const textMap failure{{"command", "set_ip_setting_reply"}, {"dhcpMode", "0"},
        {"ip", "10.0.0.2"}, {"netmask", "255.0.0.0"}, {"gateway", "10.0.0.1"}, {"<result>", "ng"}};
    const struct
    {
        const char *name;
        textMap value;
        bool answered;
    } rows[] = {
        {"modeTwo", with(good, {{"dhcpMode", "2"}}), true},
        {"modeX", with(good, {{"dhcpMode", "x"}}), true},
        {"modeEmpty", with(good, {{"dhcpMode", ""}}), true},
        {"modeSigned", with(good, {{"dhcpMode", "-1"}}), true},
        {"noMode", without(good, "dhcpMode"), false},
        {"noIp", without(good, "ip"), false},
        {"noNetmask", without(good, "netmask"), false},
        {"noGateway", without(good, "gateway"), false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        client->sent.clear();
        messageLog log;
        sendNative(row.value);
        // No hub event at all shows that the refusal comes before any hub request.
        EXPECT_TRUE(hub.events.isEmpty());
        EXPECT_EQ(nativeReplies(), row.answered ? QList<textMap>{failure} : QList<textMap>{});
        EXPECT_TRUE(log.contains(nativeError));
    }
}

TEST_F(NetworkDeviceCommands, ipSettingReportsWithAnotherModeAreNotAnswered)
{
    // Notified with no request first; the rows vary "dhcp" and "result" to show which reports are
    // answered.
    const QVariantMap report{{"dhcp", "1"}, {"ip", "10.0.0.2"}, {"netmask", "255.0.0.0"},
        {"gateway", "10.0.0.1"}, {"result", "2147483648"}};
    const struct
    {
        const char *name;
        QVariantMap report;
        QString result; // empty: no reply
        QString dhcpMode;
    } rows[] = {
        {"failed", report, "ng", "1"},
        {"noMode", changed(report, {{"dhcp", QVariant()}, {"result", 0}}), "ok", "0"},
        {"modeTwo", changed(report, {{"dhcp", "2"}}), "", ""},
        {"running", changed(report, {{"result", 1}}), "", ""},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Cleared per row so each row's expected list holds at most this row's reply.
        client->sent.clear();
        host->notify("cmd_IpSetting", {row.report});
        const QList<textMap> expected = row.result.isEmpty()
            ? QList<textMap>()
            : QList<textMap>{{{"command", "set_ip_setting_reply"}, {"dhcpMode", row.dhcpMode},
                {"ip", "10.0.0.2"}, {"netmask", "255.0.0.0"}, {"gateway", "10.0.0.1"},
                {"<result>", row.result}}};
        EXPECT_EQ(nativeReplies(), expected);
    }
}

// The editor's keys are not read; a report of an identification that a
// page started is answered all the same.
TEST_F(NetworkDeviceCommands, identifyAsksForFiveSecondsAndEveryReportIsAnswered)
{
    // The editor asks for identify "0" for "60" seconds, yet the hub is asked for identify true
    // for 5.
    sendNative({{"command", "set_identify"}, {"identify", "0"}, {"sec", "60"}});
    EXPECT_EQ(hub.events, QStringList{"set cmd_SetIdentify"});
    EXPECT_EQ(hubMaps(), QList<QVariantMap>({{{"identify", true}, {"sec", 5}}}));
    // Two further reports with no requests behind them; each gets its own reply, the first ok and
    // the second ng.
    host->notify("cmd_SetIdentify", {{{"identify", true}, {"result", "2147483648"}}});
    host->notify("cmd_SetIdentify", {{{"identify", true}, {"result", "2147483649"}}});
    EXPECT_EQ(nativeReplies(),
        QList<textMap>({{{"command", "set_identify_reply"}, {"<result>", "ok"}},
            {{"command", "set_identify_reply"}, {"<result>", "ng"}}}));
    // Three, because the echoing hub's own report on the accepted set reaches the pages besides
    // the two notified ones.
    EXPECT_EQ(pages.names, QStringList(3, "cmd_SetIdentify"));
}

// A refusal by the hub (not connected) starts nothing that could answer
// later: the editor hears the failure at once, besides the error line.
TEST_F(NetworkDeviceCommands, hubRefusalsAreAnsweredAsFailures)
{
    hub.accepts = false;
    const textMap values[]
        = {{{"command", "get_network_device_info"}}, {{"command", "set_identify"}},
            {{"command", "set_ip_setting"}, {"dhcpMode", "1"}, {"ip", ""}, {"netmask", ""},
                {"gateway", ""}}};
    // One sub-command from each of the three kinds, the ip setting with all four keys present so
    // it passes the checks made before the hub.
    for (const textMap &value : values) {
        SCOPED_TRACE(value.value("command").toStdString());
        hub.events.clear();
        client->sent.clear();
        messageLog log;
        sendNative(value);
        // Exactly one hub event: the request was tried once and not retried.
        EXPECT_EQ(hub.events.size(), 1);
        expectOneFailure(value.value("command") + "_reply");
        // The error line appears exactly once and no other log line is written.
        EXPECT_EQ(log.lines(), QStringList{nativeError});
    }
}

} // namespace
