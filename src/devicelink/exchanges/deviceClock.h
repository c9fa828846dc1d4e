#pragma once

#include <QByteArray>
#include <QDate>
#include <QTime>
#include <QVariantMap>

#include <functional>

// The device's clock block (8 bytes, big-endian year) and daylight-saving
// rule blocks (12 bytes: six big-endian u16), with the keys the exchanges
// report them under.
namespace deviceClock {

constexpr int kClockBlockSize = 8;
constexpr int kRuleBlockSize = 12;

// The PC's wall clock at one moment: local date and time, whether its time
// zone keeps daylight-saving time then, and the zone's daylight bias in
// minutes (negative for a forward shift).
struct pcTime
{
    QDate date;
    QTime time;
    bool daylight = false;
    int daylightBiasMinutes = 0;
};

using pcTimeSource = std::function<pcTime()>;

// The PC's clock now; replaced by tests that need a fixed moment and zone.
pcTime now();
// Installs a source for now(); an empty one restores the system clock.
// Returns the source it replaced.
pcTimeSource setSource(pcTimeSource source);

// The clock block of a moment, in standard time: the daylight bias is added
// while daylight-saving time is in force. Day of the week: Sunday 0.
QByteArray clockBlock(const pcTime &time);
// "year", "month", "day", "hour", "minute", "sec" of a clock block; false,
// nothing put, when the block is shorter than 8 bytes.
bool readClockBlock(const QByteArray &block, QVariantMap &keys);

// The start and end rule blocks and the offset of a daylight-saving request;
// false when a key is missing or a week or day of the week is out of range.
struct dstRule
{
    bool enable = false;
    QByteArray start;
    QByteArray end;
    qint16 offsetMinutes = 0;
};
bool buildDstRule(const QVariantMap &request, dstRule &rule);
// The "dst_" keys of the rule a device reports: the enable byte, both rule
// blocks and the offset in minutes; false, nothing put, when a rule block is
// shorter than 12 bytes.
bool readDstRule(quint8 enable, const QByteArray &start, const QByteArray &end, quint16 offset,
    QVariantMap &keys);

} // namespace deviceClock
