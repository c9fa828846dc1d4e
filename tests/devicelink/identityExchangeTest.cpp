/*
 * Drives identify, identity-text, clock, daylight-saving and network-setting requests through the
 * worker to the device simulator, using the `SimulatorTest` helpers. Most tests run a table of
 * cases. Each case runs a request and checks the report, and checks what the simulator logged
 * receiving under category `kSettings`: the command number, the address code and the parameter
 * blocks. The shown cases pair writes with address code 0x8000 and reads with 0x8010. Faults are
 * injected into the simulator to test how bad replies are handled. `FixedPcTime` pins the PC clock
 * that the clock setting reads.
 */
#include "exchanges/deviceClock.h"
#include "program/controlCommands.h"
#include "simulatorTestSupport.h"
#include "testWaits.h"

#include <QTest>

namespace {

constexpr quint16 kSettings = 0xF0;
// The wait is scaled by `scaledMs`, so a slower run gets more time before any wait gives up.
const int kWaitMs = scaledMs(10000);

// Formats hex in the same form the simulator log uses for a raw byte parameter. For example,
// "0A0B" becomes "bytes[2]:0A0B".
QString bytesOnWire(const char *hex)
{
    const QByteArray bytes = QByteArray::fromHex(hex);
    return QStringLiteral("bytes[%1]:%2")
        .arg(bytes.size())
        .arg(QString::fromLatin1(bytes.toHex().toUpper()));
}

// The PC's clock fixed for as long as it lives.
class FixedPcTime
{
public:
    // `setSource` returns the source it replaces. That source is kept so the destructor can
    // restore it, which lets each loop iteration pin its own time and leave no override behind.
    explicit FixedPcTime(const deviceClock::pcTime &time)
        : m_previous(deviceClock::setSource([time] { return time; }))
    { }
    ~FixedPcTime() { deviceClock::setSource(m_previous); }

private:
    deviceClock::pcTimeSource m_previous;
};

// Builds a week-based rule: day flag false, from week and day in March at 02:00 to week 5, day 7
// of October at 03:00. The offset minutes are split into hours and minutes, so 90 gives an hour of
// 1 and a minute of 30.
QVariantMap weekRule(quint16 startWeek, quint16 startDay, quint16 offsetMinutes)
{
    return {{"dst_enable", true}, {"dst_day_flag", false}, {"dst_start_week_month", 3},
        {"dst_start_week_week", startWeek}, {"dst_start_week_day", startDay}, {"dst_start_hour", 2},
        {"dst_start_min", 0}, {"dst_end_week_month", 10}, {"dst_end_week_week", 5},
        {"dst_end_week_day", 7}, {"dst_end_hour", 3}, {"dst_end_min", 0},
        {"dst_offset_hour", offsetMinutes / 60}, {"dst_offset_min", offsetMinutes % 60}};
}

// Builds a day-based rule: 25 March 02:00 to 28 October 03:00, shifted by one hour. `dst_enable`
// is false in this map.
QVariantMap dayRule()
{
    return {{"dst_enable", false}, {"dst_day_flag", true}, {"dst_start_day_month", 3},
        {"dst_start_day_day", 25}, {"dst_start_hour", 2}, {"dst_start_min", 0},
        {"dst_end_day_month", 10}, {"dst_end_day_day", 28}, {"dst_end_hour", 3}, {"dst_end_min", 0},
        {"dst_offset_hour", 1}, {"dst_offset_min", 0}};
}

// Takes a copy of the map, overwrites or adds each key in `changes`, and can drop one key. The
// tests use it both to break valid rules and to build expected reports.
QVariantMap changed(QVariantMap map, const QVariantMap &changes, const char *removed = nullptr)
{
    for (auto it = changes.begin(); it != changes.end(); ++it)
        map.insert(it.key(), it.value());
    if (removed)
        map.remove(removed);
    return map;
}

class IdentityExchangeTest : public SimulatorTest
{
protected:
    // Gives a fault with only its kind set. Callers fill in index, value, code, count or nth as
    // each case needs.
    devsim::Fault fault(devsim::Fault::Kind kind)
    {
        devsim::Fault made;
        made.kind = kind;
        return made;
    }

