// The lookups between parameters and the editor's view items, the reply items
// of a read or a change, and the editor's registrations of components.

#include "Abstractor.h"

#include "abstractionTypes.h"
#include "mapGetters.h"
#include "parameterCodes.h"
#include "stringHelpers.h"

#include <climits>

namespace {

// A bit of the parameter's "flags"; when it is set, the item is reported as not visible.
constexpr quint32 hiddenFlag = 0x1000000;
// Bits of "exbit" that give the lock level. Level 2 wins when both bits are set, so 0x3000 gives
// lock 2.
constexpr qint32 lockLevel2Bit = 0x2000;
constexpr qint32 lockLevel1Bit = 0x1000;
// Joins ids as "mem/cpt/itemName" and joins the fields of get-table keys.
const QChar idSeparator = QLatin1Char('/');

// A flag column of a table row: any number but 0 sets it.
bool isSet(const QString &column)
{
    // Text that is not a number reads as 0, so it counts as not set.
    return column.toInt() != 0;
}

// A reply leaves out what a record holds as null (a related item that sets
// none of its own) as well as what it does not hold.
void insertPresent(
    attributeMap &out, const QString &outKey, const QVariantMap &record, const QString &key)
{
    const QVariant value = record.value(key);
    if (value.isValid())
        out.insert(outKey, value.toString());
}

} // namespace

bool Abstractor::prmChanged(QStringList &ids, QList<attributeMap> &values, const QVariantMap &prm,
    bool withGraphs, bool registeredOnly)
{
    bool unregistered = false;
    // Only with registeredOnly are changes for components without a registration dropped,
    // returning false. getPrm passes false, so a direct read skips this check.
    if (registeredOnly && isUnregistered(unregistered, prm) && unregistered)
        return false;
    float value = 0;
    QVariantMap item;
    // Turns the device record into the item and its float value. This fails when the component has
    // no registered name or the get table has no row for the parameter.
    if (!prmToViewItem(value, item, prm))
        return false;
    QStringList valueTexts;
    QList<QVariantMap> items;
    if (!toEditorValue(valueTexts, items, value, item))
        return false;
    if (withGraphs) {
        // The related items set their own state; the item's own pair keeps its.
        for (const char *key : {"enable", "visible", "lock"})
            item.insert(QString::fromLatin1(key), QVariant());
        // Related items are appended after the item's own ones. Any failure returns before the
        // reply is built, so ids and values stay untouched.
        if (!execRelateFunc(valueTexts, items, value, item))
            return false;
    }
    return makeReplyItems(ids, values, valueTexts, items);
}

bool Abstractor::getPrm(QStringList &ids, QList<attributeMap> &values, const QString &id)
{
    QVariantMap item;
    // Limits are not read here, so the item's max, min and flags are all 0.
    if (!viewItemToPrm(item, id, false))
        return false;
    qint32 abstType = 0;
    getMapInt(abstType, item, "abstType");
    // Graph and other composite items are rendered from the abstractor's own graphs instead of
    // from a single parameter read.
    if (isComposite(abstractionType(abstType)))
        return getCompositeItem(ids, values, item);
    QVariantMap prm;
    // The request is sent through the signal, and prm is then taken as the read's result, with no
    // registration check and no related functions.
    makePrmRequest(prm, item, prmRead::wholeRecord);
    emit signalGetMemApiPrmData(prm);
    return prmChanged(ids, values, prm, false, false);
}

