#pragma once

#include "sceneItemRecord.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class comManager;

// The parameter memories whose presets make up a scene: the internal one
// (empty when there is none), the external ones in table order, and the
// device folder of venue 0 that holds each memory's preset files.
struct sceneMemories
{
    QString internal;
    QStringList external;
    QHash<QString, QString> folders;

    // False for a memory without a folder.
    bool folder(const QString &memory, QString &path) const;

    // The device's own table.
    static sceneMemories product();
};

// Builds the device's binary scene table (one 1384-byte record per scene
// number behind two block headers) from the project's scenes, presets and
// libraries, read through the communication manager. Failures are only the
// false results: the kept arguments hold the venue password, so nothing here
// writes to the debug output.
class sceneTableManager
{
public:
    static constexpr int recordSize = sceneItemRecord::size;

    explicit sceneTableManager(
        comManager *manager, const sceneMemories &memories = sceneMemories::product());
    virtual ~sceneTableManager();

    bool setup(const QVariantMap &arguments);
    bool buildTable();
    bool tableData(QByteArray &out) const;

private:
    bool buildScene(const QVariantMap &scene);
    bool fillPresets(const QVariantMap &scene, char *record);
    bool fillInternalExtras(const QVariantMap &scene, char *record);
    void fillMp3(const QVariantMap &scene, char *record);
    bool fillGpi(const QVariantMap &scene, char *record);
    bool fillPanels(const QVariantMap &scene, char *record);
    bool fillLibrary(const QVariantMap &scene, const QString &key, const QString &request,
        int nameOffset, int digestOffset, char *record);
    bool readDigest(const QString &request, const QVariantMap &map, QByteArray &digest);

    comManager *m_manager = nullptr;
    sceneMemories m_memories;
    QVariantMap m_arguments;
    quint32 m_sceneCount = 0;
    QByteArray m_records;
    QByteArray m_table;
};

// Turns one scene item record back into scene data; false for a record that
// is not exactly 1384 bytes, without an internal scene memory, or with a
// preset or library name that is not a safe file name.
bool readSceneItem(const QByteArray &record, const sceneMemories &memories, int pnlCount,
    int scpCount, int gpiCount, QVariantMap &scene);
