#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class IData;
class memFiles;

// The scene presets of one component memory: the preset id of every scene
// index, the copy buffers, and the commands with which the scene table and
// the memory collection store, recall and rearrange them in the memory's
// folder. Whether the memory keeps presets at all, and has a folder, is its
// memory's test; the commands here run once that test has passed.
//
// An id becomes a file name: ids that arrive in requests must pass the file
// name rule, else the request fails before any file is touched.
class memScenePresets
{
public:
    memScenePresets(const memFiles &files, int sceneCount);

    const QStringList &ids() const { return m_ids; }
    QStringList &ids() { return m_ids; }
    bool isEmpty() const { return m_ids.isEmpty(); }

    // Every id empty and every copy buffer cleared.
    void reset();

    static bool isGetCommand(const QString &cmd);
    static bool isSetCommand(const QString &cmd);
    static bool isListCommand(const QString &cmd);
    static bool isRemoveCommand(const QString &cmd);
    // Cut and insert only rearrange the table; they run without a folder.
    static bool needsFolder(const QString &cmd);

    bool get(const QString &cmd, IData &engine, QVariantMap &map);
    bool set(const QString &cmd, IData &engine, QVariantMap &map);
    bool remove(const QString &cmd, QVariantMap &map);
    // `attributes` are the memory's; entries of a partial list are this
    // memory's when their "mem" equals its "mem".
    bool getList(const QString &cmd, IData &engine, const QVariantMap &attributes,
        QVariantMap &keys, QList<QVariantMap> &list);
    bool setList(const QString &cmd, IData &engine, const QVariantMap &attributes,
        QVariantMap &keys, QList<QVariantMap> &list);

    // The id for a new preset at `index`: the scene's own, else the request's
    // "scnID", else a new UUID. False for a "scnID" that is no file name.
    bool newPresetId(int index, const QVariantMap &map, QString &id) const;

private:
    friend struct memScenePresetsCommands;

    bool sceneIndex(const QVariantMap &map, int &index) const;
    bool clearScene(int index);

    bool store(IData &engine, QVariantMap &map);
    bool recall(IData &engine, QVariantMap &map);
    bool clear(QVariantMap &map);
    bool copy(QVariantMap &map);
    bool paste(QVariantMap &map);
    bool cut(QVariantMap &map);
    bool insert(QVariantMap &map);
    bool copyRecallFilter(QVariantMap &map);
    bool pasteRecallFilter(QVariantMap &map);
    bool pasteOnlineFilter(QVariantMap &map);
    bool isPartial(QVariantMap &map);
    bool readNamedFile(const QString &cmd, QVariantMap &map);
    bool writeNamedFile(const QString &cmd, QVariantMap &map);
    bool getPresetName(QVariantMap &map);
    bool setPresetName(QVariantMap &map);
    bool getPresetList(QVariantMap &map);
    bool setPresetList(QVariantMap &map);
    void listPresetNames(QList<QVariantMap> &list) const;
    bool setPresetNames(const QList<QVariantMap> &list);
    bool partialList(
        IData &engine, const QString &memKey, const QVariantMap &keys, QList<QVariantMap> &list);
    bool editPartial(
        IData &engine, const QString &memKey, const QVariantMap &keys, QList<QVariantMap> &list);
    bool workingFilter(
        const QVariantMap &attributes, const QVariantMap &keys, QList<QVariantMap> &list);
    bool applyWorkingFilter(const QVariantMap &keys);

    const memFiles &m_files;
    QStringList m_ids;
    QByteArray m_copiedPreset;
    QByteArray m_copiedFilter;
    QByteArray m_copiedRecallFilter;
};