bool Abstractor::prmToViewItem(float &value, QVariantMap &item, const QVariantMap &prm)
{
    QString cptName;
    // The name comes from the registered component names, so a component never named there has no
    // view item.
    if (!componentName(cptName, prm.value(QStringLiteral("mem")).toUInt(),
            prm.value(QStringLiteral("cpt")).toUInt()))
        return false;
    QStringList row;
    // A row with the wrong number of columns is refused, since the columns are read by fixed index
    // below.
    if (!findGetRow(row, prm, cptName, m_getTable) || row.size() != GetColumnCount)
        return false;

    QString str;
    toDisplayText(str, prm.value(QStringLiteral("str")).toString(), isSet(row.at(GetSpaceErase)),
        prm.value(QStringLiteral("unit")).toString(), isSet(row.at(GetAddUnit)));
    // A text parameter shows its raw "val", which replaces the space and unit handling done above.
    if (prmType(prm.value(QStringLiteral("type")).toInt()) == prmType::text)
        str = prm.value(QStringLiteral("val")).toString();
    short enable = 0;
    short visible = 0;
    short lock = 0;
    flagsToVisibility(enable, visible, prm);
    exbitToLock(lock, prm);

    // Cleared only after every lookup has succeeded, so a failure leaves the caller's item
    // untouched.
    item.clear();
    value = prm.value(QStringLiteral("val")).toFloat();
    // Only keys the record holds are copied; a missing key stays missing rather than becoming 0.
    for (const char *key : {"mem", "cpt", "elm", "xPos", "yPos", "prmNo", "index", "type", "max",
             "min", "flags", "exbit"}) {
        const QString name = QString::fromLatin1(key);
        if (prm.contains(name))
            item.insert(name, prm.value(name));
    }
    item.insert(QStringLiteral("cptName"), cptName);
    item.insert(QStringLiteral("itemName"), row.at(GetItemName));
    item.insert(QStringLiteral("abstType"), row.at(GetAbstType));
    item.insert(QStringLiteral("relateFunc"), row.at(GetRelateFunc));
    item.insert(QStringLiteral("spaceErase"), row.at(GetSpaceErase));
    item.insert(QStringLiteral("addUnit"), row.at(GetAddUnit));
    item.insert(QStringLiteral("str"), str);
    item.insert(QStringLiteral("enable"), int(enable));
    item.insert(QStringLiteral("visible"), int(visible));
    item.insert(QStringLiteral("lock"), int(lock));
    return true;
}

// The id decides which component is addressed: the row's component name is
// carried along but not compared with the one at that address.
bool Abstractor::viewItemToPrm(QVariantMap &item, const QString &id, bool withLimits)
{
    QStringList parts;
    // An id has exactly three parts, mem/cpt/itemName, as in "0/5/X"; two or four parts are
    // refused.
    if (!splitItemId(parts, id) || parts.size() != 3)
        return false;
    QString key;
    int mem = 0;
    int cpt = 0;
    if (!readMemCpt(key, mem, cpt,
            {{QStringLiteral("mem"), parts.at(0)}, {QStringLiteral("cpt"), parts.at(1)}}))
        return false;
    QStringList row;
    // The row is found by item name alone, so one row serves every component that uses that name.
    if (!findSetRow(row, parts.at(2), m_setTable) || row.size() != SetColumnCount)
        return false;
    item.clear();
    item.insert(QStringLiteral("mem"), mem);
    item.insert(QStringLiteral("cpt"), cpt);
    item.insert(QStringLiteral("cptName"), row.at(SetCptName));
    item.insert(QStringLiteral("elm"), row.at(SetElmNo).toInt());
    item.insert(QStringLiteral("xPos"), row.at(SetElmX).toInt());
    item.insert(QStringLiteral("yPos"), row.at(SetElmY).toInt());
    item.insert(QStringLiteral("prmNo"), row.at(SetPrmNo).toInt());
    item.insert(QStringLiteral("index"), row.at(SetPrmIdx).toInt());
    item.insert(QStringLiteral("type"), row.at(SetPrmType).toInt());
    item.insert(QStringLiteral("str"), QString());
    item.insert(QStringLiteral("itemName"), parts.at(2));
    item.insert(QStringLiteral("abstType"), row.at(SetAbstType).toInt());
    item.insert(QStringLiteral("defaultValSetType"), row.at(SetDefaultSetType).toInt());
    item.insert(QStringLiteral("capitalLetter"), row.at(SetCapitalLetter).toInt());
    item.insert(QStringLiteral("smallLetter"), row.at(SetSmallLetter).toInt());
    item.insert(QStringLiteral("relatePrm"), row.at(SetRelatePrm));
    float max = 0;
    float min = 0;
    int flags = 0;
    // Without limits, max, min and flags are 0. A failed limits read returns false with the item
    // already filled.
    if (withLimits && !readPrmLimits(max, min, flags, item))
        return false;
    item.insert(QStringLiteral("max"), max);
    item.insert(QStringLiteral("min"), min);
    item.insert(QStringLiteral("flags"), quint32(flags));
    return true;
}

