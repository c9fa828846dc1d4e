// Bandwidth items: an equaliser band's width in octaves, shown through an
// alias of the band's Q item. The alias has no parameter of its own; its
// name has "PEQ_BW" where the Q item's has "PEQ_Q".

#include "Abstractor.h"

#include "mapGetters.h"
#include "parameterCodes.h"
#include "valueCurves.h"

#include <cmath>

namespace {

const QString qFragment = QStringLiteral("PEQ_Q");
const QString bandwidthFragment = QStringLiteral("PEQ_BW");

QString itemName(const QVariantMap &item)
{
    return item.value(QStringLiteral("itemName")).toString();
}

// A Q index as the table index it stands for; only numbers a table could
// hold are taken, so a wild one cannot overflow the conversion.
bool tableIndex(int &index, float q)
{
    if (!(std::fabs(q) < 1e6f))
        return false;
    index = int(q);
    return true;
}

// Position of the first item of that name among those that have a value
// text; -1 when there is none.
int indexOfItem(const QStringList &valueTexts, const QList<QVariantMap> &items, const QString &name)
{
    for (int i = 0; i < items.size() && i < valueTexts.size(); ++i) {
        if (itemName(items.at(i)) == name)
            return i;
    }
    return -1;
}

} // namespace

bool Abstractor::makeBandwidthItem(
    QVariantMap &bwItem, float q, float qMax, const QVariantMap &qItem)
{
    int index = 0;
    int top = 0;
    QString text;
    if (!tableIndex(index, q) || !tableIndex(top, qMax) || !bandwidthText(text, index, top))
        return false;
    QString name = itemName(qItem);
    if (!name.contains(qFragment))
        return false;
    bwItem = qItem;
    bwItem.insert(QStringLiteral("itemName"), name.replace(qFragment, bandwidthFragment));
    bwItem.insert(QStringLiteral("str"), text);
    return true;
}

bool Abstractor::bandwidthItemToQItem(QVariantMap &qItem, const QVariantMap &bwItem)
{
    qItem = bwItem;
    QString name = itemName(bwItem);
    if (!name.contains(bandwidthFragment))
        return false;
    qItem.insert(QStringLiteral("itemName"), name.replace(bandwidthFragment, qFragment));
    return true;
}

bool Abstractor::peqBwRelatedItem(
    QStringList &valueTexts, QList<QVariantMap> &items, float value, const QVariantMap &qItem)
{
    float qMax = 0;
    getMapFloat(qMax, qItem, "max");
    QVariantMap bwItem;
    if (!makeBandwidthItem(bwItem, value, qMax, qItem))
        return false;
    const int at = indexOfItem(valueTexts, items, itemName(qItem));
    if (at < 0 || valueTexts.at(at).isEmpty())
        return false;
    const QString valueText = valueTexts.at(at);
    for (const char *key : {"enable", "visible", "lock"})
        bwItem.insert(QString::fromLatin1(key), items.at(at).value(QString::fromLatin1(key)));
    valueTexts.append(valueText);
    items.append(bwItem);
    return true;
}

bool Abstractor::bandwidthItem(
    QStringList &valueTexts, QList<QVariantMap> &items, const QVariantMap &bwItem)
{
    QVariantMap qItem;
    if (!bandwidthItemToQItem(qItem, bwItem))
        return false;
    QVariantMap prm = readPrm(qItem, prmRead::wholeRecord);
    float value = 0;
    if (!prmToViewItem(value, qItem, prm))
        return false;
    QStringList positionTexts;
    QList<QVariantMap> positionItems;
    if (!toEditorValue(positionTexts, positionItems, value, qItem))
        return false;
    const int at = indexOfItem(positionTexts, positionItems, itemName(qItem));
    float qMax = 0;
    getMapFloat(qMax, qItem, "max");
    QVariantMap bwItem2;
    if (at < 0 || positionTexts.at(at).isEmpty() || !makeBandwidthItem(bwItem2, value, qMax, qItem))
        return false;
    valueTexts.append(positionTexts.at(at));
    items.append(bwItem2);
    return true;
}
