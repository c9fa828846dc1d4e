/*
 * Adds the writes that follow from one written parameter. addRelatedPrms reads the item's
 * "relatePrm" text and, for each keyword it contains, appends more addresses and values to the two
 * parallel lists. The speaker processor on/off keyword uses a fixed table of partner and
 * alternative components, keyed by component number. The pair on/off keywords build target rows of
 * component, channel, row and element name, and then resolve each element's number through
 * signalGetMemApiElmData. Every follower takes the first value already in values, and an
 * alternative takes 1 minus that value.
 */
#include "Abstractor.h"

namespace {

// One table row: the component switched, the components that take the same value, and the
// components that take the inverted value.
struct spkProcRow
{
    int cpt;
    QList<int> partners;
    QList<int> alternatives;
};

// A processor that is switched on takes its partner with it and turns its
// alternative off; the alternative in turn turns both partners off.
const QList<spkProcRow> &spkProcTable()
{
    static const QList<spkProcRow> table = {
        {40006, {40007}, {40014}},
        {40007, {40006}, {40014}},
        {40008, {40009}, {40015}},
        {40009, {40008}, {40015}},
        {40010, {40011}, {40016}},
        {40011, {40010}, {40016}},
        {40012, {40013}, {40017}},
        {40013, {40012}, {40017}},
        {40014, {}, {40006, 40007}},
        {40015, {}, {40008, 40009}},
        {40016, {}, {40010, 40011}},
        {40017, {}, {40012, 40013}},
    };
    return table;
}

// Finds the row by linear search of the static table, so the pointer it returns stays valid. A cpt
// that is missing or not numeric converts to 0, matches no row and gives nullptr.
const spkProcRow *findSpkProcRow(const QVariantMap &item)
{
    const int cpt = item.value(QStringLiteral("cpt")).toInt();
    for (const spkProcRow &row : spkProcTable()) {
        if (row.cpt == cpt)
            return &row;
    }
    return nullptr;
}

// The written item's own value, which every follower takes or inverts.
bool writtenValue(int &v, const QList<QVariantMap> &values)
{
    if (values.isEmpty())
        return false;
    v = values.first().value(QStringLiteral("value")).toInt();
    return true;
}

// Appends the address and the value together, so the two lists keep the same length.
void appendFollower(
    QList<QVariantMap> &values, QList<QVariantMap> &addresses, const QVariantMap &address, int v)
{
    addresses.append(address);
    values.append({{QStringLiteral("value"), v}});
}

void clearRows(QList<int> &cpts, QList<int> &xPos, QList<int> &yPos, QStringList &elementNames)
{
    cpts.clear();
    xPos.clear();
    yPos.clear();
    elementNames.clear();
}

} // namespace

// The keywords are matched as substrings, so one relatePrm text can trigger several kinds in the
// order written here. A failure returns false, and any followers already appended stay in the
// lists.
bool Abstractor::addRelatedPrms(
    QList<QVariantMap> &values, QList<QVariantMap> &addresses, const QVariantMap &item)
{
    const QString text = item.value(QStringLiteral("relatePrm")).toString();
    if (text.contains(QLatin1String("SpkProcOnOff")) && !spkProcOnOffPrms(values, addresses, item))
        return false;
    if (text.contains(QLatin1String("InPairOnOff")) && !pairOnOffPrms(values, addresses, item, 0))
        return false;
    if (text.contains(QLatin1String("OutPairOnOff")) && !pairOnOffPrms(values, addresses, item, 1))
        return false;
    return true;
}

// Only "cpt" changes from the written item's address. For example, writing 1 to 40006 appends
// 40007 with 1 and 40014 with 0.
bool Abstractor::spkProcOnOffPrms(
    QList<QVariantMap> &values, QList<QVariantMap> &addresses, const QVariantMap &item)
{
    int v = 0;
    if (!writtenValue(v, values))
        return false;
    QList<int> partners;
    QList<int> alternatives;
    spkProcPartners(partners, item);
    spkProcAlternatives(alternatives, item);
    QVariantMap address = item;
    for (int cpt : std::as_const(partners)) {
        address.insert(QStringLiteral("cpt"), cpt);
        appendFollower(values, addresses, address, v);
    }
    for (int cpt : std::as_const(alternatives)) {
        address.insert(QStringLiteral("cpt"), cpt);
        appendFollower(values, addresses, address, 1 - v);
    }
    return true;
}

