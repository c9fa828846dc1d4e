#pragma once

#include "basedItem.h"
#include "memFiles.h"
#include "memScenePresets.h"

#include <QObject>
#include <QVariantMap>

class IData;

// One memory of the parameter memory engine as a node of the device model:
// its attributes ("mem", "storage", "type", "sceneNum", "wkFolder"), its
// folder, and its scene presets. Commands it does not answer itself pass
// unchanged to the engine memory, which it owns. Without an engine memory
// every command fails.
class mem : public basedItem
{
public:
    // `engine` is the engine memory made with "cmd_CreateMem"; the node owns
    // it. `attributes` holds "mem", "storage", "type" and, for a memory that
    // stores scene presets ("storage" "scn"), "sceneNum".
    mem(QObject *engine, const QVariantMap &attributes, basedItem *owner);
    ~mem() override;

    bool add(const QString &cmd, QVariantMap &map) override;
    bool remove(const QString &cmd, QVariantMap &map) override;
    bool get(const QString &cmd, QVariantMap &map) override;
    bool set(const QString &cmd, QVariantMap &map) override;
    bool getList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list) override;
    bool setList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list) override;

    // The memory's data lives in its folder; the element is not used.
    bool saveProject(const QString &cmd, QDomElement &parent) override;
    bool loadProject(const QString &cmd, const QDomElement &element) override;

    // Tested anew at every call: an external memory keeps presets only while
    // an I/O unit's components are in it.
    bool keepsScenePresets();

    IData *engine() const;
    const QVariantMap &attributes() const { return m_attributes; }
    const QString &folder() const { return m_files.folder(); }

private:
    bool assignFolder(const QVariantMap &map);
    bool saveCurrentState();
    bool restoreCurrentState();
    bool writeSceneTable();
    bool readSceneTable();

    // Whether a scene-preset command may run; when not, `result` is its answer.
    bool scenePresetsReady(bool folderNeeded, bool &result);

    memFiles m_files;
    QObject *m_engine;
    QVariantMap m_attributes;
    memScenePresets m_scenes;
};
