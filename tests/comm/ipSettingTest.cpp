/*
 * Runs the IP setting and the network device information requests through the hub against the
 * simulated device, and checks what reaches the device and what comes back. The first test
 * confirms that every octet and flag the IP setting writes exists both in the model and on the
 * device, with the expected types. The IP setting cases then vary the request and a write refusal,
 * and compare the messages logged by the simulator and the values it stores afterwards. The device
 * information cases vary the identity texts, a refusal and an abort during a delayed step.
 */
#include "operationFixture.h"

#include <optional>

namespace {

using namespace e2e;
using devsim::Fault;
using devsim::ParamAddress;

// The result codes in the signed form the reports carry.
const qint32 ok = signedCode(resultCode::ok);
const qint32 failed = signedCode(resultCode::failed);
const qint32 running = signedCode(resultCode::running);
const qint32 aborted = signedCode(resultCode::aborted);
// The network settings read; the IP setting must never send it.
constexpr quint16 settingsCategory = 0xF0;
constexpr quint16 netSettingsCommand = 7;

const QString ipSetting = QStringLiteral("cmd_IpSetting");
const QString netDeviceInfo = QStringLiteral("cmd_NetDeviceInfo");

// Where the device keeps its network settings: memory 0, component 1,
// element 1.
constexpr int networkElement = 1;
// The DHCP flag has a single index; the address, mask and gateway have one index per octet, 0 to
// 3.
constexpr int dhcpPrm = 3;
constexpr int addressPrm = 1;
constexpr int maskPrm = 4;
constexpr int gatewayPrm = 5;

// The device-side address of one octet or of the flag: the element's setting address with the
// index filled in.
ParamAddress networkOnDevice(int prmNo, int index)
{
    ParamAddress address = settingOnDevice(networkElement, prmNo);
    address.index = quint32(index);
    return address;
}

// The same address as a request map for the hub's "cmd_Prm".
QVariantMap networkInModel(int prmNo, int index)
{
    QVariantMap address = settingAddress(networkElement, prmNo);
    address.insert("index", index);
    return address;
}

// One parameter of the network element: how many indexes it has, its type in the model and its
// type code on the device.
struct ModelRow
{
    int prmNo;
    int indexes;
    int type;
    quint16 deviceTypeCode;
};

// Every address the IP setting writes is a parameter of the sample model, of
// the type the device keeps there; there is no fifth octet.
using NetworkElement = OperationFixture;

TEST_F(NetworkElement, holdsTheAddressesTheIpSettingWritesAsTheDeviceTypesThem)
{
    // For example, the address has indexes 0 to 3, is type 4 in the model and is stored with code
    // 0x0101 on the device.
    const ModelRow rows[] = {{dhcpPrm, 1, 6, 0x0104}, {addressPrm, 4, 4, 0x0101},
        {maskPrm, 4, 4, 0x0101}, {gatewayPrm, 4, 4, 0x0101}};
    for (const ModelRow &row : rows) {
        // The loop runs one index past the last, so that the missing fifth octet is checked on
        // both sides.
        for (int index = 0; index <= row.indexes; ++index) {
            SCOPED_TRACE(
                QStringLiteral("prmNo %1 index %2").arg(row.prmNo).arg(index).toStdString());
            QVariantMap read = networkInModel(row.prmNo, index);
            read.insert("flags", 511);
            // A successful get fills the request map with the parameter's details, including
            // "type".
            const bool found = hub->get("cmd_Prm", read);
            const devsim::StoredValue *onDevice
                = sim.state().parameters.find(networkOnDevice(row.prmNo, index));
            // One past the last index, the model must not find the parameter and the device must
            // hold no value for it.
            if (index == row.indexes) {
                EXPECT_FALSE(found);
                EXPECT_EQ(onDevice, nullptr);
                continue;
            }
            ASSERT_TRUE(found);
            EXPECT_EQ(read.value("type").toInt(), row.type);
            ASSERT_NE(onDevice, nullptr);
            EXPECT_EQ(onDevice->typeCode, row.deviceTypeCode);
        }
    }
}

// One IP setting request, the refusal to arm, and what the single write and the device's values
// must look like afterwards.
struct IpRow
{
    const char *label;
    QVariantMap request;
    int nthWriteRefused; // 0: the device takes every parameter
    int parameters; // written in the one write; 0: nothing sent
    qint32 result;
    QMap<int, QList<int>> stored; // by prmNo, the octets (the flag alone) afterwards
};

void PrintTo(const IpRow &row, std::ostream *out)
{
    *out << row.label;
}

// The values the device holds before any write. Failed and refused cases must leave exactly these.
const QMap<int, QList<int>> seeded{{dhcpPrm, {0}}, {addressPrm, {192, 168, 0, 10}},
    {maskPrm, {255, 255, 255, 0}}, {gatewayPrm, {192, 168, 0, 1}}};

// A copy of the seeded values with one parameter replaced; for example, seededWith(dhcpPrm, {1})
// expects only the flag to change.
QMap<int, QList<int>> seededWith(int prmNo, const QList<int> &values)
{
    QMap<int, QList<int>> stored = seeded;
    stored.insert(prmNo, values);
    return stored;
}

class IpSetting : public OperationFixture, public ::testing::WithParamInterface<IpRow>
{
protected:
    void SetUp() override
    {
        OperationFixture::SetUp();
        if (HasFatalFailure())
            return;
        // Starts each case with the DHCP flag stored as "0" (type 6), so that the automatic case
        // visibly changes it.
        ASSERT_TRUE(sim.state().parameters.setValueText(networkOnDevice(dhcpPrm, 0), 6, "0"));
    }