    // Builds a parameter write to the device's parameter `prmNo` at element 1 and the given index,
    // asking for an acknowledgement. The type and value numbers are passed through unchanged.
    QVariantMap prmWrite(quint16 prmNo, quint32 index, int type, quint32 value)
    {
        devsim::ParamAddress address = parameter(0, 1, prmNo);
        address.elm = 1;
        address.index = index;
        QVariantMap map = addressMap(address);
        map.insert("type", type);
        map.insert("val", value);
        map.insert("flags", prmFlags::acknowledged);
        return map;
    }
};

} // namespace

TEST_F(IdentityExchangeTest, IdentifySwitchesOnTheWireWithTheDevicesAnswers)
{
    connectWorker(fastTiming(5000));
    struct Case
    {
        const char *what;
        const char *name;
        requestType type;
        QVariantMap map;
        quint16 command;
        int addressCode;
        QStringList block;
        QVariantMap reported;
        // The invalid `QVariant` case is also used when no notification is expected. The final
        // `expectNoReportBefore` then catches any unexpected one.
        QVariant notified; // invalid: the device's indication did not change
    };
    const Case cases[] = {
        {"device on for 30 s", "cmd_SetIdentify", requestType::setIdentify,
            {{"identify", true}, {"sec", 30}}, 1, 0x8000, {"u16:1", "u16:30"},
            {{"identify", true}, {"sec", 30}}, true},
        {"device read", "cmd_GetIdentify", requestType::getIdentify, {}, 1, 0x8010, {},
            {{"identify", true}}, {}},
        {"device off without a time", "cmd_SetIdentify", requestType::setIdentify,
            {{"identify", false}}, 1, 0x8000, {"u16:0"}, {{"identify", false}, {"sec", 0}}, false},
        {"panel 3 on for 5 s", "cmd_SetPnlIdentify", requestType::setPnlIdentify,
            {{"pnlNo", 3}, {"identify", true}, {"sec", 5}}, 6, 0x8000, {"u16:3", "u16:1", "u16:5"},
            {{"pnlNo", 3}, {"identify", true}, {"sec", 5}}, {}},
        {"panel 3 read", "cmd_GetPnlIdentify", requestType::getPnlIdentify, {{"pnlNo", 3}}, 6,
            0x8010, {"u16:3"}, {{"pnlNo", 3}, {"identify", true}}, {}},
        {"panel 4 on without a time", "cmd_SetPnlIdentify", requestType::setPnlIdentify,
            {{"pnlNo", 4}, {"identify", true}}, 6, 0x8000, {"u16:4", "u16:1"},
            {{"pnlNo", 4}, {"identify", true}, {"sec", 0}}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The log count is taken before each run, so the wait can look for exactly one more
        // message for this case's command.
        const int before = int(received(kSettings, c.command).size());
        const QVariantMap report = run(c.name, c.type, c.map);
        expectSuccess(report);
        // A switch without "sec" is reported with a "sec" of 0, as the off and panel-4 cases
        // expect. The panel-4 block still carries only two parameters.
        EXPECT_EQ(withoutOutcome(report), changed(c.map, c.reported));
        ASSERT_TRUE(waitReceived(kSettings, c.command, before + 1));
        const devsim::LogEntry sent = received(kSettings, c.command).last();
        EXPECT_EQ(sent.addressCode, c.addressCode);
        EXPECT_EQ(sent.blocks, QList<QStringList>{c.block});
        if (c.notified.isValid()) {
            EXPECT_EQ(nextReport("ntf_Identify"), (QVariantMap{{"identify", c.notified}}));
        }
    }
    expectNoReportBefore("cmd_Marker");
}

TEST_F(IdentityExchangeTest, ARequestThatCannotBeBuiltFailsAtOnceAndSendsNothing)
{
    connectWorker(fastTiming(5000));
    struct Case
    {
        const char *what;
        const char *name;
        requestType type;
        QVariantMap map;
    };
    const Case cases[] = {
        {"no identify", "cmd_SetIdentify", requestType::setIdentify, {{"sec", 30}}},
        {"a time that is no number", "cmd_SetIdentify", requestType::setIdentify,
            {{"identify", true}, {"sec", "soon"}}},
        {"panel switch without a panel", "cmd_SetPnlIdentify", requestType::setPnlIdentify,
            {{"identify", true}}},
        {"panel switch without identify", "cmd_SetPnlIdentify", requestType::setPnlIdentify,
            {{"pnlNo", 1}}},
        {"panel read without a panel", "cmd_GetPnlIdentify", requestType::getPnlIdentify, {}},
        {"rule without enable", "cmd_DstInfo", requestType::setDstInfo,
            changed(weekRule(5, 7, 60), {}, "dst_enable")},
        {"rule without its kind", "cmd_DstInfo", requestType::setDstInfo,
            changed(weekRule(5, 7, 60), {}, "dst_day_flag")},
        {"Sunday as 0", "cmd_DstInfo", requestType::setDstInfo, weekRule(5, 0, 60)},
        {"day of the week 8", "cmd_DstInfo", requestType::setDstInfo, weekRule(5, 8, 60)},
        {"week 6", "cmd_DstInfo", requestType::setDstInfo, weekRule(6, 7, 60)},
        {"end day of the week 0", "cmd_DstInfo", requestType::setDstInfo,
            changed(weekRule(5, 7, 60), {{"dst_end_week_day", 0}})},
        {"day rule without its end day", "cmd_DstInfo", requestType::setDstInfo,
            changed(dayRule(), {}, "dst_end_day_day")},
        {"week rule given day keys only", "cmd_DstInfo", requestType::setDstInfo,
            changed(dayRule(), {{"dst_day_flag", false}})},
        {"no offset minutes", "cmd_DstInfo", requestType::setDstInfo,
            changed(dayRule(), {}, "dst_offset_min")},
        {"no end hour", "cmd_DstInfo", requestType::setDstInfo,
            changed(dayRule(), {}, "dst_end_hour")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QVariantMap report = run(c.name, c.type, c.map);
        // A request that cannot be built fails with device error code 0, and the report returns
        // the request unchanged.
        expectFailure(report, 0);
        EXPECT_EQ(withoutOutcome(report), c.map);
    }
    // Commands 1, 4 and 6 carry the identify, rule and panel identify writes in the cases above.
    // Nothing may have reached the device for any of them.
    for (quint16 command : {1, 4, 6})
        EXPECT_TRUE(received(kSettings, command).isEmpty()) << command;
}

TEST_F(IdentityExchangeTest, ReplyValuesThatCannotBeTakenFailWithTheRequestUnchanged)
{
    connectWorker(fastTiming(5000));
    using devsim::Fault;
    struct Case
    {
        const char *what;
        const char *name;
        requestType type;
        QVariantMap map;
        quint16 command;
        Fault fault;
        quint32 devErrCode;
    };
    // The fault makes the reply carry the value 2 at parameter index 1, a value that is neither on
    // nor off. The panel variant puts it at index 2.
    Fault identifyTwo = fault(Fault::ModeValue);
    identifyTwo.index = 1;
    identifyTwo.value = 2;
    Fault panelTwo = identifyTwo;
    panelTwo.index = 2;
    Fault negative = fault(Fault::NegativeResult);
    // A negative result code from the device is expected back unchanged as the report's
    // `devErrCode`.
    negative.code = 0x80000123;
    Fault fourOfFive = fault(Fault::FewParams);
    // `FewParams` cuts the reply to `count` parameters. A count of 1 leaves only the result, and
    // both cases expect `tooFewParams`.
    fourOfFive.count = 4;
    Fault resultOnly = fault(Fault::FewParams);
    resultOnly.count = 1;
    const Case cases[] = {
        {"identify 2 answering a switch", "cmd_SetIdentify", requestType::setIdentify,
            {{"identify", false}, {"sec", 30}}, 1, identifyTwo, 0},
        {"identify 2 answering a read", "cmd_GetIdentify", requestType::getIdentify, {}, 1,
            identifyTwo, 0},
        {"panel identify 2", "cmd_GetPnlIdentify", requestType::getPnlIdentify, {{"pnlNo", 1}}, 6,
            panelTwo, 0},
        {"device refuses the identity", "cmd_ExistCheck", requestType::existCheck,
            {{"comMngSeq_Key", "{k}"}}, 2, negative, 0x80000123},
        {"rule reply one short", "cmd_DstInfo", requestType::setDstInfo, dayRule(), 4, fourOfFive,
            code(devErrCode::tooFewParams)},
        {"network reply of its result only", "cmd_NetSettingInfo", requestType::getNetSettingInfo,
            {}, 7, resultOnly, code(devErrCode::tooFewParams)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Faults are cleared on each pass, so only the current case's fault is active for its
        // command.
        simulator.faults().clearAll();
        simulator.faults().set(kSettings, c.command, c.fault);
        const QVariantMap report = run(c.name, c.type, c.map);
        expectFailure(report, c.devErrCode);
        EXPECT_EQ(withoutOutcome(report), c.map);
    }
    expectNoReportBefore("cmd_Marker");
}

TEST_F(IdentityExchangeTest, TheClockIsSetToThePcsStandardTime)
{
    connectWorker(fastTiming(5000));
    struct Case
    {
        const char *what;
        deviceClock::pcTime now;
        const char *block;
        int hour;
    };
    // The expected report hour follows the daylight flag. At 14:30:05, daylight time gives 13 and
    // standard time gives 14. At 00:30 on 1 January in daylight time it gives 23, which the case
    // name places before the new year. The half-hour-bias case at 10:00 gives 9.
    const Case cases[] = {
        {"Sunday afternoon, daylight time", {QDate(2015, 3, 29), QTime(14, 30, 5), true, -60},
            "07DF031D000D1E05", 13},
        {"the same moment in standard time", {QDate(2015, 3, 29), QTime(14, 30, 5), false, -60},
            "07DF031D000E1E05", 14},
        {"back across the new year", {QDate(2016, 1, 1), QTime(0, 30, 0), true, -60},
            "07DF0C1F04171E00", 23},
        {"a half-hour bias", {QDate(2020, 2, 29), QTime(10, 0, 0), true, -30}, "07E4021D06091E00",
            9},
    };
    int sent = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const FixedPcTime fixed(c.now);
        const QVariantMap report
            = run("cmd_ClockCycle", requestType::setClockCycle, {{"comMngSeq_Key", "{clock}"}});
        // Each case must add exactly one clock message to the log. The last logged message is then
        // this case's message.
        ASSERT_TRUE(waitReceived(kSettings, 5, ++sent));
        EXPECT_EQ(received(kSettings, 5).last().addressCode, 0x8000);
        EXPECT_EQ(received(kSettings, 5).last().blocks,
            QList<QStringList>{QStringList{bytesOnWire(c.block)}});
        // The device answers with the clock it now keeps.
        expectSuccess(report);
        EXPECT_EQ(report.value("hour"), c.hour);
        EXPECT_EQ(report.value("comMngSeq_Key"), "{clock}");
    }
}

TEST_F(IdentityExchangeTest, TheDeviceClockIsReadFromAtLeastEightBytes)
{
    connectWorker(fastTiming(5000));
    struct Case
    {
        const char *what;
        const char *block;
        QVariantMap reported; // empty: a failure with devErrCode 0
    };
    const QVariantMap lastSecond{
        {"year", 2015}, {"month", 12}, {"day", 31}, {"hour", 23}, {"minute", 59}, {"sec", 59}};
    // The reply is read from its first eight bytes. Extra bytes are ignored, and seven bytes fail.
    const Case cases[] = {
        {"the last second of 2015", "07DF0C1F04173B3B", lastSecond},
        {"a longer block read from its start", "07DF0C1F04173B3B0102", lastSecond},
        {"seven bytes", "07DF0C1F04173B", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        simulator.state().clock = QByteArray::fromHex(c.block);
        const QVariantMap report = run("cmd_ClockRead", requestType::getClockCycle);
        if (c.reported.isEmpty()) {
            // A short clock block fails with code 0 and adds no keys to the report.
            expectFailure(report, 0);
            EXPECT_TRUE(withoutOutcome(report).isEmpty());
            continue;
        }
        expectSuccess(report);
        EXPECT_EQ(withoutOutcome(report), c.reported);
    }
    // The clock read is sent as address code 0x8010 with an empty block.
    EXPECT_EQ(received(kSettings, 5).last().addressCode, 0x8010);
    EXPECT_EQ(received(kSettings, 5).last().blocks, QList<QStringList>{QStringList()});
}

TEST_F(IdentityExchangeTest, DaylightSavingRulesWrittenAndReadBack)
{
    connectWorker(fastTiming(5000));
    struct Case
    {
        const char *what;
        QVariantMap map;
        QStringList block;
        QVariantMap reported; // the request's keys that come back changed
        QStringList absent;
    };
    const QStringList dayKeys{
        "dst_start_day_month", "dst_start_day_day", "dst_end_day_month", "dst_end_day_day"};
    const QStringList weekKeys{"dst_start_week_month", "dst_start_week_week", "dst_start_week_day",
        "dst_end_week_month", "dst_end_week_week", "dst_end_week_day"};
    // The expected blocks are a u8 flag, which is 1 for the week rule and 0 for the day rule, then
    // two raw byte start and end blocks, then the offset in minutes as s16.
    const Case cases[] = {
        {"last week, Sunday", weekRule(5, 7, 60),
            {"u8:1", bytesOnWire("0003FFFF00FF000000020000"),
                bytesOnWire("000AFFFF00FF000000030000"), "s16:60"},
            // Read back, Sunday is 0, which a write would refuse.
            {{"dst_start_week_day", 0}, {"dst_end_week_day", 0}}, dayKeys},
        {"first week, Monday, shifted by 1 h 30", weekRule(0, 1, 90),
            {"u8:1", bytesOnWire("0003FFFF0001000100020000"),
                bytesOnWire("000AFFFF00FF000000030000"), "s16:90"},
            {{"dst_end_week_day", 0}}, dayKeys},
        {"day rule from 25 March 02:00", dayRule(),
            {"u8:0", bytesOnWire("00030019FFFFFFFF00020000"),
                bytesOnWire("000A001CFFFFFFFF00030000"), "s16:60"},
            {}, weekKeys},
    };
    int sent = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QVariantMap report = run("cmd_DstInfo", requestType::setDstInfo, c.map);
        ASSERT_TRUE(waitReceived(kSettings, 4, ++sent));
        EXPECT_EQ(received(kSettings, 4).last().addressCode, 0x8000);
        EXPECT_EQ(received(kSettings, 4).last().blocks, QList<QStringList>{c.block});
        expectSuccess(report);
        // The write's report is the request with only the listed keys changed. It must not contain
        // the keys of the other rule kind.
        EXPECT_EQ(withoutOutcome(report), changed(c.map, c.reported));
        for (const QString &key : c.absent)
            EXPECT_FALSE(report.contains(key)) << key.toStdString();

        // The device keeps the rule: a read gives the same keys.
        const QVariantMap read = run("cmd_DstRead", requestType::getDstInfo);
        expectSuccess(read);
        // The read of the stored rule must report exactly the keys and values of the write's
        // report.
        EXPECT_EQ(withoutOutcome(read), withoutOutcome(report));
    }
    // A rule block short of its 12 bytes.
    simulator.state().dstEnd.chop(1);
    const QVariantMap report = run("cmd_DstRead", requestType::getDstInfo);
    expectFailure(report, 0);
    EXPECT_TRUE(withoutOutcome(report).isEmpty());
}

TEST_F(IdentityExchangeTest, TheIdentityTextsOfTheDevice)
{
    connectWorker(fastTiming(5000));
    struct Case
    {
        const char *what;
        QList<QByteArray> texts;
        QVariantMap reported;
        QStringList absent;
    };
    const Case cases[] = {
        {"hexadecimal address", {"IP=C0.A8.00.0A"}, {{"devIpAddr", "192.168.0.10"}}, {}},
        {"decimal address read as hexadecimal", {"IP=192.168.0.10"},
            {{"devIpAddr", "402.360.0.16"}}, {}},
        {"three parts", {"IP=10.0.1"}, {{"devIpAddr", "10.0.1"}}, {}},
        {"a part that is not hexadecimal", {"IP=C0.A8.0G.0A"}, {{"devIpAddr", "C0.A8.0G.0A"}}, {}},
        {"MAC of six parts", {"MAC=02:11:22:33:44:55"}, {{"devMacAddr", "021122334455"}}, {}},
        {"MAC of one part", {"MAC=02-11-22-33-44-55"}, {{"devMacAddr", "02-11-22-33-44-55"}}, {}},
        {"card names", {"CNAME1=NETCARD"}, {{"devCardName", "NETCARD"}}, {}},
        {"any card key", {"CNAMEX=NETCARD"}, {{"devCardName", "NETCARD"}}, {}},
        {"empty model", {"DNAME="}, {{"devModel", ""}}, {}},
        {"IP mode DHCP", {"IPMODE=DHCP"}, {{"devIpMode", 0}}, {"devDhcpMode"}},
        {"IP mode fixed", {"IPMODE=FIXED"}, {{"devIpMode", 1}}, {}},
        {"another IP mode", {"IPMODE=AUTO"}, {}, {"devIpMode"}},
        {"the rest of the table",
            {"DLABEL=Hall", "DEVID=0A", "SERNO=123", "PVER=V2.01", "QVER=V1.00", "DIPSW=20",
                "ROTSW=3"},
            {{"devLabel", "Hall"}, {"devUnitID", "0A"}, {"devSerialNo", "123"},
                {"devFirmVersion", "V2.01"}, {"devSyncVersion", "V1.00"}, {"devDipSwitch", "20"},
                {"devRotSwitch", "3"}},
            {}},
        {"unknown keys and the network's", {"COLOR=red", "UIP=C0.A8.00.0A", "=x", "plain"}, {},
            {"devUserIpAddr"}},
        {"a later text of a key wins", {"DLABEL=Old", "DLABEL=New"}, {{"devLabel", "New"}}, {}},
        {"only the first value counts", {"DLABEL=a=b"}, {{"devLabel", "a"}}, {}},
        {"a text ends at its zero byte", {QByteArray("DLABEL=Hall\0DNAME=X", 19)},
            {{"devLabel", "Hall"}}, {"devModel"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        simulator.state().identityTexts = c.texts;
        const QVariantMap report
            = run("cmd_ExistCheck", requestType::existCheck, {{"comMngSeq_Key", "{who}"}});
        expectSuccess(report);
        QVariantMap expected = c.reported;
        expected.insert("comMngSeq_Key", "{who}");
        EXPECT_EQ(withoutOutcome(report), expected);
        for (const QString &key : c.absent)
            EXPECT_FALSE(report.contains(key)) << key.toStdString();
    }
    // The identity check is a read, sent as address code 0x8010 with an empty block.
    EXPECT_EQ(received(kSettings, 2).last().addressCode, 0x8010);
    EXPECT_EQ(received(kSettings, 2).last().blocks, QList<QStringList>{QStringList()});

    // The program's command replaces a text of the table by its key.
    devsim::ControlCommands commands(simulator);
    simulator.state().identityTexts = {"DLABEL=Old", "DNAME=QAD2470"};
    // `identity-text KEY=VALUE` replaces that key's text, or adds it when missing. Text without
    // '=' returns an error.
    EXPECT_EQ(commands.execute("identity-text DLABEL=Stage 2"), "ok");
    EXPECT_EQ(commands.execute("identity-text SERNO=7"), "ok");
    EXPECT_TRUE(commands.execute("identity-text nothing").startsWith("error"));
    // This run has no `comMngSeq_Key`, so the report holds only the identity keys.
    const QVariantMap report = run("cmd_ExistCheck", requestType::existCheck);
    EXPECT_EQ(withoutOutcome(report),
        (QVariantMap{{"devLabel", "Stage 2"}, {"devModel", "QAD2470"}, {"devSerialNo", "7"}}));
}

TEST_F(IdentityExchangeTest, NetworkSettingsWrittenAsParametersShowInTheNextRead)
{
    connectWorker(fastTiming(5000));
    const QVariantMap before = run("cmd_NetSettingInfo", requestType::getNetSettingInfo);
    expectSuccess(before);
    EXPECT_EQ(withoutOutcome(before),
        (QVariantMap{{"devDhcpMode", 0}, {"devUserIpAddr", "192.168.0.10"},
            {"devSubnetMask", "255.255.255.0"}, {"devGateway", "192.168.0.1"}}));

    // One write to parameter 3 is followed by, for each of the four address bytes, one write to
    // parameter 1 and one to parameter 5 at that index. The second read must show the new address
    // and gateway.
    QList<QVariantMap> writes{prmWrite(3, 0, 6, 0)};
    const quint8 address[] = {10, 0, 0, 200};
    const quint8 gateway[] = {10, 0, 0, 1};
    for (quint32 i = 0; i < 4; ++i) {
        writes << prmWrite(1, i, 4, address[i]);
        writes << prmWrite(5, i, 4, gateway[i]);
    }
    for (const QVariantMap &write : writes) {
        queue("cmd_Prm", requestType::setPrm, write);
        // Each write waits for its own report before the next one goes.
        expectSuccess(nextReport("cmd_Prm"));
    }
    const QVariantMap after = run("cmd_NetSettingInfo", requestType::getNetSettingInfo);
    expectSuccess(after);
    // The subnet mask was never written, so it keeps its earlier value.
    EXPECT_EQ(withoutOutcome(after),
        (QVariantMap{{"devDhcpMode", 1}, {"devUserIpAddr", "10.0.0.200"},
            {"devSubnetMask", "255.255.255.0"}, {"devGateway", "10.0.0.1"}}));
    EXPECT_EQ(received(kSettings, 7).last().addressCode, 0x8010);
}

TEST_F(IdentityExchangeTest, IdentifyNotifications)
{
    connectWorker(fastTiming(5000));
    struct Case
    {
        const char *what;
        devsim::ParamList params;
        QVariant identify; // invalid: nothing reported
    };
    // A notification reports on for 1 and off for 0, and ignores any parameters after the first. A
    // value of 2 or an empty notification reports nothing.
    const Case cases[] = {
        {"on", {devsim::Param::u16(1)}, true},
        {"off", {devsim::Param::u16(0)}, false},
        {"on, with more after it", {devsim::Param::u16(1), devsim::Param::u16(9)}, true},
        {"a value beyond on", {devsim::Param::u16(2)}, {}},
        {"no parameter", {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(simulator.sendNotification(kSettings, 1, c.params));
        if (!c.identify.isValid()) {
            expectNoReportBefore("cmd_Marker");
            continue;
        }
        EXPECT_EQ(nextReport("ntf_Identify"), (QVariantMap{{"identify", c.identify}}));
    }
}

TEST_F(IdentityExchangeTest, AnIndicationSwitchedOnForATimeGoesOffByItself)
{
    connectWorker(fastTiming(5000));
    devsim::ControlCommands commands(simulator);
    // At 50 ms per second, a two-second indication goes off after about 100 ms. A scale of 0 is
    // refused.
    ASSERT_EQ(commands.execute("identify-scale 0.05"), "ok"); // a second is 50 ms
    EXPECT_TRUE(commands.execute("identify-scale 0").startsWith("error"));

    expectSuccess(
        run("cmd_SetIdentify", requestType::setIdentify, {{"identify", true}, {"sec", 2}}));
    EXPECT_EQ(nextReport("ntf_Identify"), (QVariantMap{{"identify", true}}));
    // The device indication reports on and then, once its time runs out, off. A later read agrees.
    EXPECT_EQ(nextReport("ntf_Identify"), (QVariantMap{{"identify", false}}));
    EXPECT_EQ(run("cmd_GetIdentify", requestType::getIdentify).value("identify"), false);

    expectSuccess(
        run("cmd_SetPnlIdentify", requestType::setPnlIdentify, {{"pnlNo", 2}, {"identify", true}}));
    EXPECT_EQ(
        run("cmd_GetPnlIdentify", requestType::getPnlIdentify, {{"pnlNo", 2}}).value("identify"),
        true);
    expectSuccess(run("cmd_SetPnlIdentify", requestType::setPnlIdentify,
        {{"pnlNo", 2}, {"identify", true}, {"sec", 2}}));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !simulator.state().panelIdentify.value(2); }, kWaitMs));
    EXPECT_EQ(
        run("cmd_GetPnlIdentify", requestType::getPnlIdentify, {{"pnlNo", 2}}).value("identify"),
        false);
    expectNoReportBefore("cmd_Marker");
}

// The keep-alive reads the clock with the same command as the clock setting:
// its replies, coming while the setting waits for its own, are not that one.
TEST_F(IdentityExchangeTest, AKeepAlivesClockReplyIsNotTakenForTheSettingsReply)
{
    // Only the first clock message is withheld, and that is the setting. The keep-alive clock
    // reads after it are still answered.
    connectWorker(fastTiming(50, 40));
    devsim::Fault withheld = fault(devsim::Fault::Withhold);
    withheld.nth = 1; // the clock setting; the keep-alives after it are answered
    simulator.faults().set(kSettings, 5, withheld);
    queue("cmd_Connect", requestType::connect);
    queue("cmd_ClockCycle", requestType::setClockCycle);
    expectSuccess(nextReport("cmd_Connect"));
    // This counts the simulator's outgoing clock replies, which are the keep-alive answers,
    // because the setting's reply is withheld.
    const auto keepAlivesAnswered = [this] {
        int answered = 0;
        for (const devsim::LogEntry &entry : simulator.log().entries()) {
            if (entry.kind == devsim::LogEntry::MessageOut && entry.is(kSettings, 5))
                ++answered;
        }
        return answered;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return keepAlivesAnswered() >= 3; }, kWaitMs));
    // After three or more answered keep-alives, no new report has arrived. The setting must not
    // have taken any keep-alive reply as its own.
    EXPECT_EQ(notify.count(), m_taken); // the setting still waits
    const QVariantMap report = nextReport("cmd_ClockCycle");
    // The setting ends only when its own reply watch runs out. It must carry no clock values.
    expectFailure(report, code(devErrCode::replyTimeout));
    EXPECT_FALSE(report.contains("year"));
    // The first clock message logged is the setting, and its block carries a single parameter.
    EXPECT_EQ(received(kSettings, 5).first().blocks.value(0).size(), 1);
}
