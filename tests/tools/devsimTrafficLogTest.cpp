// The simulator's traffic log is kept in memory for the tests that read it;
// a run with large messages must not make it grow without bound.

#include "codec/message.h"
#include "device/trafficLog.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

using namespace devsim;

namespace {

// Entries of one size, told apart by their note's number.
LogEntry numbered(int number)
{
    LogEntry entry;
    entry.kind = LogEntry::Event;
    entry.note = QStringLiteral("%1 ").arg(number, 4, 10, QLatin1Char('0')) + QString(1000, 'x');
    return entry;
}

int numberOf(const LogEntry &entry)
{
    return entry.note.left(4).toInt();
}

struct LimitRow
{
    const char *name;
    int maxEntries;
    double maxBytes; // in entries
    int added;
    bool limitLowered; // the limits are set after the entries were added
    int kept; // the newest ones
};

void PrintTo(const LimitRow &row, std::ostream *out)
{
    *out << row.name;
}

class TrafficLogLimits : public testing::TestWithParam<LimitRow>
{
};

TEST_P(TrafficLogLimits, keepsTheNewestEntriesWithinBothLimits)
{
    const LimitRow &row = GetParam();
    const qint64 entryBytes = numbered(0).approximateBytes();
    const qint64 maxBytes = qint64(row.maxBytes * double(entryBytes));
    TrafficLog log;
    const auto setLimits = [&] {
        log.setMaxEntries(row.maxEntries);
        log.setMaxBytes(maxBytes);
    };
    if (!row.limitLowered)
        setLimits();
    for (int i = 0; i < row.added; ++i)
        log.add(numbered(i));
    if (row.limitLowered)
        setLimits();

    QList<int> numbers;
    for (const LogEntry &entry : log.entries())
        numbers << numberOf(entry);
    QList<int> newest;
    for (int i = row.added - row.kept; i < row.added; ++i)
        newest << i;
    EXPECT_EQ(numbers, newest);
    EXPECT_EQ(log.bytes(), row.kept * entryBytes);
}

INSTANTIATE_TEST_SUITE_P(Rows, TrafficLogLimits,
    testing::Values(LimitRow{"belowBothLimits", 10, 100, 5, false, 5},
        LimitRow{"theEntryLimitDropsTheOldest", 3, 100, 5, false, 3},
        LimitRow{"theByteLimitDropsTheOldest", 100, 3.5, 5, false, 3},
        LimitRow{"exactlyAtTheByteLimitKeepsAll", 100, 3, 3, false, 3},
        LimitRow{"anEntryLargerThanTheByteLimitIsKeptAlone", 100, 0.5, 5, false, 1},
        LimitRow{"aLowerByteLimitTakesEffectAtOnce", 100, 2.5, 5, true, 2},
        LimitRow{"aLowerEntryLimitTakesEffectAtOnce", 2, 100, 5, true, 2}),
    [](const testing::TestParamInfo<LimitRow> &info) { return std::string(info.param.name); });

// Ten messages of many parameters each once held about 148 MB, as the log
// was limited only by its number of entries; the file still gets them all.
TEST(TrafficLog, tenLargeMessagesStayWithinTheDefaultByteLimit)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TrafficLog log;
    ASSERT_TRUE(log.writeTo(dir.filePath(QStringLiteral("traffic.jsonl"))));

    ParamList params;
    for (int i = 0; i < 60000; ++i)
        params << Param::u32(quint32(100000 + i));
    Message message;
    message.category = 1;
    message.blocks = {params};
    for (int seq = 0; seq < 10; ++seq) {
        message.seq = quint16(seq);
        log.addMessage(LogEntry::MessageIn, message);
    }

    EXPECT_LE(log.bytes(), TrafficLog::kDefaultMaxBytes);
    ASSERT_FALSE(log.entries().isEmpty());
    EXPECT_LT(log.entries().size(), 10);
    EXPECT_EQ(log.entries().last().seq, 9);

    QFile file(dir.filePath(QStringLiteral("traffic.jsonl")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().count('\n'), 10);
}

} // namespace
