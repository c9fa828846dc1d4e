#include "device/generalHandlers.h"

#include "device/deviceState.h"
#include "device/exchangeHandler.h"
#include "device/resultCodes.h"

#include <QRegularExpression>

namespace devsim {

namespace {

constexpr quint16 kRead = 0x8010;
constexpr quint16 kWrite = 0x8000;
constexpr quint16 kSilentWrite = 0x0000;
constexpr int kMaxIndex = 0xFF;

const QByteArray kReboot = QByteArrayLiteral("REBOOT");
const QByteArray kGpiVoltage = QByteArrayLiteral("GPIIN_VOLTAGE");
const QString kDefaultVoltage = QStringLiteral("0.0");

// One byte string: a key with its index ("CURSCNNO[0]"), for a write followed
// by "=" and the value as one raw byte, which may be any byte, "=" included;
// or the command "REBOOT". A read answers the key, "=" and the value (the GPI
// voltage as text); a write echoes what it wrote. The GPI voltages are read
// only.
class GeneralStringHandler : public ExchangeHandler
{
public:
    ParamList handle(const ParamList &request, quint16 addressCode, LinkContext &link) override
    {
        if (request.size() != 1 || !hasTypes(request, {TypeBytes}))
            return refuse(request, kResultBadRequest);
        const QByteArray text = request[0].payload();
        const bool reading = addressCode == kRead;
        if (!reading && addressCode != kWrite && addressCode != kSilentWrite)
            return refuse(request, kResultBadRequest);
        if (text == kReboot) {
            if (reading)
                return refuse(request, kResultBadRequest);
            link.note(QStringLiteral("command REBOOT"));
            link.restartAfterReply();
            return {Param::s32(0), Param::bytes(kReboot)};
        }
        const int close = text.indexOf(']');
        QByteArray name;
        int index = 0;
        if (close < 0 || !parseKey(text.left(close + 1), name, index))
            return refuse(request, kResultBadRequest);
        const QByteArray key = text.left(close + 1);
        const QByteArray rest = text.mid(close + 1);
        DeviceState &device = link.device();
        if (reading && rest.isEmpty()) {
            QByteArray answer = key + '=';
            if (name == kGpiVoltage) {
                const QString voltage = device.gpiVoltages.value(quint8(index), kDefaultVoltage);
                answer += voltage.toUtf8();
                link.note(QStringLiteral("read %1=%2").arg(QString::fromLatin1(key), voltage));
            } else {
                const quint8 value = device.generalValues.value(QString::fromLatin1(key), 0);
                answer += char(value);
                link.note(QStringLiteral("read %1=%2").arg(QString::fromLatin1(key)).arg(value));
            }
            return {Param::s32(0), Param::bytes(answer)};
        }
        if (reading || name == kGpiVoltage || rest.size() != 2 || rest[0] != '=')
            return refuse(request, kResultBadRequest);
        const quint8 value = quint8(rest[1]);
        device.generalValues[QString::fromLatin1(key)] = value;
        link.note(QStringLiteral("write %1=%2").arg(QString::fromLatin1(key)).arg(value));
        return {Param::s32(0), Param::bytes(text)};
    }

protected:
    int replySize() const override { return 2; }

private:
    // A known key with a decimal index of one byte, no leading zeros.
    static bool parseKey(const QByteArray &key, QByteArray &name, int &index)
    {
        static const QRegularExpression pattern(QStringLiteral(
            "^(CURSCNNO|EDIT_FLAG|SYNCHRONISING|GPIIN_VOLTAGE)\\[(0|[1-9][0-9]{0,2})\\]$"));
        const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(key));
        if (!match.hasMatch())
            return false;
        index = match.captured(2).toInt();
        name = match.captured(1).toLatin1();
        return index <= kMaxIndex;
    }
};

} // namespace

void addGeneralHandlers(HandlerTable &table)
{
    table.add(0xF1, 0, std::make_unique<GeneralStringHandler>());
}

} // namespace devsim
