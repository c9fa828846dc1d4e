/*
 * Keeps a map from a memory/component key to the component's name prefix, filled from the memory
 * and component records that connected slots return through signals. rebuildComponentNames refills
 * the whole map from every memory, learnComponentName adds the components that match one "mem/cpt"
 * text, and forgetComponentName drops one key. Every change to the map also clears the meter
 * points, so they are never used alongside names that may have changed.
 */
#include "Abstractor.h"

namespace {

// The "mem/cpt" text as two numbers; false unless it has exactly two parts.
bool splitMemCpt(unsigned &mem, unsigned &cpt, const QString &memCpt)
{
    // A text with no "/" or with more than one splits into a part count other than two and is
    // refused; the parts themselves are not checked, so a part that is no number reads as 0.
    const QStringList parts = memCpt.split(QLatin1Char('/'));
    if (parts.size() != 2)
        return false;
    mem = parts.at(0).toUInt();
    cpt = parts.at(1).toUInt();
    return true;
}

} // namespace

bool Abstractor::rebuildComponentNames()
{
    m_componentNames.clear();
    m_meterPoints.clear();
    QList<QVariantMap> memories;
    // The slots fill the list through the reference; with no slot connected the list stays empty
    // and the map is left cleared.
    emit signalGetMemApiMemData(memories);
    for (const QVariantMap &memory : std::as_const(memories)) {
        QList<QVariantMap> components;
        emit signalGetMemApiCptData(components, memory);
        for (const QVariantMap &component : std::as_const(components))
            rememberComponentName(memory.value(QStringLiteral("mem")).toUInt(), component);
    }
    return true;
}

bool Abstractor::learnComponentName(const QString &memCpt)
{
    unsigned mem = 0;
    unsigned cpt = 0;
    if (!splitMemCpt(mem, cpt, memCpt))
        return false;
    QList<QVariantMap> components;
    // Only the memory number goes in the record, so all of that memory's components come back and
    // the loop keeps those whose number matches.
    emit signalGetMemApiCptData(components, {{QStringLiteral("mem"), mem}});
    for (const QVariantMap &component : std::as_const(components)) {
        if (component.value(QStringLiteral("cpt")).toUInt() == cpt)
            rememberComponentName(mem, component);
    }
    return true;
}

// A component record of the memory: its name before the first "_".
void Abstractor::rememberComponentName(unsigned mem, const QVariantMap &component)
{
    QString key;
    QString name;
    makeMemCptKey(key, mem, component.value(QStringLiteral("cpt")).toUInt());
    componentNamePrefix(name, component.value(QStringLiteral("name")).toString());
    m_componentNames.insert(key, name);
    m_meterPoints.clear();
}

bool Abstractor::forgetComponentName(const QString &memCpt)
{
    unsigned mem = 0;
    unsigned cpt = 0;
    if (!splitMemCpt(mem, cpt, memCpt))
        return false;
    QString key;
    makeMemCptKey(key, mem, cpt);
    // A key that is not present changes nothing and still returns true.
    m_componentNames.remove(key);
    m_meterPoints.clear();
    return true;
}
