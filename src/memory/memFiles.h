#pragma once

#include "fileHelpers.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class IData;

// The files of one component memory in its folder: scrambled preset (".pst")
// and recall-filter (".rft") files named by preset id, the fixed "cur_preset",
// "cur_exbit" and "wk_partial", and the plain "sceneTable.xml". An empty
// folder keeps no files: every operation then fails. A preset id must pass the
// name rule before it becomes a file name; a refused id touches no file.
// Every write replaces its file atomically and never through a link. A read
// takes only a regular file within the read cap; in a memory's own folder,
// which belongs to the device folder, it takes no link either.
class memFiles
{
public:
    explicit memFiles(QString folder = QString(), FileLinks links = FileLinks::Refuse);

    const QString &folder() const { return m_folder; }
    void setFolder(const QString &folder) { m_folder = folder; }

    bool readPreset(const QString &id, QByteArray &bytes) const;
    bool readFilter(const QString &id, QByteArray &bytes) const;
    bool writePreset(const QByteArray &bytes, const QString &id) const;
    bool writeFilter(const QByteArray &bytes, const QString &id) const;
    bool deletePreset(const QString &id) const;
    bool deleteFilter(const QString &id) const;
    bool renameFilter(const QString &from, const QString &to) const;
    bool filterExists(const QString &id) const;

    bool readSceneTableFile(QByteArray &bytes) const;
    bool writeSceneTableFile(const QByteArray &bytes) const;

    // The table of preset ids, one per scene index, to and from "sceneTable.xml".
    // A missing table reads as every scene empty; one that is there but
    // refused fails the read with every id cleared.
    bool writeSceneTable(const QStringList &presetIds) const;
    bool readSceneTable(QStringList &presetIds) const;

private:
    bool path(const QString &baseName, const char *extension, QString &out) const;
    bool readScrambled(const QString &id, const char *extension, QByteArray &bytes) const;
    bool writeScrambled(const QByteArray &bytes, const QString &id, const char *extension) const;
    bool remove(const QString &id, const char *extension) const;
    bool readUnscrambled(const QString &path, QByteArray &bytes) const;

    QString m_folder;
    FileLinks m_links;
};

// Sets the initial preset "<name>.pst" of the external files folder into an
// engine memory with "cmd_Preset"; false, with nothing set, when the folder or
// name is empty or refused, or the file is missing, empty or not scrambled.
bool loadInitialPreset(IData *memory, const QString &extFileFolder, const QString &name);
