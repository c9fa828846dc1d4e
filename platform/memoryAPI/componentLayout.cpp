/*
 * Turns a database map into a checked componentLayout. parseComponentLayout walks the elements,
 * parseElement reads each element's parameters, and parsePrm reads each parameter, with
 * parseFormat for its display form. Every numeric read goes through readNumber or readCount, so a
 * value that does not convert to a finite number, or falls outside its range, fails the whole
 * layout. Errors are built from the inside out, each level adding its name in front, as in "mixer:
 * eq: bad count of prmNo 5". A layout is returned only when it is complete; on any failure the
 * result is null and error is set.
 */
#include "componentLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Caps that keep a faulty database from making the engine allocate without bound.
constexpr int maxElements = 256;
constexpr int maxPositionsPerAxis = 1024;
constexpr quint32 maxIndexCount = 1024;
// 2^20 slots in total over all elements of one component, checked as each element is added.
constexpr quint64 maxSlotsPerComponent = 1u << 20;
constexpr int maxTextLength = 1024;

// A missing key leaves out untouched and succeeds unless the key is required. A value that does
// not convert, or converts to NaN or an infinity, fails.
bool readNumber(const QVariantMap &map, const char *key, double &out, bool required)
{
    const QVariant value = map.value(QLatin1String(key));
    if (!value.isValid())
        return !required;
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return false;
    out = number;
    return true;
}

bool readCount(const QVariantMap &map, const char *key, quint32 limit, quint32 &out)
{
    // Starts from the caller's value, so an absent key keeps that default (1 for every count read
    // here) and still passes the range check below.
    double number = out;
    if (!readNumber(map, key, number, false))
        return false;
    // Counts are whole numbers from 1 to limit: 0, 2.5 or limit+1 all fail.
    if (number < 1 || number > limit || number != std::floor(number))
        return false;
    out = quint32(number);
    return true;
}

bool isIntegral(double value) { return value == std::floor(value); }

bool parseFormat(const QVariantMap &map, prmFormat &format)
{
    // An absent scale keeps the field's current value, which must still be above zero.
    if (!readNumber(map, "scale", format.scale, false) || format.scale <= 0)
        return false;
    // Absent decimals mean 0; values from 0 to 6 are accepted.
    double decimals = 0;
    if (!readNumber(map, "decimals", decimals, false) || decimals < 0 || decimals > 6)
        return false;
    format.decimals = int(decimals);
    format.frequency = map.value(QStringLiteral("frequency")).toBool();
    format.texts = map.value(QStringLiteral("texts")).toStringList();
    // The key's presence alone turns infinity on, and its value is then required to be a number.
    if (map.contains(QStringLiteral("infinity"))) {
        format.hasInfinity = true;
        if (!readNumber(map, "infinity", format.infinity, true))
            return false;
    }
    return true;
}

bool parsePrm(const QVariantMap &map, prmLayout &prm, QString &error)
{
    double number = 0;
    // prmNo must be an integer from 0 to 65535 so it fits a quint16.
    if (!readNumber(map, "no", number, true) || number < 0 || number > 0xFFFF
        || !isIntegral(number)) {
        error = QStringLiteral("bad prmNo");
        return false;
    }
    prm.prmNo = quint16(number);
    prm.name = map.value(QStringLiteral("name")).toString();
    // Types 1 to 12. typeRange covers every one of them except 11, which the isText branch handles
    // before typeRange is called.
    if (!readNumber(map, "type", number, true) || number < 1 || number > 12
        || !isIntegral(number)) {
        error = QStringLiteral("bad type of prmNo %1").arg(prm.prmNo);
        return false;
    }
    prm.type = quint8(number);
    // count defaults to 1 and may go up to 1024 indexes.
    if (!readCount(map, "count", maxIndexCount, prm.count)) {
        error = QStringLiteral("bad count of prmNo %1").arg(prm.prmNo);
        return false;
    }
    prm.unit = map.value(QStringLiteral("unit")).toString();
    double flags = 0;
    double exbit = 0;
    // flags must fit 32 bits and exbit 16 bits; when absent, both stay 0.
    if (!readNumber(map, "flags", flags, false) || flags < 0 || flags > 0xFFFFFFFFu
        || !readNumber(map, "exbit", exbit, false) || exbit < 0 || exbit > 0xFFFF) {
        error = QStringLiteral("bad flags of prmNo %1").arg(prm.prmNo);
        return false;
    }
    prm.flags = quint32(flags);
    prm.exbit = quint16(exbit);
    if (!parseFormat(map, prm.format)) {
        error = QStringLiteral("bad display form of prmNo %1").arg(prm.prmNo);
        return false;
    }
    // Text parameters take no numeric limits, only maxLength and a default text.
    if (prm.isText()) {
        double maxLength = 0;
        if (!readNumber(map, "maxLength", maxLength, true) || maxLength < 2
            || maxLength > maxTextLength) {
            error = QStringLiteral("bad maxLength of prmNo %1").arg(prm.prmNo);
            return false;
        }
        prm.maxLength = int(maxLength);
        prm.defText = map.value(QStringLiteral("def")).toString();
        // maxLength counts the terminating zero, so the default's UTF-8 bytes must stay below it:
        // maxLength 8 allows a default of at most 7 bytes.
        if (prm.defText.toUtf8().size() >= prm.maxLength) {
            error = QStringLiteral("default text too long for prmNo %1").arg(prm.prmNo);
            return false;
        }
        return true;
    }
    double lowest = 0;
    double highest = 0;
    // The result is not checked. Type 11 has already returned above, so every type left in 1..12
    // sets lowest and highest.
    typeRange(prm.type, lowest, highest);
    // Requires min <= def <= max, all inside the type's wire range. step is optional (default 1)
    // but must not be negative. For example, type 4 with min 0 and max 300 fails because 300 >
    // 255.
    if (!readNumber(map, "min", prm.min, true) || !readNumber(map, "max", prm.max, true)
        || !readNumber(map, "def", prm.def, true) || !readNumber(map, "step", prm.step, false)
        || prm.min > prm.max || prm.def < prm.min || prm.def > prm.max || prm.min < lowest
        || prm.max > highest || prm.step < 0) {
        error = QStringLiteral("bad limits of prmNo %1").arg(prm.prmNo);
        return false;
    }
    return true;
}