bool Abstractor::componentName(QString &out, unsigned mem, unsigned cpt) const
{
    QString key;
    makeMemCptKey(key, mem, cpt);
    out = m_componentNames.value(key);
    // An empty stored name counts the same as having no entry.
    return !out.isEmpty();
}

bool Abstractor::findGetRow(
    QStringList &out, const QVariantMap &prm, const QString &cptName, const GetTable &table)
{
    QStringList fields{cptName};
    for (const char *key : {"elm", "xPos", "yPos", "prmNo", "index", "type"})
        fields.append(prm.value(QString::fromLatin1(key)).toString());
    // The key joins the name with six fields. For example, cptName "Compressor", elm 3, xPos 0,
    // yPos 1, prmNo 2, index 0 and type 4 give "Compressor/3/0/1/2/0/4". A missing field gives an
    // empty part.
    const auto row = table.constFind(fields.join(idSeparator));
    if (row == table.cend())
        return false;
    out = row.value();
    return true;
}

bool Abstractor::findSetRow(QStringList &out, const QString &itemName, const SetTable &table)
{
    const auto row = table.constFind(itemName);
    if (row == table.cend())
        return false;
    out = row.value();
    return true;
}

bool Abstractor::makeReplyItems(QStringList &ids, QList<attributeMap> &values,
    const QStringList &valueTexts, const QList<QVariantMap> &items)
{
    // Texts and items pair by position, so their counts must match, and an empty pair is refused.
    if (valueTexts.size() != items.size() || items.isEmpty())
        return false;
    // Entries are appended to ids and values, which are not cleared first.
    for (int i = 0; i < items.size(); ++i) {
        const QVariantMap &item = items.at(i);
        // The id is "mem/cpt/itemName"; for example, mem 0, cpt 5 and itemName "X" give "0/5/X".
        ids.append(QStringList{item.value(QStringLiteral("mem")).toString(),
            item.value(QStringLiteral("cpt")).toString(),
            item.value(QStringLiteral("itemName")).toString()}
                       .join(idSeparator));
        attributeMap reply{{QStringLiteral("value"), valueTexts.at(i)}};
        insertPresent(reply, QStringLiteral("string"), item, QStringLiteral("str"));
        for (const char *key : {"enable", "visible", "lock"})
            insertPresent(reply, QString::fromLatin1(key), item, QString::fromLatin1(key));
        values.append(reply);
    }
    return true;
}

bool Abstractor::toDisplayText(
    QString &out, const QString &in, bool spaceErase, const QString &unit, bool addUnit)
{
    out = in;
    // Every "INFINITY" becomes the single infinity sign, U+221E.
    out.replace(QStringLiteral("INFINITY"), QString(QChar(0x221E)));
    // Spaces are removed before the unit is added, so "12.0 " with unit "dB" and both flags set
    // gives "12.0dB". A space inside the unit survives.
    if (spaceErase)
        out.remove(QLatin1Char(' '));
    if (addUnit)
        out.append(unit);
    return true;
}

bool Abstractor::flagsToVisibility(short &enable, short &visible, const QVariantMap &prm)
{
    quint32 flags = 0;
    getMapUInt(flags, prm, "flags");
    // Items are always reported as enabled; only visibility depends on the flags.
    enable = 1;
    visible = (flags & hiddenFlag) ? 0 : 1;
    return true;
}

