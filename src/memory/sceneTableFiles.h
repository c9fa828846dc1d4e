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
// A project element is checked whole before a load touches the table, since
// its ids become the memories' preset file names and a load that stopped
// half-way would leave the table out of step with the memories just rebuilt.
class sceneTableFiles
{
public:
    // `wkFolder` is the working base folder, which holds each unit's folder.
    sceneTableFiles(scenes &table, const QString &wkFolder);

    sceneTableFiles(const sceneTableFiles &) = delete;
    sceneTableFiles &operator=(const sceneTableFiles &) = delete;

    void save(QDomElement &parent) const;
    // Whether every row of `element` can join the table: a number in the
    // table, a usable id, neither used twice, a current scene that exists.
    bool check(const QDomElement &element) const;
    // Refuses, unchanged, what check refuses.
    bool load(const QDomElement &element);

    // Get "cmd_ExSceneList": the unit's scenes written to its folder.
    bool exportScenes(const QVariantMap &request) const;
    // Set "cmd_ExSceneList": the scenes of the unit's file added to the table.
    bool importScenes(const QVariantMap &request);

private:
    // The unit's folder; empty when the unit's name cannot be a folder name.
    QString unitFolder(const QVariantMap &request) const;
    bool isPartial(const attributeMap &attributes) const;
    QVariantMap loadedRecord(const attributeMap &attributes) const;

    scenes &m_table;
    QString m_wkFolder;
};
