// Device information, IP settings and identify from the editor simulator
// through the real process to the device simulator: one reply each, and
// what the device received.

#include "pagesOnlineFixture.h"

using namespace editorsim;

namespace {

constexpr int settingsCategory = 0xF0;
constexpr int parameterWrite = 0x01;

class NetworkDeviceOnline : public PagesOnline
{
protected:
    void connectDevice(quint16 linkPort)
    {
        startProcess(linkPort);
        setNetworkInfo();
    }

    QList<devsim::LogEntry> deviceRequests(int category, int command)
    {
        QList<devsim::LogEntry> found;
        for (const devsim::LogEntry &entry : sim.log().entries()) {
            if (entry.kind == devsim::LogEntry::MessageIn && entry.is(category, command))
                found << entry;
        }
        return found;
    }

    void setSyncVersion(const QByteArray &version)
    {
        for (QByteArray &text : sim.state().identityTexts) {
            if (text.startsWith("QVER="))
                text = "QVER=" + version;
        }
    }

    // The device's stored address of one setting, dotted.
    QString storedAddress(int prmNo)
    {
        QStringList octets;
        for (quint32 index = 0; index < 4; ++index) {
            devsim::ParamAddress address;
            address.cpt = 1;
            address.elm = 1;
            address.prmNo = quint16(prmNo);
            address.index = index;
            octets << sim.state().parameters.valueText(address);
        }
        return octets.join(QLatin1Char('.'));
    }
};

// The identity and the settings are read once each; the compatibility of
// the device's synchronisation version shows as "enable".
TEST_F(NetworkDeviceOnline, deviceInformationIsAnsweredOnce)
{
    connectDevice(41311);
    const struct
    {
        QByteArray version;
        QString enable;
    } rows[] = {{"V1.05", "true"}, {"V2.00", "false"}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.version.toStdString());
        setSyncVersion(row.version);
        const int identities = int(deviceRequests(settingsCategory, 2).size());
        const int settings = int(deviceRequests(settingsCategory, 7).size());
        const TextMap reply = replyTo({{"command", "get_network_device_info"}, {"tag", "x"}});
        EXPECT_EQ(reply.value("command"), "get_network_device_info_reply");
        EXPECT_EQ(reply.value("<result>"), "ok");
        EXPECT_EQ(reply.value("enable"), row.enable);
        EXPECT_FALSE(reply.value("mac").isEmpty());
        EXPECT_EQ(reply.value("label"), "QAD2470");
        EXPECT_EQ(reply.value("ip"), storedAddress(1));
        EXPECT_EQ(reply.value("ipMode"), "0");
        EXPECT_FALSE(reply.contains("tag"));
        EXPECT_EQ(deviceRequests(settingsCategory, 2).size(), identities + 1);
        EXPECT_EQ(deviceRequests(settingsCategory, 7).size(), settings + 1);
    }
    closeAndWait();
}

