#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

class scenes;

// The scene table's copy, cut, paste and insert, the copy and paste of a
// scene's recall filter, and the partial-recall lists: what the table keeps
// in its two clipboards and how each command reaches the records and the
// memories. Cut and insert renumber the table and, through the memories,
// every memory's presets, so numbers, records and presets stay together.
//
// The clipboards change only at copy, recall-filter copy and cut, so one
// copy can be pasted many times; they are not part of the project.
class sceneClipboard
{
public:
    explicit sceneClipboard(scenes &table);

    sceneClipboard(const sceneClipboard &) = delete;
    sceneClipboard &operator=(const sceneClipboard &) = delete;

    static bool isGetCommand(const QString &cmd);
    static bool isSetCommand(const QString &cmd);
    static bool isListCommand(const QString &cmd);

    bool get(const QString &cmd, QVariantMap &map);
    bool set(const QString &cmd, QVariantMap &map);
    bool getList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list);
    bool setList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list);

private:
    bool copy(const QVariantMap &request);
    bool paste(const QVariantMap &request);
    bool pasteIntoFree(quint32 number, const QVariantMap &request);
    bool pasteOnto(quint32 number, const QVariantMap &request);
    bool pasteSong(const QString &id, QVariantMap &map);
    bool cut(const QVariantMap &request);
    bool insert(const QVariantMap &request);
    bool copyFilter(const QVariantMap &request);
    bool pasteFilter(const QVariantMap &request);
    bool previewFilter(QVariantMap &map) const;
    bool commitPartial(QVariantMap &keys, QList<QVariantMap> &list);
    // The record's "partial" brought up to date and announced; false for a
    // free number.
    bool refreshPartial(quint32 number);
    void tellMemories(const QString &cmd, const QVariantMap &request);

    scenes &m_table;
    QVariantMap m_scene;
    bool m_sceneCopied = false;
    QVariantMap m_filter;
    bool m_filterCopied = false;
};
