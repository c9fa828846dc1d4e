/*
 * Converts parameter addresses between slash-separated text, message parameters and an ordering
 * key, and keeps the device's values in a map ordered by address. loadText parses seed text line
 * by line through fromText and setValueText, which encodes each value text into a type code and
 * bytes. find, put and valueText serve the handlers and readers. Loading stops at the first bad
 * line, and the lines before it stay stored.
 */
#include "device/parameterStore.h"

#include "codec/valueCodec.h"

#include <QRegularExpression>
#include <QStringList>

#include <tuple>

namespace devsim {

QString ParamAddress::text() const
{
    return QStringLiteral("%1/%2/%3/%4/%5/%6/%7")
        .arg(mem)
        .arg(cpt)
        .arg(elm)
        .arg(xPos)
        .arg(yPos)
        .arg(prmNo)
        .arg(index);
}

// Any field count other than seven fails. out is written only after all fields pass, so a failure
// leaves it unchanged.
bool ParamAddress::fromText(const QString &text, ParamAddress &out)
{
    const QStringList fields = text.split(QLatin1Char('/'));
    if (fields.size() != 7)
        return false;
    quint64 values[7] = {};
    const quint64 limits[7] = {0xFFFF, 0xFFFFFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFFFFFF};
    for (int i = 0; i < 7; ++i) {
        bool ok = false;
        values[i] = fields[i].toULongLong(&ok, 10);
        // Each field must parse as decimal and stay within its field's width. For example,
        // "0/1/0/0/0/2/0" gives mem 0, cpt 1 and prmNo 2, while a first field of 70000 fails
        // because it is above 0xFFFF. An empty field fails to parse.
        if (!ok || values[i] > limits[i])
            return false;
    }
    out.mem = quint16(values[0]);
    out.cpt = quint32(values[1]);
    out.elm = quint16(values[2]);
    out.xPos = quint16(values[3]);
    out.yPos = quint16(values[4]);
    out.prmNo = quint16(values[5]);
    out.index = quint32(values[6]);
    return true;
}

bool ParamAddress::fromParams(const ParamList &params, ParamAddress &out)
{
    // Only the count is checked here, not the parameter types; ParameterHandler checks the types
    // before calling.
    if (params.size() < 7)
        return false;
    out.mem = params[0].toU16();
    out.cpt = params[1].toU32();
    out.elm = params[2].toU16();
    out.xPos = params[3].toU16();
    out.yPos = params[4].toU16();
    out.prmNo = params[5].toU16();
    out.index = params[6].toU32();
    return true;
}

ParamList ParamAddress::toParams() const
{
    return {Param::u16(mem), Param::u32(cpt), Param::u16(elm), Param::u16(xPos), Param::u16(yPos),
        Param::u16(prmNo), Param::u32(index)};
}

bool ParamAddress::operator<(const ParamAddress &o) const
{
    // Fields are compared in order, memory first. operator== is built on this comparison, so two
    // addresses are equal as map keys only when all seven fields match.
    return std::tie(mem, cpt, elm, xPos, yPos, prmNo, index)
        < std::tie(o.mem, o.cpt, o.elm, o.xPos, o.yPos, o.prmNo, o.index);
}

bool ParameterStore::loadText(const QString &text, QString *error)
{
    // A line is an address token, whitespace, a decimal type number, then optionally one
    // whitespace and the rest of the line as the value. For example, "0/1/1/0/0/1/0 4 192" gives
    // type 4 and value "192". Since only one whitespace is consumed, extra spaces become part of
    // the value, and a missing value gives an empty text.
    static const QRegularExpression line(QStringLiteral("^(\\S+)\\s+(\\d+)(?:\\s(.*))?$"));
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QString trimmed = lines[i].trimmed();
        // Lines are trimmed first, so indented comments are skipped too. The error message counts
        // lines from 1.
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
            continue;
        const QRegularExpressionMatch match = line.match(trimmed);
        ParamAddress address;
        if (!match.hasMatch() || !ParamAddress::fromText(match.captured(1), address)
            || !setValueText(address, match.captured(2).toInt(), match.captured(3))) {
            if (error)
                *error = QStringLiteral("line %1: bad parameter \"%2\"").arg(i + 1).arg(trimmed);
            return false;
        }
    }
    return true;
}

bool ParameterStore::setValueText(const ParamAddress &address, int typeNumber, const QString &value)
{
    StoredValue stored;
    // valueTypeCode giving 0 is taken as an unknown type number and rejected. The insert replaces
    // any earlier value at the same address, so a later seed line overrides an earlier one.
    stored.typeCode = valueTypeCode(typeNumber);
    if (!stored.typeCode || !encodeValueText(typeNumber, value, stored.bytes))
        return false;
    m_values.insert(address, stored);
    return true;
}

const StoredValue *ParameterStore::find(const ParamAddress &address) const
{
    const auto it = m_values.constFind(address);
    // The pointer refers to the map's own entry. ParameterHandler looks the value up again after
    // put rather than reusing an earlier pointer.
    return it == m_values.constEnd() ? nullptr : &it.value();
}

QString ParameterStore::valueText(const ParamAddress &address) const
{
    const StoredValue *value = find(address);
    // A missing address gives an empty text, the same as a value whose text is empty.
    return value ? decodeValueText(valueTypeNumber(value->typeCode), value->bytes) : QString();
}

QString ParameterStore::defaultSeed()
{
    // The text uses the format loadText reads, so every line must pass fromText and setValueText
    // for the seed to load in full.
    return QStringLiteral("# device label and settings of the main memory, component 1\n"
                          "0/1/0/0/0/2/0 11 QAD2470\n"
                          "0/1/8/0/0/1/0 5 0\n"
                          "0/1/2/0/0/0/0 5 0\n"
                          "0/1/4/0/0/0/0 5 0\n"
                          "0/1/4/0/0/1/0 5 0\n"
                          "0/1/4/0/0/2/0 5 0\n"
                          "0/1/6/0/0/0/0 5 0\n"
                          "0/1/6/0/0/1/0 5 0\n"
                          "0/1/6/0/0/2/0 5 0\n"
                          "0/1/6/0/0/3/0 5 0\n"
                          "# network settings: automatic addressing, then address, mask and\n"
                          "# gateway one octet per index\n"
                          "0/1/1/0/0/3/0 6 1\n"
                          "0/1/1/0/0/1/0 4 192\n"
                          "0/1/1/0/0/1/1 4 168\n"
                          "0/1/1/0/0/1/2 4 0\n"
                          "0/1/1/0/0/1/3 4 10\n"
                          "0/1/1/0/0/4/0 4 255\n"
                          "0/1/1/0/0/4/1 4 255\n"
                          "0/1/1/0/0/4/2 4 255\n"
                          "0/1/1/0/0/4/3 4 0\n"
                          "0/1/1/0/0/5/0 4 192\n"
                          "0/1/1/0/0/5/1 4 168\n"
                          "0/1/1/0/0/5/2 4 0\n"
                          "0/1/1/0/0/5/3 4 1\n"
                          "# the device's own memory\n"
                          "1024/1/0/0/0/0/0 5 1\n"
                          "1024/1/1/0/0/0/0 5 0\n"
                          "1024/1/1/0/0/1/0 5 0\n"
                          "1024/1/1/0/0/2/0 5 0\n"
                          "1024/1/5/0/0/0/0 5 0\n"
                          "1024/1/5/1/0/0/0 5 0\n"
                          "1024/1/7/0/0/0/0 5 0\n");
}

} // namespace devsim
