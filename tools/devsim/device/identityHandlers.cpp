#include "device/identityHandlers.h"

#include "device/deviceState.h"
#include "device/exchangeHandler.h"
#include "device/resultCodes.h"

#include <QTimer>

#include <climits>
#include <functional>
#include <map>

namespace devsim {

namespace {

constexpr quint16 kSettings = 0xF0;
constexpr quint16 kIdentifyCommand = 1;
constexpr int kRuleBlockSize = 12;

// Where the network settings are kept: memory 0, component 1, element 1;
// the address, mask and gateway one octet per index, first octet at 0.
constexpr quint16 kDhcpPrm = 3;
constexpr quint16 kAddressPrm = 1;
constexpr quint16 kMaskPrm = 4;
constexpr quint16 kGatewayPrm = 5;

ParamAddress networkAddress(quint16 prmNo, quint32 index)
{
    ParamAddress address;
    address.cpt = 1;
    address.elm = 1;
    address.prmNo = prmNo;
    address.index = index;
    return address;
}

quint32 storedNumber(const ParameterStore &store, quint16 prmNo, quint32 index)
{
    return store.valueText(networkAddress(prmNo, index)).toUInt();
}

// "C0.A8.00.0A": each octet in two hexadecimal digits.
QString octetsText(const ParameterStore &store, quint16 prmNo)
{
    QStringList octets;
    for (quint32 i = 0; i < 4; ++i)
        octets << QStringLiteral("%1")
                      .arg(storedNumber(store, prmNo, i) & 0xFF, 2, 16, QLatin1Char('0'))
                      .toUpper();
    return octets.join(QLatin1Char('.'));
}

// One timer per indication that was switched on for a time; when it runs
// out, the indication goes off.
class OffTimers
{
public:
    // Stops the indication's timer, and starts it again for a time above 0.
    void arm(int key, quint16 seconds, double scale, const std::function<void()> &off)
    {
        std::unique_ptr<QTimer> &timer = m_timers[key];
        if (!timer) {
            timer = std::make_unique<QTimer>();
            timer->setSingleShot(true);
        }
        timer->stop();
        timer->disconnect();
        if (seconds == 0)
            return;
        QObject::connect(timer.get(), &QTimer::timeout, off);
        const double ms = qBound(0.0, seconds * 1000.0 * scale, double(INT_MAX));
        timer->start(int(ms));
    }

private:
    std::map<int, std::unique_ptr<QTimer>> m_timers;
};

bool isSwitch(const Param &param)
{
    return param.type() == TypeU16 && param.toU16() <= 1;
}

// (0xF0, 1): no parameter reads the indication; the switch (1 or 0) and an
// optional time in seconds set it. Each change is notified on (0xF0, 1).
class IdentifyHandler : public ExchangeHandler
{
public:
    ParamList handle(const ParamList &request, quint16, LinkContext &link) override
    {
        DeviceState &device = link.device();
        if (request.isEmpty())
            return {Param::s32(0), Param::u16(device.identify ? 1 : 0)};
        if (request.size() > 2 || !isSwitch(request[0])
            || (request.size() == 2 && request[1].type() != TypeU16))
            return refuse(request, kResultBadRequest);
        const bool on = request[0].toU16() == 1;
        const quint16 seconds = request.size() == 2 ? request[1].toU16() : 0;
        if (device.identify != on)
            link.notifyAfterReply(kSettings, kIdentifyCommand, {Param::u16(on ? 1 : 0)});
        device.identify = on;
        m_timers.arm(0, on ? seconds : 0, device.identifyTimeScale, [&device] {
            device.identify = false;
            if (device.notifyLinks)
                device.notifyLinks(kSettings, kIdentifyCommand, {Param::u16(0)});
        });
        return {Param::s32(0), request[0], Param::u16(seconds)};
    }

protected:
    int replySize() const override { return 3; }

private:
    OffTimers m_timers;
};

// (0xF0, 6): the panel number alone reads a wall panel's indication; with
// the switch and an optional time it sets it.
class PanelIdentifyHandler : public ExchangeHandler
{
public:
    ParamList handle(const ParamList &request, quint16, LinkContext &link) override
    {
        if (request.isEmpty() || request.size() > 3 || request[0].type() != TypeU16)
            return refuse(request, kResultBadRequest);
        DeviceState &device = link.device();
        const quint16 panel = request[0].toU16();
        if (request.size() == 1)
            return {Param::s32(0), request[0], Param::u16(device.panelIdentify.value(panel))};
        if (!isSwitch(request[1]) || (request.size() == 3 && request[2].type() != TypeU16))
            return refuse(request, kResultBadRequest);
        const bool on = request[1].toU16() == 1;
        const quint16 seconds = request.size() == 3 ? request[2].toU16() : 0;
        device.panelIdentify[panel] = on;
        m_timers.arm(panel, on ? seconds : 0, device.identifyTimeScale,
            [&device, panel] { device.panelIdentify[panel] = false; });
        return {Param::s32(0), request[0], request[1], Param::u16(seconds)};
    }

protected:
    int replySize() const override { return 4; }

private:
    OffTimers m_timers;
};

// (0xF0, 2): the identity texts as the device's table holds them.
class ExistCheckHandler : public ExchangeHandler
{
public:
    ParamList handle(const ParamList &request, quint16, LinkContext &link) override
    {
        if (!request.isEmpty())
            return refuse(request, kResultBadRequest);
        ParamList reply{Param::s32(0)};
        for (const QByteArray &text : std::as_const(link.device().identityTexts))
            reply << Param::bytes(text);
        return reply;
    }

protected:
    int replySize() const override { return 2; }
};

// (0xF0, 4): no parameter reads the rule; the enable byte, both 12-byte
// rule blocks and the offset write it. Either way the rule kept comes back.
class DstHandler : public ExchangeHandler
{
public:
    ParamList handle(const ParamList &request, quint16, LinkContext &link) override
    {
        DeviceState &device = link.device();
        if (!request.isEmpty()) {
            if (request.size() != 4 || !hasTypes(request, {TypeU8, TypeBytes, TypeBytes, TypeS16})
                || request[0].toU8() > 1 || request[1].payload().size() != kRuleBlockSize
                || request[2].payload().size() != kRuleBlockSize)
                return refuse(request, kResultBadRequest);
            device.dstEnable = request[0].toU8();
            device.dstStart = request[1].payload();
            device.dstEnd = request[2].payload();
            device.dstOffsetMinutes = request[3].toS16();
            link.note(QStringLiteral("dst set enable %1 start %2 end %3 offset %4")
                          .arg(device.dstEnable)
                          .arg(describeRule(device.dstStart), describeRule(device.dstEnd))
                          .arg(device.dstOffsetMinutes));
        }
        return {Param::s32(0), Param::u8(device.dstEnable), Param::bytes(device.dstStart),
            Param::bytes(device.dstEnd), Param::u16(quint16(device.dstOffsetMinutes))};
    }

protected:
    int replySize() const override { return 5; }

private:
    // The six big-endian fields of a rule block, an unused one (0xFFFF) as
    // "-": "month 3 day 29 week - weekday - 02:00".
    static QString describeRule(const QByteArray &block)
    {
        QStringList fields;
        for (int i = 0; i < kRuleBlockSize / 2; ++i) {
            const quint16 value = quint16(quint8(block[2 * i]) << 8 | quint8(block[2 * i + 1]));
            fields << (value == 0xFFFF ? QStringLiteral("-") : QString::number(value));
        }
        return QStringLiteral("month %1 day %2 week %3 weekday %4 %5:%6")
            .arg(fields[0], fields[1], fields[2], fields[3])
            .arg(fields[4].rightJustified(2, QLatin1Char('0')),
                fields[5].rightJustified(2, QLatin1Char('0')));
    }
};

// (0xF0, 7): the network settings as the parameters hold them, so a setting
// written as parameters shows in the next read.
class NetSettingHandler : public ExchangeHandler
{
public:
    ParamList handle(const ParamList &request, quint16, LinkContext &link) override
    {
        if (!request.isEmpty())
            return refuse(request, kResultBadRequest);
        const ParameterStore &store = link.device().parameters;
        const bool dhcp = storedNumber(store, kDhcpPrm, 0) != 0;
        return {Param::s32(0), Param::text(QStringLiteral("IPMODE=") + (dhcp ? "DHCP" : "FIXED")),
            Param::text(QStringLiteral("UIP=") + octetsText(store, kAddressPrm)),
            Param::text(QStringLiteral("SUB=") + octetsText(store, kMaskPrm)),
            Param::text(QStringLiteral("GATE=") + octetsText(store, kGatewayPrm))};
    }

protected:
    int replySize() const override { return 2; }
};

} // namespace

void addIdentityHandlers(HandlerTable &table)
{
    table.add(kSettings, kIdentifyCommand, std::make_unique<IdentifyHandler>());
    table.add(kSettings, 2, std::make_unique<ExistCheckHandler>());
    table.add(kSettings, 4, std::make_unique<DstHandler>());
    table.add(kSettings, 6, std::make_unique<PanelIdentifyHandler>());
    table.add(kSettings, 7, std::make_unique<NetSettingHandler>());
}

} // namespace devsim
