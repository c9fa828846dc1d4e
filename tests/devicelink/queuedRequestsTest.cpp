// What the TCP worker does with requests that wait behind a running
// exchange: later writes of one parameter take the place of earlier ones,
// and an aborted long operation's exchanges end at once.

#include "simulatorTestSupport.h"

#include <QTest>

#include <ostream>

namespace {

constexpr quint32 kFailure = code(resultCode::failed);
constexpr int kWaitMs = 10000;
const QString kOperation = QStringLiteral("{operation}");

devsim::Fault withheld()
{
    devsim::Fault fault;
    fault.kind = devsim::Fault::Withhold;
    fault.nth = 1;
    return fault;
}

class QueuedRequestsTest : public SimulatorTest
{
protected:
    void SetUp() override
    {
        for (const devsim::ParamAddress &address : {gain, level})
            ASSERT_TRUE(simulator.state().parameters.setValueText(address, 6, "0"));
    }

    // An acknowledged write as the editor's writes reach the worker: no
    // long operation's key.
    QVariantMap write(const devsim::ParamAddress &address, int value) const
    {
        QVariantMap map = addressMap(address);
        map.insert("type", 6);
        map.insert("val", value);
        map.insert("flags", prmFlags::acknowledged);
        return map;
    }

    // The values the device received for the parameter, in order (reads
    // carry none).
    QStringList valuesReceived(const devsim::ParamAddress &address)
    {
        const QString cpt = QStringLiteral("u32:%1").arg(address.cpt);
        const QString prmNo = QStringLiteral("u16:%1").arg(address.prmNo);
        QStringList values;
        for (const devsim::LogEntry &entry : received(1, 0)) {
            const QStringList block = entry.blocks.value(0);
            if (block.size() > 8 && block.value(1) == cpt && block.value(5) == prmNo)
                values << block.value(8);
        }
        return values;
    }

    const devsim::ParamAddress gain = parameter(1, 5, 1);
    const devsim::ParamAddress level = parameter(1, 5, 3);
};

} // namespace

// The gain's reply is held until its watch runs out, so the level's writes
// all wait behind it.
TEST_F(QueuedRequestsTest, waitingWritesOfOneParameterMergeIntoTheLastValue)
{
    connectWorker(fastTiming(50, 4));
    simulator.faults().set(1, 0, withheld());
    queue("cmd_Prm", requestType::setPrm, write(gain, 1));
    ASSERT_TRUE(waitReceived(1, 0, 1));
    for (int value = 1; value <= 40; ++value)
        queue("cmd_Prm", requestType::setPrm, write(level, value));
    expectFailure(nextReport("cmd_Prm"), code(devErrCode::replyTimeout));
    const QVariantMap merged = nextReport("cmd_Prm");
    EXPECT_EQ(merged.value("val").toInt(), 40);
    expectNoReportBefore("cmd_Marker");
    EXPECT_EQ(valuesReceived(level), QStringList{"bytes[4]:00000028"});
    EXPECT_EQ(simulator.state().parameters.valueText(level), "40");
}

// A read between two writes of the parameter must see the first value: the
// later write keeps its own turn.
TEST_F(QueuedRequestsTest, aWriteBehindAReadOfAnotherKindKeepsItsTurn)
{
    connectWorker(fastTiming(50, 4));
    simulator.faults().set(1, 0, withheld());
    queue("cmd_Prm", requestType::setPrm, write(gain, 1));
    ASSERT_TRUE(waitReceived(1, 0, 1));
    queue("cmd_Prm", requestType::setPrm, write(level, 1));
    QVariantMap read = addressMap(level);
    read.insert("type", 6);
    queue("cmd_Prm", requestType::getPrm, read);
    queue("cmd_Prm", requestType::setPrm, write(level, 2));
    expectFailure(nextReport("cmd_Prm"), code(devErrCode::replyTimeout));
    EXPECT_EQ(nextReport("cmd_Prm").value("val").toInt(), 1);
    EXPECT_EQ(nextReport("cmd_GetPrm").value("val").toInt(), 1);
    EXPECT_EQ(nextReport("cmd_Prm").value("val").toInt(), 2);
    EXPECT_EQ(valuesReceived(level), (QStringList{"bytes[4]:00000001", "bytes[4]:00000002"}));
}

// The file read's watch is far longer than the test waits: only the abort
// can free the worker for the request behind.
TEST_F(QueuedRequestsTest, anAbortEndsTheOperationsRunningAndQueuedExchanges)
{
    Timing timing = fastTiming(5000, 2);
    timing.fileReplyWatchTicks = 100000;
    connectWorker(timing);
    simulator.faults().set(2, 0, withheld());
    queue("cmd_DevFileRead", requestType::fileRead,
        {{"fileDevPath", "h:\\held"}, {"comMngSeq_Key", kOperation}});
    ASSERT_TRUE(waitReceived(2, 0, 1));
    QVariantMap ofTheOperation = write(gain, 7);
    ofTheOperation.insert("comMngSeq_Key", kOperation);
    queue("cmd_Prm", requestType::setPrm, ofTheOperation);
    queue("cmd_Prm", requestType::setPrm, write(level, 9));

    worker->abortOperation(kOperation, worker->lastQueued());
    const QVariantMap read = nextReport("cmd_DevFileRead");
    EXPECT_EQ(read.value("result").toUInt(), kFailure);
    const QVariantMap cancelled = nextReport("cmd_Prm");
    EXPECT_EQ(cancelled.value("result").toUInt(), kFailure);
    EXPECT_EQ(cancelled.value("comMngSeq_Key"), kOperation);
    EXPECT_EQ(nextReport("cmd_Prm").value("val").toInt(), 9);
    EXPECT_EQ(valuesReceived(gain), QStringList{});
    EXPECT_EQ(simulator.state().parameters.valueText(level), "9");
}

// A request with a waiter that meets a link already gone is answered, not
// left waiting.
struct unsentRow
{
    const char *title;
    const char *name;
    requestType type;
};

void PrintTo(const unsentRow &row, std::ostream *out)
{
    *out << row.title;
}

class UnsentRequest : public QueuedRequestsTest, public testing::WithParamInterface<unsentRow>
{
protected:
    QVariantMap request(const unsentRow &row) const
    {
        if (row.type == requestType::cptRecall)
            return {{"mem", 2}, {"cpt", 7}, {"PstData", QByteArray("xyz")}};
        return write(level, 2);
    }
};

TEST_P(UnsentRequest, onALinkDroppedBetweenExchangesFailsOnce)
{
    const unsentRow &row = GetParam();
    connectWorker(fastTiming(5000, 2));
    devsim::Fault drop;
    drop.kind = devsim::Fault::DropAfterReply;
    drop.nth = 1;
    simulator.faults().set(1, 0, drop);
    queue("cmd_Prm", requestType::setPrm, write(gain, 1));
    EXPECT_EQ(nextReport("cmd_Prm").value("val").toInt(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return simulator.linkCount() == 0; }, kWaitMs));
    queue(row.name, row.type, request(row));
    expectFailure(nextReport(row.name), code(devErrCode::replyTimeout));
    expectNoReportBefore("cmd_Marker");
}

INSTANTIATE_TEST_SUITE_P(Rows, UnsentRequest,
    testing::Values(unsentRow{"anAcknowledgedWrite", "cmd_Prm", requestType::setPrm},
        unsentRow{"aComponentPresetRecall", "cmd_CptPreset", requestType::cptRecall}),
    [](const testing::TestParamInfo<unsentRow> &info) { return std::string(info.param.title); });
