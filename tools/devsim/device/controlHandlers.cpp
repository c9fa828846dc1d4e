/*
 * Handlers for the control exchanges of a link: log-on, device and amplifier modes, meter traffic
 * and the clock. Each handle checks the request's parameter types and refuses a bad request with a
 * result code. Otherwise it updates the device state or the link and replies with result s32 0
 * followed by the values. replySize equals the count of parameters in that success reply.
 * addControlHandlers registers each handler under two numbers.
 */
#include "device/controlHandlers.h"

#include "codec/wire.h"
#include "device/deviceState.h"
#include "device/exchangeHandler.h"
#include "device/resultCodes.h"

#include <QDateTime>

namespace devsim {

namespace {

// Log-on (flag 1) and log-off (flag 0).
class LogonHandler : public ExchangeHandler
{
public:
    ParamList handle(const ParamList &request, quint16, LinkContext &link) override
    {
        // Only the types are checked; the request's values after the flag are not used.
        if (!hasTypes(request, {TypeU8, TypeBytes, TypeU32, TypeBytes, TypeU32}))
            return refuse(request, kResultBadRequest);
        const quint8 flag = request[0].toU8();
        // Only a log-on (flag 1) can be refused by the device; any other flag is answered.
        if (flag == 1 && link.device().refuseLogon)
            return refuse(request, kResultOtherPcOnline);
        // The reply echoes the flag and fills both strings with 16 zero bytes.
        const QByteArray zeros(16, '\0');
        return {Param::s32(0), Param::u8(flag), Param::bytes(zeros), Param::u32(0),
            Param::bytes(zeros), Param::u32(0)};
    }

protected:
    int replySize() const override { return 6; }
};

class LogonConfirmHandler : public ExchangeHandler
{
public:
    ParamList handle(const ParamList &request, quint16, LinkContext &) override
    {
        if (!hasTypes(request, {TypeU8}))
            return refuse(request, kResultBadRequest);
        // Echoes the confirmed flag.
        return {Param::s32(0), Param::u8(request[0].toU8())};
    }

protected:
    int replySize() const override { return 2; }
};

class DeviceModeHandler : public ExchangeHandler
{
public:
    ParamList handle(const ParamList &request, quint16, LinkContext &link) override
    {
        // Only modes 0 and 1 are accepted.
        if (!hasTypes(request, {TypeU8}) || request[0].toU8() > 1)
            return refuse(request, kResultBadRequest);
        link.device().deviceMode = request[0].toU8();
        return {Param::s32(0), Param::u8(link.device().deviceMode)};
    }

protected:
    int replySize() const override { return 2; }
};

// Normal (0), sync (1) and resync (2) mode of one amplifier.
class AmpModeHandler : public ExchangeHandler
{
public:
    ParamList handle(const ParamList &request, quint16, LinkContext &link) override
    {
        // Any amplifier number is accepted; only the mode is range-checked.
        if (!hasTypes(request, {TypeU8, TypeU8}) || request[1].toU8() > 2)
            return refuse(request, kResultBadRequest);
        const quint8 amp = request[0].toU8();
        link.device().ampModes[amp] = request[1].toU8();
        return {Param::s32(0), Param::u8(amp), Param::u8(request[1].toU8())};
    }

protected:
    int replySize() const override { return 3; }
};

class FileSyncHandler : public ExchangeHandler
{
public:
    ParamList handle(const ParamList &request, quint16, LinkContext &link) override
    {
        if (!hasTypes(request, {TypeU8, TypeU16}))
            return refuse(request, kResultBadRequest);
        const quint8 amp = request[0].toU8();
        // The u16 value is stored and echoed without a range check.
        link.device().fileSyncModes[amp] = request[1].toU16();
        return {Param::s32(0), Param::u8(amp), Param::u16(request[1].toU16())};
    }

protected:
    int replySize() const override { return 3; }
};

// The PC's UDP port for meter datagrams.
class UdpPortHandler : public ExchangeHandler
{
public:
    ParamList handle(const ParamList &request, quint16, LinkContext &link) override
    {
        // Port 0 is refused.
        if (!hasTypes(request, {TypeU16}) || request[0].toU16() == 0)
            return refuse(request, kResultBadRequest);
        link.announceMeterPort(request[0].toU16());
        return {Param::s32(0), Param::u16(request[0].toU16())};
    }

protected:
    int replySize() const override { return 2; }
};

// Meter time (ms until the subscription ends, 0 cancels), cycle (ms), memory
// and component.
class MeterSubscriptionHandler : public ExchangeHandler
{
public:
    ParamList handle(const ParamList &request, quint16, LinkContext &link) override
    {
        if (!hasTypes(request, {TypeU32, TypeU32, TypeU16, TypeU32}))
            return refuse(request, kResultBadRequest);
        const quint32 time = request[0].toU32();
        const quint32 cycle = request[1].toU32();
        // A running subscription needs a nonzero cycle, while a cancel (time 0) may carry any
        // cycle.
        if (time != 0 && cycle == 0)
            return refuse(request, kResultBadRequest);
        // Passed as memory, component, time and cycle; the reply echoes the four request
        // parameters unchanged.
        link.subscribeMeters(request[2].toU16(), request[3].toU32(), time, cycle);
        return {Param::s32(0), request[0], request[1], request[2], request[3]};
    }

protected:
    int replySize() const override { return 5; }
};

// Reading the clock (the keep-alive reads it too) and setting it.
class ClockHandler : public ExchangeHandler
{
public:
    ParamList handle(const ParamList &request, quint16, LinkContext &link) override
    {
        DeviceState &device = link.device();
        if (!request.isEmpty()) {
            // A set request is one byte string of at least 8 bytes, and only its first 8 are kept.
            if (!hasTypes(request, {TypeBytes}) || request[0].payload().size() < 8)
                return refuse(request, kResultBadRequest);
            device.clock = request[0].payload().left(8);
            link.note(QStringLiteral("clock set ") + describeClock(device.clock));
        }
        // Until a clock is set, each read reports the host's current local time.
        return {Param::s32(0), Param::bytes(device.clock.isEmpty() ? localClock() : device.clock)};
    }

protected:
    int replySize() const override { return 2; }

private:
    // "2024-12-31 23:59:00 day 2": the date and time as written, Sunday 0.
    static QString describeClock(const QByteArray &block)
    {
        // Layout: year with its high byte first in bytes 0 and 1, then month, day, weekday, hour,
        // minute and second. It is called only with the 8 bytes kept above, so every index read
        // exists.
        const auto byteAt = [&block](int offset) { return int(quint8(block[offset])); };
        return QStringLiteral("%1-%2-%3 %4:%5:%6 day %7")
            .arg(byteAt(0) << 8 | byteAt(1), 4, 10, QLatin1Char('0'))
            .arg(byteAt(2), 2, 10, QLatin1Char('0'))
            .arg(byteAt(3), 2, 10, QLatin1Char('0'))
            .arg(byteAt(5), 2, 10, QLatin1Char('0'))
            .arg(byteAt(6), 2, 10, QLatin1Char('0'))
            .arg(byteAt(7), 2, 10, QLatin1Char('0'))
            .arg(byteAt(4));
    }

