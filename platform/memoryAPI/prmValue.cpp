/*
 * Converts between a parameter's stored slot and the QVariant forms that requests send and readers
 * receive. Incoming values go through storedNumber or storedText. These refuse non-numbers, NaN,
 * invalid UTF-8 or a zero character, then fit the result to the parameter's type, range and
 * maximum length. Outgoing reads go through fillPrmKeys, which looks up the request's flags mask
 * in a fixed table of key sets. fillKeys then inserts only those keys, with each number turned
 * back into the variant type of its parameter type.
 */
#include "prmValue.h"

#include "stringHelpers.h"

#include <QStringDecoder>

#include <cmath>

namespace {

// One bit per key that a read can fill; each table row ORs together the keys that its mask reads.
enum prmKey : unsigned {
    keyVal = 1 << 0,
    keyStr = 1 << 1,
    keyUnit = 1 << 2,
    keyType = 1 << 3,
    keyMin = 1 << 4,
    keyMax = 1 << 5,
    keyFlags = 1 << 6,
    keyExbit = 1 << 7,
    keyDef = 1 << 8,
    keyStep = 1 << 9,
    keyMaxLength = 1 << 10,
};

struct maskKeys
{
    quint32 mask;
    unsigned keys;
};

// The masks in use are named sets, not bit fields: 16 reads value and type
// while 272 reads value and extension bits without the type.
constexpr maskKeys maskTable[] = {
    {511, keyVal | keyStr | keyUnit | keyType | keyMin | keyMax | keyFlags | keyExbit},
    {2, keyVal | keyMaxLength},
    {3, keyMax | keyMin | keyFlags},
    {4, keyDef},
    {8, keyStep},
    {16, keyVal | keyType},
    {19, keyVal | keyMax | keyMin},
    {24, keyVal | keyStep},
    {272, keyVal | keyExbit},
    {275, keyVal | keyExbit | keyMin | keyMax},
};

// Masked off before the table lookup, so a mask of 0x80000010 reads the same keys as 16.
constexpr quint32 acknowledgeBit = 0x80000000u;

// A missing flags value falls back to value and type. A value that does not convert to an unsigned
// number, or a mask that is not in maskTable, fails the whole read.
bool keysOfMask(const QVariant &flags, unsigned &keys)
{
    if (!flags.isValid()) {
        keys = keyVal | keyType;
        return true;
    }
    bool ok = false;
    const quint32 mask = flags.toUInt(&ok) & ~acknowledgeBit;
    if (!ok)
        return false;
    for (const maskKeys &entry : maskTable) {
        if (entry.mask == mask) {
            keys = entry.keys;
            return true;
        }
    }
    return false;
}

void fillKeys(QVariantMap &map, const prmLayout &prm, const prmSlot &slot, unsigned keys)
{
    if (keys & keyVal)
        map.insert(QStringLiteral("val"), valueOf(prm, slot));
    if (keys & keyStr)
        map.insert(QStringLiteral("str"), displayText(prm, slot));
    if (keys & keyUnit)
        map.insert(QStringLiteral("unit"), prm.unit);
    if (keys & keyType)
        map.insert(QStringLiteral("type"), uint(prm.type));
    // Text parameters report 0 for min and step, and maxLength - 1 for max, which is the room left
    // after the terminator; for example, maxLength 32 gives max 31.
    if (keys & keyMin)
        map.insert(QStringLiteral("min"), prm.isText() ? QVariant(0) : typedValue(prm.type, prm.min));
    if (keys & keyMax)
        map.insert(QStringLiteral("max"),
                   prm.isText() ? QVariant(prm.maxLength - 1) : typedValue(prm.type, prm.max));
    if (keys & keyFlags)
        map.insert(QStringLiteral("flags"), prm.flags);
    if (keys & keyExbit)
        map.insert(QStringLiteral("exbit"), int(slot.exbit));
    if (keys & keyDef)
        map.insert(QStringLiteral("def"), prm.isText() ? QVariant(prm.defText) : typedValue(prm.type, prm.def));
    if (keys & keyStep)
        map.insert(QStringLiteral("step"), prm.isText() ? QVariant(0) : typedValue(prm.type, prm.step));
    // maxLength is inserted only for text parameters, even when the mask asks for it.
    if ((keys & keyMaxLength) && prm.isText())
        map.insert(QStringLiteral("maxLength"), uint(prm.maxLength));
}

// Types 10, 11 and 12 are not rounded; every other type code counts as an integer.
bool isIntegerType(quint8 type) { return type != 10 && type != 12 && type != 11; }

} // namespace

