#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>

// What memories hold at one scene number, noted before a store overwrites
// it, so that a store refused midway can give every memory noted its preset,
// recall filter and preset name back. The memories are reached through a
// read and a write of one command with a map, so the scene table and the
// operation that takes over a scene the device stored share it.
class heldScenePresets
{
public:
    using modelCall = std::function<bool(const QString &cmd, QVariantMap &map)>;

    heldScenePresets(modelCall read, modelCall write);

    // Notes what memory `mem` holds at `scnNo`; an empty name when it holds
    // no preset there.
    void take(const QVariant &mem, const QVariant &scnNo);
    qsizetype size() const { return m_held.size(); }
    // Gives the first `count` memories noted their presets back; false when
    // a memory refused its preset name.
    bool putBack(qsizetype count) const;
    bool putBack() const { return putBack(size()); }

private:
    modelCall m_read;
    modelCall m_write;
    QList<QVariantMap> m_held;
};
