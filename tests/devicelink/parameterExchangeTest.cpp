/*
 * Drives parameter requests end to end through the simulated device: a request map is queued on
 * the worker, the simulator logs each message that reaches it, and reports come back under a
 * request or notification name. The fixture seeds two parameters with known values before each
 * test and builds write maps from an address. wireBlock renders the block the simulator is
 * expected to log, so a test can compare what was sent field by field. The tests cover single and
 * list writes, text cutting, failures, timeouts, reads, requests that cannot be encoded,
 * device-side change notices and component preset recall. Where no report must appear, a test
 * relies on expectNoReportBefore with a marker name.
 */
#include "device/notifications.h"
#include "messageLog.h"
#include "simulatorTestSupport.h"

#include <QTest>

namespace {

// The simulator's view of a parameter message's block: address, value type
// code and, for writes, the value blob.
QStringList wireBlock(const devsim::ParamAddress &a, quint16 typeCode, const QString &value = {})
{
    // Fields follow the order appendPrmBlock writes them in prmValueTest: mem, cpt as 32 bits,
    // elm, xPos, yPos, prmNo, index as 32 bits, then the value type code.
    QStringList block{QString("u16:%1").arg(a.mem), QString("u32:%1").arg(a.cpt),
        QString("u16:%1").arg(a.elm), QString("u16:%1").arg(a.xPos), QString("u16:%1").arg(a.yPos),
        QString("u16:%1").arg(a.prmNo), QString("u32:%1").arg(a.index),
        QString("u16:%1").arg(typeCode)};
    // The default argument is a null QString, which marks a read block with no value blob; an
    // empty but non-null string would still be appended.
    if (!value.isNull())
        block.append(value);
    return block;
}

class ParameterExchangeTest : public SimulatorTest
{
protected:
    // Gain holds type 6 "0" and label holds type 11 "none" before every test; the list test at the
    // end checks that gain is still "0" after nothing was sent.
    void SetUp() override
    {
        ASSERT_TRUE(simulator.state().parameters.setValueText(gain, 6, "0"));
        ASSERT_TRUE(simulator.state().parameters.setValueText(label, 11, "none"));
    }

    // The fixed key "{write}" lets each test check that the report carries the request's sequence
    // key back. An invalid flags QVariant leaves the key out entirely; the unacknowledged test
    // uses this as well as an explicit 0.
    QVariantMap write(const devsim::ParamAddress &address, int type, const QVariant &value,
        const QVariant &flags = prmFlags::acknowledged)
    {
        QVariantMap map = addressMap(address);
        map.insert("type", type);
        map.insert("val", value);
        map.insert("comMngSeq_Key", "{write}");
        if (flags.isValid())
            map.insert("flags", flags);
        return map;
    }

    // Both parameters share mem 1 and cpt 5 and differ only in prmNo, 1 and 2; the change-notice
    // test expects exactly these fields for label.
    const devsim::ParamAddress gain = parameter(1, 5, 1);
    const devsim::ParamAddress label = parameter(1, 5, 2);
};

} // namespace

TEST_F(ParameterExchangeTest, AnAcknowledgedWriteSendsTheExactBlockAndReportsTheDevicesEcho)
{
    connectWorker(fastTiming(5000));
    // 258 as type 6 must travel as the four bytes 00 00 01 02 under type code 0x0104.
    queue("cmd_Prm", requestType::setPrm, write(gain, 6, 258));
    const QVariantMap report = nextReport("cmd_Prm");

    const QList<devsim::LogEntry> sent = received(1, 0);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].addressCode, 0x8000);
    EXPECT_EQ(sent[0].blocks, QList<QStringList>{wireBlock(gain, 0x0104, "bytes[4]:00000102")});
    EXPECT_EQ(simulator.state().parameters.valueText(gain), "258");

    // A successful write report has no "result" key; it carries the device's echo of value, type
    // and address along with the request's key.
    EXPECT_FALSE(report.contains("result"));
    EXPECT_EQ(report.value("val").toUInt(), 258u);
    EXPECT_EQ(report.value("type").toUInt(), 6u);
    EXPECT_EQ(report.value("cpt").toUInt(), 5u);
    EXPECT_EQ(report.value("comMngSeq_Key"), "{write}");
}

