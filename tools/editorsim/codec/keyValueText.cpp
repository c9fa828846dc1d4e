/*
 * Turns a TextMap into one line of comma-separated key=value items and back. The writer wraps each
 * value holding ',' or '=' in angle brackets. The reader splits the text with topLevelItems, which
 * skips commas inside brackets by counting their nesting depth, then strips one bracket pair from
 * each value.
 */
#include "codec/keyValueText.h"

#include <QStringList>

namespace editorsim {

namespace {

bool needsWrapping(const QString &value)
{
    return value.contains(QLatin1Char(',')) || value.contains(QLatin1Char('='));
}

QStringList topLevelItems(const QString &text)
{
    QStringList items;
    QString item;
    // Nesting depth of '<'; a stray '>' at depth 0 is kept as text. For "a=<x,y>,b=1" the comma
    // after x is at depth 1, so the items are "a=<x,y>" and "b=1".
    int depth = 0;
    for (const QChar c : text) {
        if (c == QLatin1Char('<'))
            ++depth;
        else if (c == QLatin1Char('>') && depth > 0)
            --depth;
        if (c == QLatin1Char(',') && depth == 0) {
            items.append(item);
            item.clear();
        } else {
            item.append(c);
        }
    }
    // The text after the last comma is always an item, even when it is empty.
    items.append(item);
    return items;
}

} // namespace

QString writeKeyValueText(const TextMap &map)
{
    QStringList items;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const QString &value = it.value();
        items.append(it.key() + QLatin1Char('=')
            + (needsWrapping(value) ? QLatin1Char('<') + value + QLatin1Char('>') : value));
    }
    return items.join(QLatin1Char(','));
}

TextMap readKeyValueText(const QString &text)
{
    TextMap map;
    // Without this, topLevelItems("") would give one empty item and the map would get an empty
    // key.
    if (text.isEmpty())
        return map;
    for (const QString &item : topLevelItems(text)) {
        const qsizetype equals = item.indexOf(QLatin1Char('='));
        const QString key = equals < 0 ? item : item.left(equals);
        QString value = equals < 0 ? QString() : item.mid(equals + 1);
        // The size check keeps a lone "<" or ">" as it is. "<x,y>" becomes "x,y", while "<<a>>"
        // loses only the outer pair.
        if (value.size() >= 2 && value.startsWith(QLatin1Char('<'))
            && value.endsWith(QLatin1Char('>')))
            value = value.mid(1, value.size() - 2);
        map.insert(key, value);
    }
    return map;
}

} // namespace editorsim
