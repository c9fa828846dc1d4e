/*
 * Turns a string map into the one-line text and back. Writing wraps any value that holds "=" or
 * "," in angle brackets and joins "key=value" items with commas. Reading splits at commas outside
 * brackets when the text holds both bracket signs, then splits each item in two and strips one
 * bracket pair from the value. The variant forms only convert values to and from QString around
 * the string forms.
 */
#include "keyValueText.h"

#include "stringHelpers.h"

#include <QStringList>

namespace {

const QString itemSeparator = QStringLiteral(",");
const QString pairSeparator = QStringLiteral("=");

// Only checks that both signs occur somewhere, in any order and without pairing them.
bool holdsBothBrackets(const QString &text)
{
    return text.contains(QLatin1Char('<')) && text.contains(QLatin1Char('>'));
}

// Splits at commas that stand outside "<...>". The depth may go negative on a
// stray ">", after which commas stop separating until it returns to zero.
QStringList protectedItems(const QString &text)
{
    QStringList items;
    QString current;
    int depth = 0;
    for (const QChar c : text) {
        if (c == QLatin1Char('<'))
            ++depth;
        else if (c == QLatin1Char('>'))
            --depth;
        if (c == QLatin1Char(',') && depth == 0) {
            items.append(current);
            current.clear();
        } else {
            current.append(c);
        }
    }
    // A trailing empty item is dropped, but an empty item between two commas (",,") is kept.
    if (!current.isEmpty())
        items.append(current);
    return items;
}

QString unwrapValue(QString value)
{
    if (!holdsBothBrackets(value))
        return value;
    // Takes out the first "<" and the last ">" wherever they stand, so "<a,b>" gives "a,b" and
    // "x<y>z" gives "xyz".
    value.remove(value.indexOf(QLatin1Char('<')), 1);
    value.remove(value.lastIndexOf(QLatin1Char('>')), 1);
    return value;
}

} // namespace

QString stringMapToKeyValueText(const QMap<QString, QString> &map)
{
    QStringList items;
    // QMap iterates in ascending key order, so the items come out sorted by key.
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        QString value = it.value();
        if (value.contains(QLatin1Char('=')) || value.contains(QLatin1Char(',')))
            value = QLatin1Char('<') + value + QLatin1Char('>');
        items.append(joinPair(it.key(), value, pairSeparator));
    }
    return joinText(items, itemSeparator);
}

QString variantMapToKeyValueText(const QVariantMap &map)
{
    QMap<QString, QString> strings;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        strings.insert(it.key(), it.value().toString());
    return stringMapToKeyValueText(strings);
}

QMap<QString, QString> keyValueTextToStringMap(const QString &text)
{
    QMap<QString, QString> map;
    // A text without any "=" gives an empty map at once.
    if (!text.contains(pairSeparator))
        return map;
    const QStringList items =
        holdsBothBrackets(text) ? protectedItems(text) : splitText(text, itemSeparator);
    for (const QString &item : items) {
        const QStringList pair = splitInTwo(item, 0, pairSeparator);
        // A repeated key keeps the value of its last item.
        map.insert(pair.at(0), unwrapValue(pair.at(1)));
    }
    return map;
}

QVariantMap keyValueTextToVariantMap(const QString &text)
{
    QVariantMap result;
    const QMap<QString, QString> strings = keyValueTextToStringMap(text);
    for (auto it = strings.cbegin(); it != strings.cend(); ++it)
        result.insert(it.key(), it.value());
    return result;
}
