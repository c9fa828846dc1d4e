#pragma once

#include "basedMap.h"
#include "deviceChildren.h"
#include "ioUnitTable.h"
#include "memoryCollection.h"

#include <QDomElement>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

class deviceDescriptor;
class mem;

// The node that owns every component memory of the device, keyed by memory
// number ("mem"). A request goes to the memory its "mem" names; scene
// commands go to every memory in key order and stop at the first refusal.
// It also binds I/O units: an external memory without components takes the
// components of a unit's descriptor and keeps the unit's presets in a folder
// of the unit's own beside the device folder.
//
// Both bases lead to the same operations, so the collection answers alike
// whichever of them a caller holds.
class mems : public deviceMemories, public basedMap, public memoryCollection
{
public:
    // `wkFolder` is the working base folder (without the device UID);
    // `observer` is what every engine memory reports to.
    mems(deviceDescriptor *descriptor, const QString &wkFolder, const QString &devUID,
        const QString &extFileFolder, QObject *observer, basedItem *owner);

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
    bool saveAll(const QString &cmd, QDomElement &element) override;
    bool loadAll(const QString &cmd, const QDomElement &element) override;

    // Deletes every memory and forgets every bound unit.
    bool clearMems() override;
    // Builds the memories and gives each but the free external ones its folder.
    bool buildMems(deviceDescriptor *descriptor, const QString &devUID,
        const QString &extFileFolder, QObject *observer) override;
    bool canBindUnits(
        const deviceDescriptor &descriptor, const QList<deviceUnitBinding> &units) const override;

    basedItem *memoryOwner() override;
    bool insertMemory(const QString &key, mem *memory) override;
    bool setMemory(const QString &cmd, QVariantMap &map) override;

private:
    // Each memory in key order; false at the first that `step` refuses.
    template <class Step> bool everyMemory(Step step);
    bool isFreeExternalMemory(const QString &key);
    bool bindIoUnit(const QVariantMap &request);
    bool unbindIoUnit(const QVariantMap &request);
    bool unitInfo(QVariantMap &map);
    bool unitList(QList<QVariantMap> &list);
    void registerIoUnit(const QString &address, const QString &venue, const QString &unit,
        const QString &model, const QList<QVariantMap> &channels);
    bool prepareUnitFolder(QString &folder, const QString &unit, const QString &unitMemId) const;
    void releaseComponents(const QString &key);
    bool partialBroadcast(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list);
    void notifyOwner(const QString &name, QList<QVariantMap> list);

    QString m_wkFolder;
    ioUnitTable m_units;
};
