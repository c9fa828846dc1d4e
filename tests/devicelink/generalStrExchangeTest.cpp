/*
 * Tests the exchanges that read and write keyed text values under category 0xF1, command 0: scene
 * number, edit flag, sync flag and GPI input voltage, along with reboot and the FLASH_WRITING
 * notification. GeneralStrExchangeTest runs requests through a worker against the simulator and
 * checks both the report and the bytes the simulator logged. CraftedGeneralReplyTest feeds
 * hand-made replies to seq_getGeneralStr, and calls seq_setGeneralStr and seq_reboot directly.
 * Requests that cannot be encoded must fail before anything is sent, and the reboot's late answer
 * must not be taken for another exchange's reply.
 */
#include "codec/param.h"
#include "device/notifications.h"
#include "exchanges/generalStrExchanges.h"
#include "simulatorTestSupport.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// The address codes the simulator logs for a read and for a write of a keyed value.
constexpr quint16 kRead = 0x8010;
constexpr quint16 kWrite = 0x8000;
constexpr int kWaitMs = 10000;

// Uses the simulator's own description of a bytes parameter, so it compares equal to the logged
// blocks.
QString onWire(const QByteArray &bytes)
{
    return devsim::Param::bytes(bytes).describe();
}

class GeneralStrExchangeTest : public SimulatorTest
{
};

} // namespace

TEST_F(GeneralStrExchangeTest, KeyedValuesWrittenAndReadOnTheWire)
{
    connectWorker(fastTiming(5000));
    // Seeds edit flag 1, so the read reports 1 before the clearing case sets it to 0.
    simulator.state().generalValues["EDIT_FLAG[1]"] = 1;
    struct Case
    {
        const char *what;
        const char *name;
        requestType type;
        QVariantMap map;
        QByteArray sent;
        quint16 addressCode;
        const char *resultKey;
        quint32 reported;
    };
    // A write sends "KEY[index]=" followed by the value as one raw byte, so 12 becomes 0x0C, 255
    // becomes 0xFF, and 61 is the byte '=' itself, giving "CURSCNNO[1]==". A read sends only
    // "KEY[index]". The cleared flag needs the explicit length 14 to keep its zero byte. Index 2
    // was never written, so it reads 0, while index 0 reads back the 12 written before it.
    const Case cases[] = {
        {"scene written", "cmd_GeneralCurScnNo", requestType::setGeneralCurScnNo,
            {{"ampExecNo", 0}, {"scnNo", 12}}, QByteArray("CURSCNNO[0]=\x0C"), kWrite, "scnNo", 12},
        {"scene read, index 2", "cmd_GeneralCurScnNo", requestType::getGeneralCurScnNo,
            {{"ampExecNo", 2}}, "CURSCNNO[2]", kRead, "scnNo", 0},
        {"scene read back", "cmd_GeneralCurScnNo", requestType::getGeneralCurScnNo,
            {{"ampExecNo", 0}}, "CURSCNNO[0]", kRead, "scnNo", 12},
        {"index of two digits", "cmd_GeneralCurScnNo", requestType::setGeneralCurScnNo,
            {{"ampExecNo", 10}, {"scnNo", 255}}, QByteArray("CURSCNNO[10]=\xFF"), kWrite, "scnNo",
            255},
        {"a value that is the byte =", "cmd_GeneralCurScnNo", requestType::setGeneralCurScnNo,
            {{"ampExecNo", 1}, {"scnNo", 61}}, "CURSCNNO[1]==", kWrite, "scnNo", 61},
        {"edit flag read", "cmd_GeneralEditFlg", requestType::getGeneralEditFlg, {{"ampExecNo", 1}},
            "EDIT_FLAG[1]", kRead, "modify", 1},
        {"edit flag cleared", "cmd_GeneralEditFlg", requestType::setGeneralEditFlg,
            {{"ampExecNo", 1}, {"modify", 0}}, QByteArray("EDIT_FLAG[1]=\0", 14), kWrite, "modify",
            0},
        {"sync flag set", "cmd_GeneralSync", requestType::setGeneralSync,
            {{"ampExecNo", 3}, {"offon", 1}}, "SYNCHRONISING[3]=\x01", kWrite, "offon", 1},
        {"sync flag read", "cmd_GeneralSync", requestType::getGeneralSync, {{"ampExecNo", 3}},
            "SYNCHRONISING[3]", kRead, "offon", 1},
    };
    // Counts the requests so far, so each case waits until its own request is logged.
    int sent = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QVariantMap report = run(c.name, c.type, c.map);
        expectSuccess(report);
        EXPECT_EQ(report.value(c.resultKey), QVariant::fromValue(c.reported));
        // The report echoes the request map with the result key added. A write reports the value
        // it set.
        QVariantMap expected = c.map;
        expected.insert(c.resultKey, c.reported);
        EXPECT_EQ(withoutOutcome(report), expected);
        // Every case, read or write, is logged under category 0xF1, command 0. Only the address
        // code tells them apart.
        ASSERT_TRUE(waitReceived(0xF1, 0, ++sent));
        const devsim::LogEntry entry = received(0xF1, 0).last();
        EXPECT_EQ(entry.addressCode, c.addressCode);
        EXPECT_EQ(entry.blocks, QList<QStringList>{{onWire(c.sent)}});
    }
    // The simulator's state confirms the writes landed, including the clearing of the seeded flag.
    EXPECT_EQ(simulator.state().generalValues.value("EDIT_FLAG[1]"), 0);
    EXPECT_EQ(simulator.state().generalValues.value("CURSCNNO[10]"), 255);
}

