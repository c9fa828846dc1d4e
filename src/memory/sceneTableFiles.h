#pragma once

#include "xmlHelpers.h"

#include <QDomElement>
#include <QString>
#include <QVariantMap>

class scenes;

// The scene table's two files: its "SceneTables" element in the project, and
// the exchange file "sceneTable.xml" through which the scenes of an input/
// output unit leave with the unit at detach and come back at attach.
//
// A project load takes the element row by row: a row that the table cannot
// take, or that would harm it, is skipped and the next one read; a row whose
// number is no number is one of them. A current scene outside the table, or
// one that is no number, is taken as none.
class sceneTableFiles
{
public:
    // `wkFolder` is the working base folder, which holds each unit's folder.
    sceneTableFiles(scenes &table, const QString &wkFolder);

    sceneTableFiles(const sceneTableFiles &) = delete;
    sceneTableFiles &operator=(const sceneTableFiles &) = delete;

    void save(QDomElement &parent) const;
    // The table holds the rows that could be loaded; the result is whether
    // the element was taken whole, its current scene included (true without
    // rows).
    bool load(const QDomElement &element);

    // Get "cmd_ExSceneList": the unit's scenes written to its folder.
    bool exportScenes(const QVariantMap &request) const;
    // Set "cmd_ExSceneList": the scenes of the unit's file added to the table.
    bool importScenes(const QVariantMap &request);

private:
    // The ids, numbers and song items of the rows loaded so far.
    struct rowsTaken;
    // Whether the "current" of the "SceneTables" element names a scene of
    // the table, or none; one that does not leaves none current.
    bool takeCurrent(const QDomElement &holder);
    bool loadRow(const QDomElement &row, rowsTaken &taken);
    // The unit's folder; empty when the unit's name cannot be a folder name.
    QString unitFolder(const QVariantMap &request) const;
    bool isPartial(const attributeMap &attributes) const;
    QVariantMap loadedRecord(const attributeMap &attributes) const;

    scenes &m_table;
    QString m_wkFolder;
};