    // Reads back, as integers, each index of each parameter in seeded. The keys and the octet
    // counts come from seeded alone.
    QMap<int, QList<int>> storedOnDevice()
    {
        QMap<int, QList<int>> stored;
        for (int prmNo : seeded.keys()) {
            for (int index = 0; index < seeded.value(prmNo).size(); ++index)
                stored[prmNo].append(
                    sim.state().parameters.valueText(networkOnDevice(prmNo, index)).toInt());
        }
        return stored;
    }
};

// The write goes as one message awaiting no reply, and its sending is the
// success: the settings are never read back, as a device may take a new
// address only when it restarts.
TEST_P(IpSetting, writesTheSettingsInOneMessageAndSucceedsOnceSent)
{
    const IpRow &row = GetParam();
    // The refusal is armed only for a nonzero row. It applies to the write command (category 0x01,
    // command 0) with the row's nth.
    if (row.nthWriteRefused != 0) {
        Fault refusal;
        refusal.code = 0x80000001;
        refusal.nth = row.nthWriteRefused;
        sim.faults().set(0x01, 0, refusal);
    }
    const int first = logSize();

    const QVariantMap report = run(requestKind::set, ipSetting, row.request);
    ASSERT_TRUE(waitClosed());

    // Whatever the outcome, the single final report carries progress 0 and an empty message.
    EXPECT_EQ(finals(ipSetting), (QList<Report>{{row.result, 0, ""}}));
    EXPECT_EQ(report.value("dhcp"), row.request.value("dhcp"));
    EXPECT_FALSE(report.contains("comMngSeq_Key"));
    const QList<devsim::LogEntry> writes = received(0x01, 0, first);
    const QList<devsim::LogEntry> readBacks = received(settingsCategory, netSettingsCommand, first);
    EXPECT_TRUE(readBacks.isEmpty());
    // A request that fails validation sends nothing at all.
    if (row.parameters == 0) {
        EXPECT_TRUE(writes.isEmpty());
    } else {
        // The block count is one per parameter. The flag plus three addresses of four octets makes
        // 13; the flag plus one address makes 5.
        ASSERT_EQ(writes.size(), 1);
        EXPECT_EQ(writes.first().addressCode, 0);
        EXPECT_EQ(writes.first().blocks.size(), row.parameters);
    }
    EXPECT_EQ(storedOnDevice(), row.stored);
}

const QVariantMap fixedAddress{{"dhcp", "0"}, {"ip", "192.168.0.128"}, {"netmask", "255.255.0.0"},
    {"gateway", "10.0.0.254"}, {"pageId", 2}};
const QMap<int, QList<int>> fixedStored{{dhcpPrm, {0}}, {addressPrm, {192, 168, 0, 128}},
    {maskPrm, {255, 255, 0, 0}}, {gatewayPrm, {10, 0, 0, 254}}};

// The rejected requests cover an octet over 255, three octets, a hex form, a flag of 2 and a
// missing flag; each must fail and leave the seeded values.
INSTANTIATE_TEST_SUITE_P(Requests, IpSetting,
    ::testing::Values(
        IpRow{"automaticAlone", {{"dhcp", "1"}, {"ip", ""}, {"netmask", ""}, {"gateway", ""}}, 0, 1,
            ok, seededWith(dhcpPrm, {1})},
        IpRow{"fixedAddress", fixedAddress, 0, 13, ok, fixedStored},
        IpRow{"addressOnly", {{"dhcp", "0"}, {"ip", "10.1.2.3"}}, 0, 5, ok,
            seededWith(addressPrm, {10, 1, 2, 3})},
        IpRow{"octetAbove255", {{"dhcp", "0"}, {"ip", "300.1.1.1"}}, 0, 0, failed, seeded},
        IpRow{"threeOctets", {{"dhcp", "0"}, {"netmask", "255.255.0"}}, 0, 0, failed, seeded},
        IpRow{"notDecimal", {{"dhcp", "0"}, {"gateway", "0x0A.0.0.1"}}, 0, 0, failed, seeded},
        IpRow{"dhcpTwo", {{"dhcp", "2"}}, 0, 0, failed, seeded},
        IpRow{"noDhcp", {{"ip", "10.1.2.3"}}, 0, 0, failed, seeded},
        // The device refuses the second parameter: the first stays unwritten
        // too, and the write, sent, still counts as the success.
        IpRow{"refusedWrite", {{"dhcp", "1"}, {"ip", "10.1.2.3"}}, 2, 5, ok, seeded}),
    [](const ::testing::TestParamInfo<IpRow> &info) { return std::string(info.param.label); });

// One identity the device reports: its version text, DIP switch text, and the sync flag and IP
// mode expected from them.
struct DeviceInfoRow
{
    const char *label;
    std::optional<QByteArray> syncVersion; // none: the device does not tell
    QByteArray dipSwitch;
    bool syncFlag;
    int ipMode;
};

void PrintTo(const DeviceInfoRow &row, std::ostream *out)
{
    *out << row.label;
}

class NetDeviceInfo : public OperationFixture, public ::testing::WithParamInterface<DeviceInfoRow>
{
};

// The identity and the stored network settings in one map; the address is
// the one the device is set to use, not the one it answers on now.
TEST_P(NetDeviceInfo, reportsTheIdentityAndTheNetworkSettings)
{
    const DeviceInfoRow &row = GetParam();
    QList<QByteArray> &texts = sim.state().identityTexts;
    // Drops any existing version and switch texts, so that each row's texts are the only ones
    // present.
    texts.removeIf([](const QByteArray &text) {
        return text.startsWith("QVER=") || text.startsWith("DIPSW=");
    });
    // When the row has no version, no "QVER=" text is added; the report must then lack
    // "devSyncVersion" and carry a false sync flag.
    if (row.syncVersion)
        texts.append("QVER=" + *row.syncVersion);
    texts.append("DIPSW=" + row.dipSwitch);

    const QVariantMap report = run(requestKind::get, netDeviceInfo, {{"pageId", 9}});

    // Three reports follow each other: the identity step at 33, the settings step at 66, and
    // completion.
    EXPECT_EQ(reports(netDeviceInfo),
        (QList<Report>{{running, 33, "Get exist check info"}, {running, 66, "Get net setting info"},
            {ok, 100, "Complete"}}));
    EXPECT_EQ(report.value("pageId").toInt(), 9);
    EXPECT_EQ(report.value("devSyncFlag"), QVariant(row.syncFlag));
    EXPECT_EQ(report.contains("devSyncVersion"), row.syncVersion.has_value());
    if (row.syncVersion) {
        EXPECT_EQ(report.value("devSyncVersion").toString(), QString(*row.syncVersion));
    }
    EXPECT_EQ(report.value("devDipSwitch").toInt(), row.dipSwitch.toInt());
    EXPECT_EQ(report.value("devIpMode").toInt(), row.ipMode);
    // The seeded stored settings, not the address the link uses.
    EXPECT_EQ(report.value("devIpAddr").toString(), "192.168.0.10");
    EXPECT_EQ(report.value("devSubnetMask").toString(), "255.255.255.0");
    EXPECT_EQ(report.value("devGateway").toString(), "192.168.0.1");
    EXPECT_EQ(report.value("devDhcpMode").toInt(), 0);
    EXPECT_EQ(report.value("devModel").toString(), "QAD2470");
    EXPECT_EQ(report.value("devMacAddr").toString(), "020000247001");
    EXPECT_FALSE(report.contains("devUserIpAddr"));
}

// By these rows, V1.10 and W1.00 set the sync flag as V1.00 does, V2.01 and a missing version
// clear it, and switch "32" gives IP mode 1.
INSTANTIATE_TEST_SUITE_P(Devices, NetDeviceInfo,
    ::testing::Values(DeviceInfoRow{"sameVersion", QByteArray("V1.00"), "00", true, 0},
        DeviceInfoRow{"otherMajorVersion", QByteArray("V2.01"), "00", false, 0},
        DeviceInfoRow{"sameMajorVersion", QByteArray("V1.10"), "00", true, 0},
        DeviceInfoRow{"majorEndingAlike", QByteArray("W1.00"), "00", true, 0},
        DeviceInfoRow{"noVersion", std::nullopt, "00", false, 0},
        DeviceInfoRow{"fixedAddressSwitch", QByteArray("V1.00"), "32", true, 1}),
    [](const ::testing::TestParamInfo<DeviceInfoRow> &info) {
        return std::string(info.param.label);
    });

TEST_F(NetDeviceInfo, aFailedIdentityFailsWithTheRequestOnly)
{
    Fault refusal;
    refusal.code = 0x80000001;
    // Refuses the identity command (settings category, command 2). The failure follows the first
    // step, and the report holds no identity fields.
    sim.faults().set(settingsCategory, 2, refusal);
    const QVariantMap report = run(requestKind::get, netDeviceInfo, {{"pageId", 9}});
    EXPECT_EQ(reports(netDeviceInfo),
        (QList<Report>{{running, 33, "Get exist check info"}, {failed, 0, "Failed"}}));
    EXPECT_FALSE(report.contains("devModel"));
    EXPECT_FALSE(report.contains("devSyncFlag"));
}

// Which settings command to hold back, the report to abort after, and the single final report
// expected.
struct AbortRow
{
    const char *label;
    quint16 delayedCommand;
    Report abortedAfter;
    Report final;
};

void PrintTo(const AbortRow &row, std::ostream *out)
{
    *out << row.label;
}

class NetDeviceInfoAbort : public OperationFixture, public ::testing::WithParamInterface<AbortRow>
{
};

// Once the identity is in, an abort is too late.
TEST_P(NetDeviceInfoAbort, cutsTheIdentityWaitShortOnly)
{
    const AbortRow &row = GetParam();
    Fault delay;
    delay.kind = Fault::Delay;
    // Holding the row's command for 400 ms keeps its step waiting, so that the abort arrives
    // during that wait.
    delay.delayMs = 400;
    sim.faults().set(settingsCategory, row.delayedCommand, delay);

    ASSERT_TRUE(send(requestKind::get, netDeviceInfo, {{"pageId", 9}}));
    ASSERT_TRUE(waitForReport(netDeviceInfo, row.abortedAfter));
    ASSERT_TRUE(send(requestKind::set, "cmd_Abort", {}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !finals(netDeviceInfo).isEmpty(); }, waitMs));
    // Waiting for the link to close makes sure no second final report can still follow.
    ASSERT_TRUE(waitClosed());

    EXPECT_EQ(finals(netDeviceInfo), QList<Report>{row.final});
}

// An abort while the identity is awaited ends in "Aborted". The same abort while the settings are
// awaited still ends in "Complete".
INSTANTIATE_TEST_SUITE_P(Steps, NetDeviceInfoAbort,
    ::testing::Values(AbortRow{"waitingForIdentity", 2, {running, 33, "Get exist check info"},
                          {aborted, 0, "Aborted"}},
        AbortRow{"waitingForSettings", netSettingsCommand, {running, 66, "Get net setting info"},
            {ok, 100, "Complete"}}),
    [](const ::testing::TestParamInfo<AbortRow> &info) { return std::string(info.param.label); });

} // namespace