    static QByteArray localClock()
    {
        const QDateTime now = QDateTime::currentDateTime();
        QByteArray block;
        appendU16(block, quint16(now.date().year()));
        block.append(char(now.date().month()));
        block.append(char(now.date().day()));
        // dayOfWeek runs from 1 (Monday) to 7 (Sunday), so % 7 turns Sunday into 0 and keeps the
        // rest.
        block.append(char(now.date().dayOfWeek() % 7)); // Sunday 0
        block.append(char(now.time().hour()));
        block.append(char(now.time().minute()));
        block.append(char(now.time().second()));
        // Eight bytes, the same layout the setter keeps and describeClock reads.
        return block;
    }
};

} // namespace

// All but the meter subscription and the clock share the first number 0x00.
void addControlHandlers(HandlerTable &table)
{
    table.add(0x00, 1, std::make_unique<LogonHandler>());
    table.add(0x00, 2, std::make_unique<LogonConfirmHandler>());
    table.add(0x00, 3, std::make_unique<DeviceModeHandler>());
    table.add(0x00, 4, std::make_unique<AmpModeHandler>());
    table.add(0x00, 5, std::make_unique<FileSyncHandler>());
    table.add(0x00, 9, std::make_unique<UdpPortHandler>());
    table.add(0x03, 0, std::make_unique<MeterSubscriptionHandler>());
    table.add(0xF0, 5, std::make_unique<ClockHandler>());
}

} // namespace devsim
