/*
 * Notes, per memory, the preset name and the preset and recall filter bytes held at one scene, and
 * writes them back in the order noted through the read and write calls given at construction.
 */
#include "heldScenePresets.h"

#include <utility>

namespace {

const QString keyName = QStringLiteral("name");
const QString keyData = QStringLiteral("PstData");
// This order is the order in which take reads and putBack writes the two files.
const char *const fileCommands[] = {"cmd_ScnPreset", "cmd_ScnFilter"};

} // namespace

heldScenePresets::heldScenePresets(modelCall read, modelCall write)
    : m_read(std::move(read))
    , m_write(std::move(write))
{ }

void heldScenePresets::take(const QVariant &mem, const QVariant &scnNo)
{
    QVariantMap held{{QStringLiteral("mem"), mem}, {QStringLiteral("scnNo"), scnNo}};
    QVariantMap name = held;
    // When the name cannot be read the entry has no name key, so putBack skips the name for it.
    if (!m_read(QStringLiteral("cmd_ScnPstName"), name)) {
        m_held.append(held);
        return;
    }
    held.insert(keyName, name.value(keyName).toString());
    // An empty name means no preset, so no file bytes are read.
    if (!held.value(keyName).toString().isEmpty()) {
        for (const char *command : fileCommands) {
            QVariantMap bytes = held;
            if (m_read(QLatin1String(command), bytes))
                held.insert(QLatin1String(command), bytes.value(keyData));
        }
    }
    m_held.append(held);
}

// The preset goes back before its filter: a preset of another name drops the
// filter of the one it replaces.
bool heldScenePresets::putBack(qsizetype count) const
{
    bool named = true;
    for (const QVariantMap &entry : m_held.mid(0, count)) {
        QVariantMap base = entry;
        for (const char *command : fileCommands)
            base.remove(QLatin1String(command));
        for (const char *command : fileCommands) {
            QVariantMap bytes = base;
            bytes.insert(keyData, entry.value(QLatin1String(command)));
            // Each write's result is ignored; a command never read writes an invalid QVariant as
            // PstData.
            m_write(QLatin1String(command), bytes);
        }
        QVariantMap name = base;
        // A refused name makes the result false, but the remaining memories are still put back.
        if (name.contains(keyName) && !m_write(QStringLiteral("cmd_ScnPstName"), name))
            named = false;
    }
    return named;
}