TEST_F(GeneralStrExchangeTest, TheGpiVoltageIsTheTextAfterItsKey)
{
    connectWorker(fastTiming(5000));
    // Seeds channel 1's voltage as text. The report carries it as a string, not a number.
    simulator.state().gpiVoltages[1] = "1.5";
    const QVariantMap report = run("cmd_GeneralGpiInVoltage", requestType::getGeneralGpiInVoltage,
        {{"chNo", 1}, {"comMngSeq_Key", "{poll}"}});
    expectSuccess(report);
    EXPECT_EQ(report.value("voltage"), QVariant(QString("1.5")));
    EXPECT_EQ(report.value("chNo"), 1);
    EXPECT_EQ(report.value("comMngSeq_Key"), "{poll}");
    ASSERT_TRUE(waitReceived(0xF1, 0, 1));
    // The request names the channel in brackets in the same way as the other keys, and sends no
    // '='.
    EXPECT_EQ(received(0xF1, 0).last().blocks, QList<QStringList>{{onWire("GPIIN_VOLTAGE[1]")}});
}

// A value or index cut to its low byte would name another scene or amplifier.
TEST_F(GeneralStrExchangeTest, ARequestThatCannotBeCarriedFailsBeforeAnythingIsSent)
{
    connectWorker(fastTiming(5000));
    struct Case
    {
        const char *what;
        const char *name;
        requestType type;
        QVariantMap map;
    };
    // The values 300, 256 and -1 do not fit in one byte, and neither does amplifier 256. A missing
    // or non-numeric value and a missing amplifier or channel must fail too.
    const Case cases[] = {
        {"scene 300", "cmd_GeneralCurScnNo", requestType::setGeneralCurScnNo,
            {{"ampExecNo", 0}, {"scnNo", 300}}},
        {"edit flag 256", "cmd_GeneralEditFlg", requestType::setGeneralEditFlg,
            {{"ampExecNo", 0}, {"modify", 256}}},
        {"sync flag -1", "cmd_GeneralSync", requestType::setGeneralSync,
            {{"ampExecNo", 0}, {"offon", -1}}},
        {"no value", "cmd_GeneralSync", requestType::setGeneralSync, {{"ampExecNo", 0}}},
        {"a value not a number", "cmd_GeneralEditFlg", requestType::setGeneralEditFlg,
            {{"ampExecNo", 0}, {"modify", "on"}}},
        {"amplifier 256", "cmd_GeneralCurScnNo", requestType::getGeneralCurScnNo,
            {{"ampExecNo", 256}}},
        {"no amplifier", "cmd_GeneralEditFlg", requestType::getGeneralEditFlg, {}},
        {"no channel", "cmd_GeneralGpiInVoltage", requestType::getGeneralGpiInVoltage,
            {{"ampExecNo", 1}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QVariantMap report = run(c.name, c.type, c.map);
        expectFailure(report, 0);
        // Each failure has code 0 and echoes the request map unchanged.
        EXPECT_EQ(withoutOutcome(report), c.map);
    }
    // The marker's report arriving first shows that none of these produced a late report. An empty
    // log shows that nothing was sent.
    expectNoReportBefore("cmd_Marker");
    EXPECT_TRUE(received(0xF1, 0).isEmpty());
}

TEST_F(GeneralStrExchangeTest, TheDevicesRefusalAndASilentDeviceFailTheRead)
{
    // The watch is short for the silent case, yet long enough that the
    // refusal comes back inside it on a slow (sanitized, loaded) build.
    connectWorker(fastTiming(250));
    struct Case
    {
        const char *what;
        devsim::Fault::Kind kind;
        quint32 devErrCode;
    };
    const Case cases[] = {
        {"refused", devsim::Fault::NegativeResult, 0x80000007},
        {"no reply", devsim::Fault::Withhold, code(devErrCode::replyTimeout)},
        {"the value missing", devsim::Fault::FewParams, code(devErrCode::tooFewParams)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        devsim::Fault fault;
        fault.kind = c.kind;
        // Every kind is given the same code. Only the refusal passes it on, while silence and a
        // short reply report their own codes.
        fault.code = 0x80000007;
        simulator.faults().set(0xF1, 0, fault);
        const QVariantMap report
            = run("cmd_GeneralCurScnNo", requestType::getGeneralCurScnNo, {{"ampExecNo", 4}});
        expectFailure(report, c.devErrCode);
        EXPECT_EQ(withoutOutcome(report), (QVariantMap{{"ampExecNo", 4}}));
    }
}

TEST_F(GeneralStrExchangeTest, FlashWritingIsReportedAndTheOtherKeysAreNot)
{
    connectWorker(fastTiming(5000));
    struct Case
    {
        const char *what;
        quint16 command;
        devsim::ParamList params;
        QVariant offon; // invalid: nothing reported
    };
    // Wraps a text in the simulator's general-string notification parameters.
    const auto text = [](const char *t) { return devsim::notifications::generalString(t); };
    // Only exactly "FLASH_WRITING=ON" reports offon true, and "OFF" or a lower-case "on" reports
    // false, on command 3 as on 0. Other keys, a missing '=' or no parameter report nothing.
    const Case cases[] = {
        {"on", 0, text("FLASH_WRITING=ON"), true},
        {"off, on another command", 3, text("FLASH_WRITING=OFF"), false},
        {"on in lower case", 0, text("FLASH_WRITING=on"), false},
        {"a zero byte ends the text", 0,
            {devsim::Param::bytes(QByteArray("FLASH_WRITING=ON\0FF", 19))}, true},
        {"last file system", 0, text("LASTFS=1"), QVariant()},
        {"word clock lock", 0, text("WC_LOCK=1"), QVariant()},
        {"an unknown key", 0, text("FAN=ON"), QVariant()},
        {"no =", 0, text("FLASH_WRITING"), QVariant()},
        {"no parameter", 0, {}, QVariant()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(simulator.sendNotification(0xF1, c.command, c.params));
        // An invalid offon means nothing may be reported. The marker's report arriving first shows
        // that nothing was.
        if (!c.offon.isValid()) {
            expectNoReportBefore("cmd_Marker");
            continue;
        }
        EXPECT_EQ(nextReport("ntf_FlashWriting"), (QVariantMap{{"offon", c.offon}}));
    }
}

// The device answers "REBOOT" before it restarts; that answer may come while
// the next exchange waits, and must not be taken for its reply.
TEST_F(GeneralStrExchangeTest, RebootIsSentWithoutReportAndItsAnswerEndsNoOtherExchange)
{
    // No keep-alive: its request would release the held answer early.
    connectWorker(fastTiming(5000));
    simulator.state().restartMs = 0;
    simulator.state().gpiVoltages[2] = "3.25";
    devsim::Fault late;
    late.kind = devsim::Fault::Late;
    late.nth = 1;
    // The first 0xF1/0 request, the reboot, has its answer held back until the next request
    // arrives, so it lands while the voltage read is waiting.
    simulator.faults().set(0xF1, 0, late);
    QSignalSpy restarted(&simulator, &devsim::DeviceSimulator::restarted);

    // The reboot is queued without waiting for a report. The read that follows must still get its
    // own voltage.
    queue("cmd_Reboot", requestType::reboot, {{"comMngSeq_Key", "{update}"}});
    const QVariantMap report
        = run("cmd_GeneralGpiInVoltage", requestType::getGeneralGpiInVoltage, {{"chNo", 2}});
    expectSuccess(report);
    EXPECT_EQ(report.value("voltage"), QVariant(QString("3.25")));

    const QList<devsim::LogEntry> requests = received(0xF1, 0);
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].addressCode, kWrite);
    EXPECT_EQ(requests[0].blocks, QList<QStringList>{{onWire("REBOOT")}});
    QList<int> answered;
    // Both requests were answered, in order, and the read reported 3.25. So the held reboot answer
    // did not end the read.
    for (const devsim::LogEntry &entry : simulator.log().entriesOf(devsim::LogEntry::MessageOut)) {
        if (entry.is(0xF1, 0))
            answered << entry.seq;
    }
    EXPECT_EQ(answered, (QList<int>{requests[0].seq, requests[1].seq}));
    // Accepts a restart that already happened, or else waits for one.
    ASSERT_TRUE(restarted.count() > 0 || restarted.wait(kWaitMs));
    // The worker refuses a request with no exchange at once, so any report of
    // the reboot would have come before the marker's.
    expectNoReportBefore("cmd_Marker");
}

namespace {

// Replies the simulator does not give, fed to the exchange directly.
class CraftedGeneralReplyTest : public HandDrivenSessionTest
{
protected:
    QVariantMap judge(requestType type, const QVariantMap &map, const QByteArray &value)
    {
        // Only get types are started here. If the start is refused, the test fails and gets an
        // empty map.
        seq_getGeneralStr exchange(&notify, &session, QStringLiteral("cmd_General"));
        cmndContainer request;
        request.parameters = map;
        if (!exchange.start(0, type, &request)) {
            ADD_FAILURE() << "not started";
            return {};
        }
        rcvMessageContainer reply;
        reply.id = receivedId::generalStr;
        auto *result = new ParameterData;
        result->setS32(0);
        reply.parameters.append(result);
        auto *text = new ParameterData;
        text->setBytes(value.constData(), int(value.size()));
        // The reply is a zero result followed by the raw text as one bytes parameter.
        reply.parameters.append(text);
        EXPECT_FALSE(exchange.onReceive(1, receivedId::generalStr, &reply));
        if (notify.count() == 0)
            return {};
        // Returns the latest report, or an empty map if the exchange reported nothing.
        return notify.at(notify.count() - 1).list.value(0);
    }
};

} // namespace

TEST_F(CraftedGeneralReplyTest, TheValueIsTheLastByteOrTheTextAfterTheKey)
{
    struct Case
    {
        const char *what;
        requestType type;
        QByteArray reply;
        const char *key;
        QVariant value; // invalid: the key is not reported
    };
    // For the scene and the edit flag, the value is the last byte of the text whatever comes
    // before it, and an empty text gives 0. For the voltage, it is the text after a single '=',
    // cut at a zero byte, and it is not reported if there is no '=' or more than one.
    const Case cases[] = {
        {"a byte after any text", requestType::getGeneralCurScnNo, "whatever\x03", "scnNo", 3u},
        {"an empty string", requestType::getGeneralEditFlg, "", "modify", 0u},
        {"a voltage", requestType::getGeneralGpiInVoltage, "GPIIN_VOLTAGE[1]=1.5", "voltage",
            QString("1.5")},
        {"an empty voltage", requestType::getGeneralGpiInVoltage, "GPIIN_VOLTAGE[1]=", "voltage",
            QString("")},
        {"no =", requestType::getGeneralGpiInVoltage, "GPIIN_VOLTAGE[1]", "voltage", QVariant()},
        {"two =", requestType::getGeneralGpiInVoltage, "GPIIN_VOLTAGE[1]=1=2", "voltage",
            QVariant()},
        {"a zero byte ends the text", requestType::getGeneralGpiInVoltage,
            QByteArray("GPIIN_VOLTAGE[1]=2.0\0=9", 23), "voltage", QString("2.0")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QVariantMap report = judge(c.type, {{"ampExecNo", 0}, {"chNo", 1}}, c.reply);
        expectSuccess(report);
        EXPECT_EQ(report.value(c.key), c.value);
    }
}

TEST_F(CraftedGeneralReplyTest, ARequestTypeNotServedEndsTheExchangeWithoutAReport)
{
    // Each exchange refuses request types it does not serve. The setter and the reboot also refuse
    // a null request.
    cmndContainer request;
    request.parameters = {{"ampExecNo", 0}, {"scnNo", 1}};
    seq_getGeneralStr get(&notify, &session, QStringLiteral("cmd_GeneralCurScnNo"));
    EXPECT_FALSE(get.start(0, requestType::setGeneralCurScnNo, &request));
    seq_setGeneralStr set(&notify, &session, QStringLiteral("cmd_GeneralCurScnNo"));
    EXPECT_FALSE(set.start(0, requestType::getGeneralCurScnNo, &request));
    EXPECT_FALSE(set.start(0, requestType::setPrm, &request));
    EXPECT_FALSE(set.start(0, requestType::setGeneralCurScnNo, nullptr));
    seq_reboot reboot(&notify, &session, QStringLiteral("cmd_Reboot"));
    EXPECT_FALSE(reboot.start(0, requestType::reboot, nullptr));
    // A refused start reports nothing, sends nothing and arms no reply watch.
    EXPECT_EQ(notify.count(), 0);
    EXPECT_TRUE(device.messages().empty());
    EXPECT_EQ(session.watchCount(), 0);
}

TEST_F(CraftedGeneralReplyTest, TheRebootGoesOutWithoutAReplyWatch)
{
    seq_reboot reboot(&notify, &session, QStringLiteral("cmd_Reboot"));
    cmndContainer request;
    // The start returns false even though the reboot goes out: with no reply to wait for, no watch
    // is armed and nothing is reported.
    EXPECT_FALSE(reboot.start(0, requestType::reboot, &request));
    ASSERT_TRUE(device.waitForPackets(1));
    ASSERT_EQ(device.messages().size(), 1u);
    // The one message sent carries category 0xF1.
    EXPECT_EQ(device.messages().front()->category, 0xF1);
    EXPECT_EQ(session.watchCount(), 0);
    EXPECT_EQ(notify.count(), 0);
}