// That no reply watch is kept for it is the session's own rule; here: nothing
// is reported, and the device has taken the values.
TEST_F(ParameterExchangeTest, AnUnacknowledgedWriteGoesOutWithoutReport)
{
    connectWorker(fastTiming(5000));
    // Flags 0 and a missing flags entry are both sent the unacknowledged way, so both messages are
    // expected with address code 0x0000.
    queue("cmd_Prm", requestType::setPrm, write(gain, 6, 7, 0));
    queue("cmd_Prm", requestType::setPrm, write(gain, 6, 8, QVariant()));
    ASSERT_TRUE(waitReceived(1, 0, 2));
    for (const devsim::LogEntry &entry : received(1, 0))
        EXPECT_EQ(entry.addressCode, 0x0000);
    expectNoReportBefore("cmd_Marker");
    // Reading back 8 shows that both writes were applied and that the second one landed last. The
    // read is reported as cmd_GetPrm, not under the request's own name.
    queue("cmd_Prm", requestType::getPrm, write(gain, 6, 0));
    EXPECT_EQ(nextReport("cmd_GetPrm").value("val").toUInt(), 8u);
}

TEST_F(ParameterExchangeTest, TextValuesTravelWithTheirTerminatorWithinMaxLength)
{
    connectWorker(fastTiming(5000));
    struct Case
    {
        QVariant maxLength;
        const char *blob;
        const char *stored;
    };
    // Absent maxLength leaves "abc" whole with its terminator (4 bytes). maxLength 3 allows "ab"
    // plus terminator. maxLength 1 leaves room only for the terminator, so an empty text is
    // stored.
    const Case cases[] = {
        {{}, "bytes[4]:61626300", "abc"},
        {3, "bytes[3]:616200", "ab"},
        {1, "bytes[1]:00", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.blob);
        QVariantMap map = write(label, 11, "abc");
        if (c.maxLength.isValid())
            map.insert("maxLength", c.maxLength);
        queue("cmd_Prm", requestType::setPrm, map);
        const QVariantMap report = nextReport("cmd_Prm");
        // The reported value is the cut text as the device stored it, not the requested "abc".
        EXPECT_EQ(report.value("val").toString(), c.stored);
        EXPECT_EQ(
            received(1, 0).last().blocks, QList<QStringList>{wireBlock(label, 0x0301, c.blob)});
    }
}

TEST_F(ParameterExchangeTest, AFailedWriteCarriesTheDevicesCodeAndTheRequestedValue)
{
    connectWorker(fastTiming(5000));
    struct Case
    {
        const char *what;
        devsim::Fault::Kind kind;
        quint32 devErrCode;
        const char *logLine;
    };
    // A refused write reports the device's own code. A short reply reports the tooFewParams code.
    // A reply for another parameter reports 0, and the test tells these cases apart by the log
    // line.
    const Case cases[] = {
        {"refused", devsim::Fault::NegativeResult, 0x80000001,
            "seq_setPrm::evaluate() write refused by the device: 0x80000001"},
        {"short reply", devsim::Fault::FewParams, code(devErrCode::tooFewParams),
            "prmExchange::onReceive() reply not usable: 0x80000402"},
        {"reply for another address", devsim::Fault::WrongAddress, 0,
            "seq_setPrm::evaluate() reply for another parameter"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh messageLog is made for each case, so each case checks only the log lines of its
        // own run.
        messageLog log;
        devsim::Fault fault;
        fault.kind = c.kind;
        fault.count = 3;
        simulator.faults().set(1, 0, fault);
        queue("cmd_Prm", requestType::setPrm, write(gain, 6, 11));
        const QVariantMap report = nextReport("cmd_Prm");
        expectFailure(report, c.devErrCode);
        EXPECT_EQ(report.value("val"), 11); // what was asked, never an echo
        EXPECT_EQ(report.value("comMngSeq_Key"), "{write}");
        EXPECT_TRUE(log.contains(QString::fromLatin1(c.logLine)))
            << log.lines().join('\n').toStdString();
    }
}

TEST_F(ParameterExchangeTest, AWriteWhoseReplyNeverComesTimesOut)
{
    // The timing here is far shorter than the 5000 used elsewhere, so the withheld reply ends in
    // replyTimeout within the test. The report still carries the requested 12.
    connectWorker(fastTiming(20));
    devsim::Fault fault;
    fault.kind = devsim::Fault::Withhold;
    simulator.faults().set(1, 0, fault);
    queue("cmd_Prm", requestType::setPrm, write(gain, 6, 12));
    const QVariantMap report = nextReport("cmd_Prm");
    expectFailure(report, code(devErrCode::replyTimeout));
    EXPECT_EQ(report.value("val"), 12);
}

TEST_F(ParameterExchangeTest, AReadReportsUnderItsOwnNameAndAFailedReadUnderTheRequests)
{
    connectWorker(fastTiming(5000));
    // 4000000000 fits in an unsigned 32-bit value but not a signed one; type 6 must read it back
    // whole.
    ASSERT_TRUE(simulator.state().parameters.setValueText(gain, 6, "4000000000"));
    QVariantMap map = write(gain, 6, 0);
    map.remove("val");
    queue("cmd_Prm", requestType::getPrm, map);
    const QVariantMap read = nextReport("cmd_GetPrm");
    // Unlike a write report, a successful read carries result 0.
    EXPECT_EQ(read.value("result").toUInt(), 0u);
    EXPECT_EQ(read.value("val").toUInt(), 4000000000u);
    const QList<devsim::LogEntry> sent = received(1, 0);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].addressCode, 0x8010);
    // The read block ends at the type code, with no value blob.
    EXPECT_EQ(sent[0].blocks, QList<QStringList>{wireBlock(gain, 0x0104)});

    // prmNo 99 is unknown to the simulator. That failure is reported under the request's name
    // cmd_Prm with the device's code, not as cmd_GetPrm.
    QVariantMap unknown = addressMap(parameter(1, 5, 99));
    unknown.insert("type", 6);
    queue("cmd_Prm", requestType::getPrm, unknown);
    expectFailure(nextReport("cmd_Prm"), 0x80000101);
}