bool Abstractor::exbitToLock(short &lock, const QVariantMap &prm)
{
    qint32 exbit = 0;
    getMapInt(exbit, prm, "exbit");
    lock = (exbit & lockLevel2Bit) ? 2 : (exbit & lockLevel1Bit) ? 1 : 0;
    return true;
}

bool Abstractor::splitItemId(QStringList &out, const QString &text)
{
    // Empty text is refused, but any other text is split, even into empty parts.
    if (text.isEmpty())
        return false;
    out = text.split(idSeparator);
    return true;
}

// The meter service counts registrations by these texts, so "0/020012" and
// "0/20012" must reach it as the one component they name.
bool Abstractor::parseMemCpt(QVariantMap &out, const QString &text)
{
    const QStringList parts = text.split(idSeparator);
    // The text must have exactly two parts, mem and cpt, and each is rewritten by canonicalDecimal
    // before it is stored.
    if (parts.size() != 2)
        return false;
    out.insert(QStringLiteral("mem"), canonicalDecimal(parts.at(0)));
    out.insert(QStringLiteral("cpt"), canonicalDecimal(parts.at(1)));
    return true;
}

bool Abstractor::readMemCpt(QString &key, int &mem, int &cpt, const QVariantMap &memCpt)
{
    quint32 memNo = 0;
    quint32 cptNo = 0;
    if (!readDecimalNumber(memCpt.value(QStringLiteral("mem")).toString(), memNo)
        || !readDecimalNumber(memCpt.value(QStringLiteral("cpt")).toString(), cptNo)
        || memNo > quint32(INT_MAX) || cptNo > quint32(INT_MAX))
        return false;
    mem = int(memNo);
    cpt = int(cptNo);
    makeMemCptKey(key, memNo, cptNo);
    return true;
}

bool Abstractor::isUnregistered(bool &out, const QVariantMap &record) const
{
    QString key;
    makeMemCptKey(key, record.value(QStringLiteral("mem")).toUInt(),
        record.value(QStringLiteral("cpt")).toUInt());
    // A component with no entry reads as count 0 and so counts as unregistered.
    out = m_registCounts.value(key) < 1;
    return true;
}

// A registration whose graphs cannot be made is taken back whole, so that the
// editor's "ng" leaves the component as it was and a later registration tries
// again, rather than leaving it counted without its graphs.
bool Abstractor::registComponent(const QVariantMap &memCpt)
{
    QString key;
    int mem = 0;
    int cpt = 0;
    if (!readMemCpt(key, mem, cpt, memCpt))
        return false;
    // Each call adds one, and only the first call, at count 1, makes graphs.
    const int count = m_registCounts.value(key) + 1;
    m_registCounts.insert(key, count);
    // The cached meter points are dropped on every registration, repeats included.
    m_meterPoints.clear();
    if (count == 1 && !createGraphs(mem, cpt)) {
        // Removal clears whatever the failed creation left. Removing the count entry means the
        // next call is treated as a first registration again.
        removeGraphs(mem, cpt);
        m_registCounts.remove(key);
        return false;
    }
    return true;
}

bool Abstractor::unregistComponent(const QVariantMap &memCpt)
{
    QString key;
    int mem = 0;
    int cpt = 0;
    if (!readMemCpt(key, mem, cpt, memCpt))
        return false;
    const int count = m_registCounts.value(key);
    // Unregistering a component with no registration fails and changes nothing.
    if (count <= 0)
        return false;
    if (count > 1) {
        m_registCounts.insert(key, count - 1);
        return true;
    }
    // The entry is removed before the graphs, so the component ends up unregistered even if
    // removeGraphs fails.
    m_registCounts.remove(key);
    m_meterPoints.clear();
    return removeGraphs(mem, cpt);
}