// One write of the mode and the given addresses; an empty gateway is left
// alone. The setting is answered once the write is sent, so the device's
// settings, read behind it, show what it took. A malformed address fails
// the operation before any write; an
// unclear mode is refused before the hub and answered as a failure, a
// missing key is refused with no answer.
TEST_F(NetworkDeviceOnline, ipSettingsAreWrittenOnceOrNotAtAll)
{
    connectDevice(41312);
    const QString gateway = storedAddress(5);
    EXPECT_EQ(replyTo({{"command", "set_ip_setting"}, {"dhcpMode", "0"}, {"ip", "192.168.0.128"},
                  {"netmask", "255.255.255.0"}, {"gateway", ""}}),
        (TextMap{{"command", "set_ip_setting_reply"}, {"dhcpMode", "0"}, {"ip", "192.168.0.128"},
            {"netmask", "255.255.255.0"}, {"gateway", ""}, {"<id>", processId},
            {"<result>", "ok"}}));
    EXPECT_EQ(replyTo({{"command", "get_network_device_info"}}).value("ip"), "192.168.0.128");
    const QList<devsim::LogEntry> writes = deviceRequests(parameterWrite, 0);
    ASSERT_EQ(writes.size(), 1);
    EXPECT_EQ(writes.first().blocks.size(), 9);
    EXPECT_EQ(storedAddress(1), "192.168.0.128");
    EXPECT_EQ(storedAddress(4), "255.255.255.0");
    EXPECT_EQ(storedAddress(5), gateway);

    const TextMap good{{"command", "set_ip_setting"}, {"dhcpMode", "0"}, {"ip", "10.0.0.2"},
        {"netmask", "255.0.0.0"}, {"gateway", "10.0.0.1"}};
    for (const QString &ip : {QStringLiteral("10.0.0"), QStringLiteral("1.2.3.256")}) {
        SCOPED_TRACE(ip.toStdString());
        TextMap value = good;
        value.insert("ip", ip);
        EXPECT_EQ(replyTo(value).value("<result>"), "ng");
    }
    TextMap modeTwo = good;
    modeTwo.insert("dhcpMode", "2");
    TextMap modeX = good;
    modeX.insert("dhcpMode", "x");
    TextMap noGateway = good;
    noGateway.remove("gateway");
    const TextMap failed{{"command", "set_ip_setting_reply"}, {"dhcpMode", "0"}, {"ip", "10.0.0.2"},
        {"netmask", "255.0.0.0"}, {"gateway", "10.0.0.1"}, {"<id>", processId}, {"<result>", "ng"}};
    EXPECT_EQ(repliesTo({modeTwo, modeX, noGateway}), QList<TextMap>(2, failed));
    EXPECT_EQ(deviceRequests(parameterWrite, 0).size(), 1);
    EXPECT_EQ(storedAddress(1), "192.168.0.128");
    closeAndWait();
    EXPECT_EQ(errorLinesStartingWith(kErrorLine).size(), 3) << stderrText();
}

// The editor's keys change nothing of the request; an identify that the
// page starts is answered to the editor as well.
TEST_F(NetworkDeviceOnline, identifyIsAnsweredWhoeverAskedForIt)
{
    connectDevice(41313);
    sim.state().identifyTimeScale = 0.01;
    EXPECT_EQ(replyTo({{"command", "set_identify"}, {"identify", "0"}, {"sec", "60"}}),
        (TextMap{{"command", "set_identify_reply"}, {"<id>", processId}, {"<result>", "ok"}}));
    const QList<devsim::LogEntry> identifies = deviceRequests(settingsCategory, 1);
    ASSERT_EQ(identifies.size(), 1);
    EXPECT_EQ(identifies.first().blocks.value(0), (QStringList{"u16:1", "u16:5"}));

    openPage();
    ASSERT_FALSE(HasFatalFailure());
    const int before = int(nativeReplies().size());
    ASSERT_TRUE(page.sendFrame(QStringLiteral(R"(<cmd cmd="identify"/>)")));
    ASSERT_TRUE(waitForNativeReplies(before + 1)) << stderrText();
    EXPECT_EQ(nativeReplies().last().value("command"), "set_identify_reply");
    EXPECT_EQ(deviceRequests(settingsCategory, 1).size(), 2);
    closeAndWait();
}

// Without the network information there is no device: each request is
// answered as failed at once, and nothing goes out.
TEST_F(NetworkDeviceOnline, eachRequestFailsWithoutADevice)
{
    startProcess(41314);
    const QList<editorsim::TextMap> replies
        = repliesTo({{{"command", "get_network_device_info"}}, {{"command", "set_identify"}},
            {{"command", "set_ip_setting"}, {"dhcpMode", "1"}, {"ip", ""}, {"netmask", ""},
                {"gateway", ""}}});
    const QStringList commands{
        "get_network_device_info_reply", "set_identify_reply", "set_ip_setting_reply"};
    ASSERT_EQ(replies.size(), commands.size());
    for (int i = 0; i < replies.size(); ++i) {
        EXPECT_EQ(replies[i].value("command"), commands[i]);
        EXPECT_EQ(replies[i].value("<result>"), "ng");
    }
    closeAndWait();
    EXPECT_EQ(errorLinesStartingWith(kErrorLine).size(), 3) << stderrText();
    EXPECT_EQ(sim.linkCount(), 0);
    for (const devsim::LogEntry &entry : sim.log().entries())
        EXPECT_NE(entry.kind, devsim::LogEntry::MessageIn);
}

} // namespace
