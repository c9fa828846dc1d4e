#pragma once

#include "basedItem.h"

#include <QDomElement>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class deviceDescriptor;
class devicePlayerLibrary;

// The device's scheduled events. They live only in the file "scheduler.xml"
// of the device folder, never in memory and not in the project file: the
// list form of "cmd_Scd" reads and replaces the device's own events, and
// "cmd_ScdData" carries the schedules of the device and its attached units
// as one document ("devEvents", one "events" per unit with its "devUID").
//
// An event of the SD-song kind keeps its player settings as an item of the
// player library under the owner "scheduler"; the file holds the item's
// number.
class scheduler : public basedItem
{
public:
    // `wkFolder` is the working base folder, which holds the folder of every
    // device by its UID; the descriptor is not used and the library is not
    // owned. Nothing is touched here.
    scheduler(deviceDescriptor *descriptor, const QString &wkFolder, const QString &devUID,
        devicePlayerLibrary *player, basedItem *owner);

    bool get(const QString &cmd, QVariantMap &map) override;
    bool set(const QString &cmd, QVariantMap &map) override;
    bool getList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list) override;
    bool setList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list) override;

private:
    struct storedEvent;

    QString fileOf(const QString &uid) const;
    bool storedEvents(QList<storedEvent> &events) const;
    bool readEvents(QList<QVariantMap> &list) const;
    bool replaceEvents(const QList<QVariantMap> &list);
    bool storeSongs(QList<storedEvent> &events, QStringList &stored);
    bool writeEvents(const QList<storedEvent> &events) const;
    void deleteSongs(const QStringList &numbers);
    // Every song item of the scheduler except `kept`.
    void deleteSongsBut(const QStringList &kept);
    bool unitsOf(QStringList &units) const;
    bool readCombined(QVariantMap &map) const;
    bool writeCombined(const QVariantMap &map) const;

    QString m_wkFolder;
    QString m_devUID;
    devicePlayerLibrary *m_player;
};
