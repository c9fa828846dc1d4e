/*
 * Keeps two maps keyed by unit, one for channel entries and one for the model. insert, drop and
 * clear always change them together, so a unit is in both or in neither. Entries are plain
 * "<memory>/<component>" strings that the static helpers build and split.
 */
#include "ioUnitTable.h"

namespace {

const QChar separator = QLatin1Char('/');

} // namespace

bool ioUnitTable::contains(const QString &unit) const
{
    return !m_channels.value(unit).isEmpty();
}

QStringList ioUnitTable::units() const
{
    return m_channels.keys();
}

QStringList ioUnitTable::entries(const QString &unit) const
{
    return m_channels.value(unit);
}

QString ioUnitTable::model(const QString &unit) const
{
    return m_models.value(unit);
}

QString ioUnitTable::hostKey(const QString &unit) const
{
    const QStringList list = m_channels.value(unit);
    // An unknown unit has no entries and so gives an empty host key.
    return list.isEmpty() ? QString() : memoryOf(list.first());
}

void ioUnitTable::insert(const QString &unit, const QStringList &entries, const QString &model)
{
    if (entries.isEmpty()) {
        drop(unit);
        return;
    }
    m_channels.insert(unit, entries);
    m_models.insert(unit, model);
}

void ioUnitTable::drop(const QString &unit)
{
    m_channels.remove(unit);
    m_models.remove(unit);
}

void ioUnitTable::clear()
{
    m_channels.clear();
    m_models.clear();
}

QString ioUnitTable::entry(const QString &memoryKey, const QString &component)
{
    return memoryKey + separator + component;
}

QString ioUnitTable::memoryOf(const QString &entry)
{
    return entry.section(separator, 0, 0);
}

QString ioUnitTable::componentOf(const QString &entry)
{
    // Everything after the first separator: entry("4", "17") gives "4/17", memoryOf gives "4" and
    // componentOf gives "17".
    return entry.section(separator, 1);
}