// Integers are rounded half away from zero before clamping, so 2.5 becomes 3 and -2.5 becomes -3.
// Type 10 is clamped, narrowed to float and clamped again, because the float nearest a bound may
// lie just outside it.
double fitNumber(const prmLayout &prm, double value)
{
    if (isIntegerType(prm.type))
        value = std::round(value);
    else if (prm.type == 10)
        value = double(float(qBound(prm.min, value, prm.max)));
    return qBound(prm.min, value, prm.max);
}

// Maps and lists are refused outright. Strings are trimmed first, so " 12 " reads as 12. Infinity
// is not refused here; fitNumber clamps it to min or max.
bool storedNumber(const prmLayout &prm, const QVariant &value, double &out)
{
    const int id = value.metaType().id();
    if (id == QMetaType::QVariantMap || id == QMetaType::QVariantList || id == QMetaType::QStringList)
        return false;
    bool ok = false;
    const double number = id == QMetaType::QString ? value.toString().trimmed().toDouble(&ok)
                                                   : value.toDouble(&ok);
    if (!ok || std::isnan(number))
        return false;
    out = fitNumber(prm, number);
    return true;
}

QString fitText(const prmLayout &prm, const QString &text)
{
    return QString::fromUtf8(utf8Truncate(text, prm.maxLength));
}

// Byte arrays are decoded as stateless UTF-8 and refused on any invalid sequence; every other
// variant type, numbers included, is refused. The zero-character check runs after decoding, so an
// embedded zero is caught in both forms.
bool storedText(const prmLayout &prm, const QVariant &value, QString &out)
{
    QString text;
    switch (value.metaType().id()) {
    case QMetaType::QString:
        text = value.toString();
        break;
    case QMetaType::QByteArray: {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        text = decoder(value.toByteArray());
        if (decoder.hasError())
            return false;
        break;
    }
    default:
        return false;
    }
    if (text.contains(QChar(0)))
        return false;
    out = fitText(prm, text);
    return true;
}

// Types 4 to 6 read back as unsigned, 10 as float, 12 as double and every other code as int; for
// example, 300 with type 4 gives uint 300.
QVariant typedValue(quint8 type, double number)
{
    switch (type) {
    case 4:
    case 5:
    case 6:
        return QVariant(uint(number));
    case 10:
        return QVariant(float(number));
    case 12:
        return QVariant(number);
    default:
        return QVariant(int(number));
    }
}

QVariant valueOf(const prmLayout &prm, const prmSlot &slot)
{
    return prm.isText() ? QVariant(slot.text) : typedValue(prm.type, slot.num);
}

// Checks run in order: the infinity marker, then an index into the format's texts, then the number
// divided by scale. So 2 with texts {Off, On, Auto} shows Auto. Frequency formats of 1000 or more
// switch to kilo with two decimals: 12500 at scale 1 shows 12.50k.
QString displayText(const prmLayout &prm, const prmSlot &slot)
{
    if (prm.isText())
        return slot.text;
    const prmFormat &format = prm.format;
    if (format.hasInfinity && slot.num == format.infinity)
        return format.infinity < 0 ? QStringLiteral("-INFINITY") : QStringLiteral("INFINITY");
    if (!format.texts.isEmpty() && slot.num >= 0 && slot.num < format.texts.size())
        return format.texts.at(int(slot.num));
    const double shown = slot.num / format.scale;
    if (format.frequency && shown >= 1000)
        return QString::number(shown / 1000, 'f', 2) + QLatin1Char('k');
    return QString::number(shown, 'f', format.decimals);
}

// Leaves map untouched when the mask is refused.
bool fillPrmKeys(QVariantMap &map, const prmLayout &prm, const prmSlot &slot, const QVariant &flags)
{
    unsigned keys = 0;
    if (!keysOfMask(flags, keys))
        return false;
    fillKeys(map, prm, slot, keys);
    return true;
}

// Takes the keys from the first table row, the one whose mask is 511.
void fillFullRecord(QVariantMap &map, const prmLayout &prm, const prmSlot &slot)
{
    fillKeys(map, prm, slot, maskTable[0].keys);
}
