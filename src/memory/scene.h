#pragma once

#include "basedItem.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

class devicePlayerLibrary;

// One scene of the scene table: its identity, label, options, the panel
// libraries it selects, its GPI outputs, its recall masks and, optionally, a
// song for the SD player. The song lives in the player library as an item of
// the owner "scnMp3Key"; the record keeps the item's number.
//
// Deleting a record leaves its song item alone, since a table that discards
// all its records at once (project load, its own end) must not touch the
// library; the table drops the song (remove "cmd_ScnWave") before it deletes a
// single record.
class scene : public basedItem
{
public:
    // `library` is not owned. A scene whose id cannot serve as a file name (the
    // memories name their presets after it) is not valid.
    scene(const QVariantMap &info, devicePlayerLibrary *library, basedItem *owner);

    bool isValid() const { return m_valid; }
    // The song item's number; empty without a song.
    QString songNumber() const;

    bool remove(const QString &cmd, QVariantMap &map) override;
    bool get(const QString &cmd, QVariantMap &map) override;
    bool set(const QString &cmd, QVariantMap &map) override;

private:
    bool readInfo(const QVariantMap &map);
    void takeTexts(const QVariantMap &map, const QStringList &keys);
    void copyTexts(QVariantMap &map, const QStringList &keys) const;
    bool readSong(QVariantMap &map);
    bool storeSong(const QVariantMap &map);
    void dropSong();

    QVariantMap m_info;
    devicePlayerLibrary *m_library;
    bool m_valid = false;
};