TEST_F(ParameterExchangeTest, RequestsThatCannotBeEncodedSendNothingAndReportNothing)
{
    connectWorker(fastTiming(5000));
    // The three cases fail to encode in different ways: no index, type 13 beyond the type table,
    // and no value. The same bad-type map is also queued as a read.
    QVariantMap noIndex = write(gain, 6, 1);
    noIndex.remove("index");
    QVariantMap badType = write(gain, 13, 1);
    QVariantMap noValue = write(gain, 6, 1);
    noValue.remove("val");
    for (const QVariantMap &map : {noIndex, badType, noValue})
        queue("cmd_Prm", requestType::setPrm, map);
    queue("cmd_Prm", requestType::getPrm, badType);
    expectNoReportBefore("cmd_Marker");
    EXPECT_TRUE(received(1, 0).isEmpty());
}

TEST_F(ParameterExchangeTest, AListWriteSendsEveryParameterInOneUnacknowledgedMessage)
{
    connectWorker(fastTiming(5000));
    // The list write is built as a cmndContainer and queued directly, since its parameters sit in
    // the list rather than in one map.
    auto *request = new cmndContainer;
    request->name = "cmd_Prm";
    request->type = requestType::setPrms;
    request->list = {write(gain, 6, 300), write(label, 11, "abc")};
    request->list[1].insert("maxLength", 2); // never read by the list write
    worker->queueRequest(request);
    ASSERT_TRUE(waitReceived(1, 0, 1));
    const devsim::LogEntry sent = received(1, 0).first();
    // Both parameters go out as blocks of a single message sent the unacknowledged way. 300 as
    // type 6 becomes 00 00 01 2C, and label's text goes uncut with its terminator.
    EXPECT_EQ(sent.addressCode, 0x0000);
    EXPECT_EQ(sent.blocks,
        (QList<QStringList>{wireBlock(gain, 0x0104, "bytes[4]:0000012C"),
            wireBlock(label, 0x0301, "bytes[4]:61626300")}));
    // No report signals completion, so the test waits until the device holds label's value before
    // checking gain.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return simulator.state().parameters.valueText(label) == "abc"; }, 5000));
    EXPECT_EQ(simulator.state().parameters.valueText(gain), "300");
    expectNoReportBefore("cmd_Marker");
}