// The four target lists must have equal lengths. Every element of a target component whose name
// matches gets a follower, so several matches give several writes.
bool Abstractor::pairOnOffPrms(
    QList<QVariantMap> &values, QList<QVariantMap> &addresses, const QVariantMap &item, int side)
{
    QList<int> cpts;
    QList<int> xPos;
    QList<int> yPos;
    QStringList elementNames;
    if (side == 0)
        inPairTargets(cpts, xPos, yPos, elementNames, item);
    else if (side == 1)
        outPairTargets(cpts, xPos, yPos, elementNames, item);
    else
        return false;
    if (xPos.size() != cpts.size() || yPos.size() != cpts.size()
        || elementNames.size() != cpts.size())
        return false;
    int v = 0;
    if (!writtenValue(v, values))
        return false;

    for (int row = 0; row < cpts.size(); ++row) {
        // A target shifted below the first channel has no channel to pair.
        if (xPos.at(row) < 0 || yPos.at(row) < 0)
            continue;
        QVariantMap target = item;
        target.insert(QStringLiteral("cpt"), cpts.at(row));
        QList<QVariantMap> elements;
        emit signalGetMemApiElmData(elements, target);
        for (const QVariantMap &element : std::as_const(elements)) {
            if (element.value(QStringLiteral("name")).toString() != elementNames.at(row))
                continue;
            target.insert(QStringLiteral("elm"), element.value(QStringLiteral("elm")).toInt());
            target.insert(QStringLiteral("xPos"), xPos.at(row));
            target.insert(QStringLiteral("yPos"), yPos.at(row));
            appendFollower(values, addresses, target, v);
        }
    }
    return true;
}

bool Abstractor::spkProcPartners(QList<int> &cpts, const QVariantMap &item)
{
    const spkProcRow *row = findSpkProcRow(item);
    cpts = row ? row->partners : QList<int>();
    return true;
}

bool Abstractor::spkProcAlternatives(QList<int> &cpts, const QVariantMap &item)
{
    const spkProcRow *row = findSpkProcRow(item);
    cpts = row ? row->alternatives : QList<int>();
    return true;
}

// Every target has yPos 0. For example, x 5 gives 20010 ("InPair") at x 5, 60000 and 60001 at x 5,
// and then 30001, 40001 and 40003 at x 1. With x 2, the last target has x -2, which pairOnOffPrms
// skips.
bool Abstractor::inPairTargets(QList<int> &cpts, QList<int> &xPos, QList<int> &yPos,
    QStringList &elementNames, const QVariantMap &item)
{
    clearRows(cpts, xPos, yPos, elementNames);
    const int x = item.value(QStringLiteral("xPos")).toInt();
    const auto add = [&](int cpt, const QString &name, int targetX) {
        cpts << cpt;
        elementNames << name;
        xPos << targetX;
        yPos << 0;
    };
    const QString pair = QStringLiteral("Pair");
    add(20010, QStringLiteral("InPair"), x);
    add(60000, pair, x);
    add(60001, pair, x);
    add(30001, pair, x - 4);
    if (x <= 5) {
        add(40001, pair, x - 4);
        add(40003, pair, x - 4);
    }
    return true;
}

// For example, y 3 gives the five components listed first at x 3, y 0, and then 20011 at x 0 with
// y 3, 7 and 11.
bool Abstractor::outPairTargets(QList<int> &cpts, QList<int> &xPos, QList<int> &yPos,
    QStringList &elementNames, const QVariantMap &item)
{
    clearRows(cpts, xPos, yPos, elementNames);
    const int y = item.value(QStringLiteral("yPos")).toInt();
    const auto add = [&](int cpt, int targetX, int targetY) {
        cpts << cpt;
        elementNames << QStringLiteral("Pair");
        xPos << targetX;
        yPos << targetY;
    };
    for (int cpt : {60002, 60003, 20013, 20012, 20014})
        add(cpt, y, 0);
    for (int offset : {0, 4, 8})
        add(20011, 0, y + offset);
    return true;
}