bool parseElement(const QVariantMap &map, elmLayout &elm, QString &error)
{
    elm.name = map.value(QStringLiteral("name")).toString();
    // Position counts default to 1 when absent.
    quint32 x = 1;
    quint32 y = 1;
    if (!readCount(map, "x", maxPositionsPerAxis, x) || !readCount(map, "y", maxPositionsPerAxis, y)) {
        error = QStringLiteral("bad position counts of element %1").arg(elm.name);
        return false;
    }
    elm.xCount = quint16(x);
    elm.yCount = quint16(y);
    for (const QVariant &entry : map.value(QStringLiteral("prms")).toList()) {
        prmLayout prm;
        if (!parsePrm(entry.toMap(), prm, error)) {
            error = elm.name + QStringLiteral(": ") + error;
            return false;
        }
        elm.prms.append(prm);
    }
    // Sorting by prmNo puts duplicates side by side for the check below, and lets prmIndex use a
    // binary search.
    std::sort(elm.prms.begin(), elm.prms.end(),
              [](const prmLayout &a, const prmLayout &b) { return a.prmNo < b.prmNo; });
    for (int i = 1; i < elm.prms.size(); ++i) {
        if (elm.prms[i].prmNo == elm.prms[i - 1].prmNo) {
            error = QStringLiteral("prmNo %1 twice in element %2").arg(elm.prms[i].prmNo).arg(elm.name);
            return false;
        }
    }
    // Offsets are a running sum of counts: counts 1, 4 and 2 give offsets 0, 1 and 5, and 7 slots
    // per position.
    for (const prmLayout &prm : elm.prms) {
        elm.prmOffsets.append(elm.slotsPerPosition);
        elm.slotsPerPosition += prm.count;
    }
    return true;
}

} // namespace

// A binary search over prms, which works because parseElement sorted them. Returns -1 when the
// number is absent.
int elmLayout::prmIndex(quint16 prmNo) const
{
    const auto found = std::lower_bound(prms.begin(), prms.end(), prmNo,
                                        [](const prmLayout &p, quint16 no) { return p.prmNo < no; });
    if (found == prms.end() || found->prmNo != prmNo)
        return -1;
    return int(found - prms.begin());
}

// Types that share a case share a range. Any other type, 11 included, returns false and leaves
// lowest and highest untouched.
bool typeRange(quint8 type, double &lowest, double &highest)
{
    switch (type) {
    case 1:
    case 7:
        lowest = -128, highest = 127;
        return true;
    case 2:
    case 8:
        lowest = -32768, highest = 32767;
        return true;
    case 3:
    case 9:
        lowest = -2147483648.0, highest = 2147483647.0;
        return true;
    case 4:
        lowest = 0, highest = 255;
        return true;
    case 5:
        lowest = 0, highest = 65535;
        return true;
    case 6:
        lowest = 0, highest = 4294967295.0;
        return true;
    case 10:
        lowest = -double(std::numeric_limits<float>::max());
        highest = double(std::numeric_limits<float>::max());
        return true;
    case 12:
        lowest = -std::numeric_limits<double>::max();
        highest = std::numeric_limits<double>::max();
        return true;
    default:
        return false;
    }
}

// cptName and dbName sit at the top level of the map; everything else is read from under
// cptLayoutKey.
std::shared_ptr<const componentLayout> parseComponentLayout(const QVariantMap &map, QString &error)
{
    auto layout = std::make_shared<componentLayout>();
    layout->cptName = map.value(QStringLiteral("cptName")).toString();
    layout->dbName = map.value(QStringLiteral("dbName")).toString();
    const QVariantMap body = map.value(QLatin1String(cptLayoutKey)).toMap();
    layout->shortName = body.value(QStringLiteral("shortName")).toString();
    if (layout->cptName.isEmpty() || layout->dbName.isEmpty() || layout->shortName.isEmpty()) {
        error = QStringLiteral("component without cptName, dbName or shortName");
        return nullptr;
    }
    const QVariantList elements = body.value(QStringLiteral("elements")).toList();
    // Between 1 and 256 elements.
    if (elements.isEmpty() || elements.size() > maxElements) {
        error = QStringLiteral("%1: bad element count").arg(layout->cptName);
        return nullptr;
    }
    quint64 slotTotal = 0;
    for (const QVariant &entry : elements) {
        elmLayout elm;
        if (!parseElement(entry.toMap(), elm, error)) {
            error = layout->cptName + QStringLiteral(": ") + error;
            return nullptr;
        }
        // Slots add up as positions times slotsPerPosition: 2 by 4 positions with 7 slots each add
        // 56. The sum is kept in 64 bits and checked after each element, so parsing stops at the
        // first element that pushes it past the cap.
        slotTotal += quint64(elm.positions()) * elm.slotsPerPosition;
        if (slotTotal > maxSlotsPerComponent) {
            error = QStringLiteral("%1: too many parameters").arg(layout->cptName);
            return nullptr;
        }
        layout->elements.append(elm);
    }
    return layout;
}