TEST_F(ParameterExchangeTest, AListWithOneBadElementSendsNothingAndAnEmptyListSendsNoBlocks)
{
    connectWorker(fastTiming(5000));
    QVariantMap noIndex = write(label, 11, "x");
    noIndex.remove("index");
    // The first list fails on its second element, so none of it is sent and gain keeps the "0"
    // from SetUp. The empty list still sends one message with no blocks, which is why exactly one
    // message is expected.
    for (const QList<QVariantMap> &list :
        {QList<QVariantMap>{write(gain, 6, 1), noIndex}, QList<QVariantMap>{}}) {
        auto *request = new cmndContainer;
        request->name = "cmd_Prm";
        request->type = requestType::setPrms;
        request->list = list;
        worker->queueRequest(request);
    }
    ASSERT_TRUE(waitReceived(1, 0, 1));
    expectNoReportBefore("cmd_Marker");
    const QList<devsim::LogEntry> sent = received(1, 0);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_TRUE(sent[0].blocks.isEmpty());
    EXPECT_EQ(simulator.state().parameters.valueText(gain), "0");
}

TEST_F(ParameterExchangeTest, AParameterChangedOnTheDeviceIsReportedAsCmdPrm)
{
    connectWorker(fastTiming(5000));
    // The non-ASCII text must come back unchanged in the report's val, next to the bare address
    // fields and the numeric type 11.
    ASSERT_TRUE(simulator.changeParameter(label, 11, QString::fromUtf8("Bühne")));
    const QVariantMap change = nextReport("cmd_Prm");
    EXPECT_EQ(change,
        (QVariantMap{{"mem", 1u}, {"cpt", 5u}, {"elm", quint16(0)}, {"xPos", quint16(0)},
            {"yPos", quint16(0)}, {"prmNo", quint16(2)}, {"index", 0u}, {"type", 11u},
            {"val", QString::fromUtf8("Bühne")}}));

    // A value type code outside the table cannot be decoded: dropped.
    ASSERT_TRUE(simulator.sendNotification(
        1, 0, devsim::notifications::parameterChange(label, 0x0999, "x")));
    expectNoReportBefore("cmd_Marker");
}

TEST_F(ParameterExchangeTest, AComponentPresetIsRecalledAndItsEchoReportedBeforeTheResult)
{
    connectWorker(fastTiming(5000));
    // cpt 70000 does not fit in 16 bits. The wire block carries it as u32:70000 and the result
    // reports 70000, while the echo carries only 70000 & 0xFFFF = 4464.
    const QVariantMap request{
        {"mem", 2}, {"cpt", 70000}, {"PstData", QByteArray("xyz")}, {"comMngSeq_Key", "{p}"}};
    queue("cmd_CptPreset", requestType::cptRecall, request);
    // The echo notice must arrive before the request's result report.
    const QVariantMap echo = nextReport("ntf_CptRecall");
    EXPECT_EQ(echo.value("mem").toUInt(), 2u);
    EXPECT_EQ(echo.value("cpt").toUInt(), 70000u & 0xFFFF);
    EXPECT_EQ(echo.value("PstData").toByteArray(), "xyz");
    const QVariantMap result = nextReport("cmd_CptPreset");
    EXPECT_EQ(result.value("result").toUInt(), 0u);
    EXPECT_EQ(result.value("cpt").toUInt(), 70000u);
    const QList<devsim::LogEntry> sent = received(1, 32);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].addressCode, 0x8000);
    const QStringList block{"u16:2", "u32:70000", "bytes[3]:78797A"};
    EXPECT_EQ(sent[0].blocks, QList<QStringList>{block});

    // A recall without PstData is not sent: the log at (1, 32) still holds one message, and no
    // report appears.
    QVariantMap noData = request;
    noData.remove("PstData");
    queue("cmd_CptPreset", requestType::cptRecall, noData);
    expectNoReportBefore("cmd_Marker");
    EXPECT_EQ(received(1, 32).size(), 1);
}

TEST_F(ParameterExchangeTest, ADeviceSideRecallIsReportedUnlessItFailed)
{
    connectWorker(fastTiming(5000));
    // cpt 0x10007 is reported as 7, its low 16 bits, and mem as 3.
    ASSERT_TRUE(simulator.sendNotification(
        1, 32, devsim::notifications::componentRecall(3, 0x10007, "pst")));
    EXPECT_EQ(nextReport("ntf_CptRecall"),
        (QVariantMap{{"mem", quint16(3)}, {"cpt", quint16(7)}, {"PstData", QByteArray("pst")}}));

    devsim::ParamList failed = devsim::notifications::componentRecall(3, 7, "pst");
    // Setting the first parameter of the notice to -1 turns it into a failed recall, which must
    // not be reported.
    failed[0] = devsim::Param::s32(-1);
    ASSERT_TRUE(simulator.sendNotification(1, 32, failed));
    expectNoReportBefore("cmd_Marker");
}
