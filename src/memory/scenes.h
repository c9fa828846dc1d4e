#pragma once

#include "basedItem.h"
#include "basedMap.h"
#include "heldScenePresets.h"
#include "sceneClipboard.h"
#include "sceneTableFiles.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class deviceDescriptor;
class deviceMemories;
class devicePlayerLibrary;

// The device's numbered scenes. Number n holds at most one scene record
// (keyed by "scnID"); the parameter values of a scene are the presets that
// every memory keeps for n, so storing, recalling and clearing n go to the
// memory collection as well. The table also keeps the current scene (255 for
// none), guards protected scenes (bit 0 of "scnOption") and keeps each
// scene's "partial" up to date. Every change goes up as a notification.
//
// The number of scenes is fixed at construction; cut and insert shift the
// entries and keep it.
class scenes : public basedItem, public basedMap
{
public:
    static constexpr quint32 noScene = 255;

    // The library and the memories are not owned; without memories the table
    // has no numbers. `wkFolder` is the working base folder, where the units'
    // folders are; `devUID` is not used.
    scenes(deviceDescriptor *descriptor, const QString &wkFolder, const QString &devUID,
        devicePlayerLibrary *library, deviceMemories *memories, basedItem *owner);

    bool add(const QString &cmd, QVariantMap &map) override;
    bool remove(const QString &cmd, QVariantMap &map) override;
    bool get(const QString &cmd, QVariantMap &map) override;
    bool set(const QString &cmd, QVariantMap &map) override;
    bool getList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list) override;
    bool setList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list) override;
    bool notifyUp(const QString &name, QList<QVariantMap> &list, basedItem *origin) override;
    bool saveProject(const QString &cmd, QDomElement &parent) override;
    bool loadProject(const QString &cmd, const QDomElement &element) override;

    bool childAdd(const QString &cmd, QVariantMap &map) override;
    bool childRemove(const QString &cmd, QVariantMap &map) override;
    bool childGet(const QString &cmd, QVariantMap &map) override;
    bool childSet(const QString &cmd, QVariantMap &map) override;
    bool childGetList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list) override;
    bool childSetList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list) override;

    // Makes the occupied number in `map`'s "scnNo" current, unless it already
    // is, and tells so with `cmd` as the cause. Always true.
    bool setCurrentScene(const QString &cmd, const QVariantMap &map);
    // A new record at a free number (a new id with `newId`, else the map's
    // "scnID"), or the option bits merged into the scene at an occupied one.
    bool addSceneInfo(const QString &cmd, QVariantMap &map, bool newId);
    // False when `map`'s "scnOption" has bit 0 set.
    static bool isUnprotected(const QVariantMap &map);
    bool isUnprotectedId(const QString &id);
    // Whether a recall of the scene leaves something out: a memory's recall
    // filter or a "0" in one of the record's masks.
    bool isPartialScene(quint32 number, const QString &id);
    // Set "cmd_ScnClear".
    bool clearScene(const QVariantMap &request);

    // True for a "scnNo" that reads and is below the number of scenes.
    bool sceneNumber(const QVariantMap &map, quint32 &number) const;
    QString idAt(quint32 number) const { return m_table.at(int(number)); }
    quint32 sceneCount() const { return quint32(m_table.size()); }
    basedItem *recordOf(const QString &id) const { return children().value(id, nullptr); }
    quint32 currentScene() const { return m_current; }
    // Number `number` leaves the table and a free one joins at the end.
    void cutNumber(quint32 number);
    // The free last number leaves the table and joins at `number`.
    void insertNumber(quint32 number);
    // Null for a table without numbers.
    deviceMemories *memories() const { return m_memories; }
    bool addRecord(quint32 number, const QVariantMap &info);
    // Every record goes, their songs stay in the library; nothing is told.
    void discardRecords();
    // As a load sets it: no check and nothing told.
    void takeCurrentScene(quint32 number) { m_current = number; }
    void notify(const QString &name, QList<QVariantMap> list = {});

private:
    bool occupiedNumber(const QVariantMap &map, quint32 &number) const;
    bool getCurrentScene(QVariantMap &map);
    bool getRecord(const QString &cmd, QVariantMap &map);
    bool updateFields(const QString &checkCmd, const QStringList &setCmds, QVariantMap &request);
    bool store(QVariantMap &request);
    bool recall(QVariantMap &request);
    // Recalls the scene in `map`; whether any memory found its preset of it.
    bool recallPresets(const QVariantMap &map);
    // Held presets that reach the memories, as yet none noted.
    heldScenePresets memoryPresets();
    // Notes what every memory holds at `number`.
    void holdPresets(quint32 number, heldScenePresets &held);
    void dropRecord(const QString &id);
    bool listScenes(QList<QVariantMap> &list);
    bool replaceTable(const QList<QVariantMap> &list);

    QStringList m_table;
    quint32 m_current = noScene;
    devicePlayerLibrary *m_library;
    deviceMemories *m_memories;
    sceneClipboard m_clipboard{*this};
    sceneTableFiles m_files;
};
