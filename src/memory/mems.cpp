/*
 * Keeps the device's component memories as children keyed by "mem", built from the descriptor, and
 * routes requests to them. Most commands go to the memory that the map names. Scene, recall-filter
 * and partial-list commands are walked over every memory in key order, stopping at the first that
 * fails. I/O units are bound to free external memories: each unit's components are recorded in
 * m_units, the memory gets a unit folder, and the owner receives ntf_ notices. Unbinding removes
 * those components and clears the folder. The child* and *All overrides loop back into the public
 * methods, so a request is routed the same way whichever entry it comes through.
 */
#include "mems.h"

#include "descContainer.h"
#include "fileHelpers.h"
#include "logging.h"
#include "mapGetters.h"
#include "mem.h"
#include "memBuilder.h"

#include <QDomDocument>
#include <QSet>

namespace {

const QString keyMem = QStringLiteral("mem");
const QString keyUnit = QStringLiteral("ioDevDevice");
const QString keyModel = QStringLiteral("ioDevModel");
const QString keyVenue = QStringLiteral("ioDevVenue");
const QString keyAddress = QStringLiteral("ioDevAddr");
const QString keyFolder = QStringLiteral("wkFolder");
const QString cmdIODev = QStringLiteral("cmd_IODev");
const QString cmdMem = QStringLiteral("cmd_Mem");
const QString cmdCpt = QStringLiteral("cmd_Cpt");
const QString cmdWkFolder = QStringLiteral("cmd_WkFolder");
const QString cmdWkPartial = QStringLiteral("cmd_WkPartial");
const QString cmdScnPartial = QStringLiteral("cmd_ScnPartial");

// Commands every memory gets, one after the other.
bool isBroadcastGet(const QString &cmd)
{
    // All memories share the one map, so whatever one memory writes into it, the next memory sees.
    return cmd == QLatin1String("cmd_IsPartial") || cmd == QLatin1String("cmd_RftOnlinePaste");
}

bool isBroadcastSet(const QString &cmd)
{
    // For example, cmd_ScnStore stores the scene in each memory in turn.
    static const QSet<QString> names{QStringLiteral("cmd_ScnStore"),
        QStringLiteral("cmd_ScnRecall"), QStringLiteral("cmd_ScnClear"),
        QStringLiteral("cmd_ScnCopy"), QStringLiteral("cmd_ScnPaste"),
        QStringLiteral("cmd_ScnInsert"), QStringLiteral("cmd_ScnCut"),
        QStringLiteral("cmd_RftCopy"), QStringLiteral("cmd_RftPaste")};
    return names.contains(cmd);
}

bool isPartialList(const QString &cmd)
{
    return cmd == cmdScnPartial || cmd == cmdWkPartial;
}

// The three texts that name a unit in every I/O notification.
QVariantMap unitMap(
    const QString &venue, const QString &unit, const QString &model, const QString &address)
{
    return {{keyVenue, venue}, {keyUnit, unit}, {keyModel, model}, {keyAddress, address}};
}

void logError(const char *function, const char *what)
{
    qCDebug(lcMemory).noquote()
        << QStringLiteral("mems::%1() %2").arg(QLatin1String(function), QLatin1String(what));
}

// The id of a unit's memory names the folder of its presets under the unit's
// folder; a unit without one keeps them in the unit's folder itself.
bool isUnitMemoryId(const QString &unitMemId)
{
    return unitMemId.isEmpty() || isSafeFileName(unitMemId);
}

} // namespace

mems::mems(deviceDescriptor *descriptor, const QString &wkFolder, const QString &devUID,
    const QString &extFileFolder, QObject *observer, basedItem *owner)
    : deviceMemories(owner)
    , basedMap(owner, keyMem)
    , m_wkFolder(wkFolder)
{
    if (!mems::buildMems(descriptor, devUID, extFileFolder, observer))
        qCDebug(lcMemory).noquote() << "mems::mems() read descriptor error";
}

template <class Step> bool mems::everyMemory(Step step)
{
    // A copy, so a memory acting on the collection cannot upset the walk.
    const QMap<QString, basedItem *> memories = children();
    // The walk stops at the first memory that returns false; later memories never see the command,
    // and the result is false.
    for (basedItem *memory : memories) {
        if (!step(*memory))
            return false;
    }
    return true;
}

bool mems::add(const QString &cmd, QVariantMap &map)
{
    // A cmd_IODev add binds a unit to a free memory instead of adding a memory; every other add
    // goes to the base map.
    return cmd == cmdIODev ? bindIoUnit(map) : basedMap::childAdd(cmd, map);
}

bool mems::remove(const QString &cmd, QVariantMap &map)
{
    return cmd == cmdIODev ? unbindIoUnit(map) : basedMap::childRemove(cmd, map);
}

bool mems::get(const QString &cmd, QVariantMap &map)
{
    if (cmd == cmdIODev)
        return unitInfo(map);
    // Unlike most gets, these do not pick one memory by "mem".
    if (isBroadcastGet(cmd))
        return everyMemory([&](basedItem &memory) { return memory.get(cmd, map); });
    return basedMap::childGet(cmd, map);
}

bool mems::set(const QString &cmd, QVariantMap &map)
{
    if (isBroadcastSet(cmd))
        return everyMemory([&](basedItem &memory) { return memory.set(cmd, map); });
    return basedMap::childSet(cmd, map);
}

bool mems::getList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list)
{
    // cmd_Mem lists every memory through the base getAll instead of asking a single memory.
    if (cmd == cmdMem)
        return getAll(cmd, list);
    if (isPartialList(cmd))
        return everyMemory([&](basedItem &memory) { return memory.getList(cmd, keys, list); });
    if (cmd == cmdIODev)
        return unitList(list);
    return basedMap::childGetList(cmd, keys, list);
}

bool mems::setList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list)
{
    // Partial-list sets go to every memory, and cmd_WkPartial also notifies the owner (see
    // partialBroadcast).
    return isPartialList(cmd) ? partialBroadcast(cmd, keys, list)
                              : basedMap::childSetList(cmd, keys, list);
}

bool mems::notifyUp(const QString &name, QList<QVariantMap> &list, basedItem *origin)
{
    return notifyFromChild(name, list, origin);
}

bool mems::saveProject(const QString &cmd, QDomElement &parent)
{
    // Only a full project save writes the unit bindings: one ioDev element per bound unit, holding
    // its name, its model and its host memory key as ioDevAddr, under a new mems element. The
    // memories then save themselves.
    if (cmd == QLatin1String("cmd_SaveProject")) {
        QDomDocument document = parent.ownerDocument();
        QDomElement element = document.createElement(QStringLiteral("mems"));
        parent.appendChild(element);
        for (const QString &unit : m_units.units()) {
            QDomElement ioDev = document.createElement(QStringLiteral("ioDev"));
            ioDev.setAttribute(keyUnit, unit);
            ioDev.setAttribute(keyModel, m_units.model(unit));
            ioDev.setAttribute(keyAddress, m_units.hostKey(unit));
            element.appendChild(ioDev);
        }
    }
    return basedMap::saveAll(cmd, parent);
}

bool mems::loadProject(const QString &cmd, const QDomElement &element)
{
    return basedMap::loadAll(cmd, element);
}

// These overrides forward to the public methods, so cmd_IODev and the broadcast commands are
// handled here too.
bool mems::childAdd(const QString &cmd, QVariantMap &map)
{
    return add(cmd, map);
}

bool mems::childRemove(const QString &cmd, QVariantMap &map)
{
    return remove(cmd, map);
}

bool mems::childGet(const QString &cmd, QVariantMap &map)
{
    return get(cmd, map);
}

bool mems::childSet(const QString &cmd, QVariantMap &map)
{
    return set(cmd, map);
}

bool mems::childGetList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list)
{
    return getList(cmd, keys, list);
}

bool mems::childSetList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list)
{
    return setList(cmd, keys, list);
}

bool mems::saveAll(const QString &cmd, QDomElement &element)
{
    return saveProject(cmd, element);
}

bool mems::loadAll(const QString &cmd, const QDomElement &element)
{
    return loadProject(cmd, element);
}

bool mems::clearMems()
{
    // The units' entries name memories that are about to go.
    m_units.clear();
    return clearChildren();
}

bool mems::buildMems(deviceDescriptor *descriptor, const QString &devUID,
    const QString &extFileFolder, QObject *observer)
{
    // A null descriptor or a failed build stops before any folder is set.
    if (!descriptor || !buildMemories(*descriptor, *this, extFileFolder, observer))
        return false;
    // Each memory's folder is the device folder plus its key; for example, wkFolder "W", devUID
    // "D" and key "m1" give "W/D/m1".
    const QString deviceFolder = m_wkFolder + QLatin1Char('/') + devUID + QLatin1Char('/');
    for (const QString &key : children().keys()) {
        // A free external memory gets no folder here; bindIoUnit gives it the unit's folder when a
        // unit takes it.
        if (isFreeExternalMemory(key))
            continue;
        QVariantMap map{{keyMem, key}, {keyFolder, deviceFolder + key}};
        basedMap::childSet(cmdWkFolder, map);
    }
    return true;
}

// As bindIoUnit would find them after a build from `descriptor`: every
// external memory free, each unit taking the one its address names or the
// first one left, and keeping it when it brings components.
bool mems::canBindUnits(
    const deviceDescriptor &descriptor, const QList<deviceUnitBinding> &units) const
{
    // Starts from every external memory key of the descriptor, since none is bound yet after a
    // fresh build.
    QStringList free = externalMemoryKeys(descriptor);
    for (const deviceUnitBinding &unit : units) {
        // With no address, the unit takes index 0, the first free key. With an address, it takes
        // that key's index, or -1 when the key is absent or taken. For example, with free keys [a,
        // b], a unit with address b takes index 1; once that unit has kept b, a second unit asking
        // for b gets -1.
        const int chosen
            = unit.address.isEmpty() ? (free.isEmpty() ? -1 : 0) : int(free.indexOf(unit.address));
        if (chosen < 0) {
            logError("canBindUnits", "no free external memory");
            return false;
        }
        QString unitMemId;
        if (!unit.descriptor || !canBindUnitMemory(unitMemId, *unit.descriptor)
            || !isUnitMemoryId(unitMemId)) {
            logError("canBindUnits", "unit cannot be bound");
            return false;
        }
        // Only a unit with a memory id uses up its memory; with an empty id the same key stays
        // free for the next unit.
        if (!unitMemId.isEmpty())
            free.removeAt(chosen);
    }
    return true;
}

basedItem *mems::memoryOwner()
{
    return this;
}

bool mems::insertMemory(const QString &key, mem *memory)
{
    // The memory goes in under the single key "mem" equal to key.
    return addChild({{keyMem, key}}, memory);
}

bool mems::setMemory(const QString &cmd, QVariantMap &map)
{
    // Goes through set, so a broadcast command from the builder reaches every memory and any other
    // command reaches the memory that the map names.
    return set(cmd, map);
}

bool mems::isFreeExternalMemory(const QString &key)
{
    // A memory counts as free only if it exists, answers cmd_Mem with type "external" and lists no
    // components; any failure along the way counts as not free.
    basedItem *memory = children().value(key);
    QVariantMap attributes{{keyMem, key}};
    if (!memory || !memory->get(cmdMem, attributes)
        || attributes.value(QStringLiteral("type")).toString() != QLatin1String("external"))
        return false;
    QList<QVariantMap> components;
    return memory->getList(cmdCpt, attributes, components) && components.isEmpty();
}

bool mems::bindIoUnit(const QVariantMap &request)
{
    QString unit;
    QString model;
    QString extFileFolder;
    const deviceDescriptor *descriptor = descriptorFromMap(request);
    // Unit, model, external file folder and a descriptor carried by the map are all required;
    // venue and address are optional.
    if (!getMapString(unit, request, "ioDevDevice") || !getMapString(model, request, "ioDevModel")
        || !getMapString(extFileFolder, request, "extFileFolder") || !descriptor)
        return false;
    // Both names must pass the file name rule; the unit also becomes a folder name under the
    // working folder.
    if (!isSafeFileName(unit) || !isSafeFileName(model)) {
        logError("bindIoUnit", "invalid unit name");
        return false;
    }
    // A second binding would strand the first memory with the unit's components.
    if (m_units.contains(unit))
        return false;
    QString venue;
    QString address;
    getMapString(venue, request, "ioDevVenue");
    getMapString(address, request, "ioDevAddr");

    QString key;
    // The first free external memory in key order wins; with an address, only the memory keyed by
    // that address can be chosen. No match leaves key empty, so the lookup below finds no memory
    // and the request fails.
    for (const QString &candidate : children().keys()) {
        if ((address.isEmpty() || candidate == address) && isFreeExternalMemory(candidate)) {
            key = candidate;
            break;
        }
    }
    // A child that is not a mem also fails the request here.
    mem *memory = dynamic_cast<mem *>(children().value(key));
    if (!memory)
        return false;

    QList<QVariantMap> channels;
    QString unitMemId;
    QString folder;
    if (!bindUnitMemory(channels, unitMemId, memory, *descriptor, extFileFolder)
        || !prepareUnitFolder(folder, unit, unitMemId)) {
        // The memory stays free for another unit.
        releaseComponents(key);
        return false;
    }
    QVariantMap map{{keyMem, key}, {keyFolder, folder}};
    // The folder is set first, and then cmd_ScnProject and cmd_CurrentPreset run with the same
    // map, so both act on the unit's folder.
    for (const char *cmd : {"cmd_WkFolder", "cmd_ScnProject", "cmd_CurrentPreset"})
        basedMap::childSet(QLatin1String(cmd), map);
    registerIoUnit(key, venue, unit, model, channels);
    return true;
}

// The unit's folder lies beside the device folder and may be shared with
// other processes that bind the same unit: both levels are made private when
// they are new, and a level that is a link is never gone through.
bool mems::prepareUnitFolder(QString &folder, const QString &unit, const QString &unitMemId) const
{
    if (!isUnitMemoryId(unitMemId)) {
        logError("bindIoUnit", "invalid unit memory id");
        return false;
    }
    const QString unitFolder = m_wkFolder + QLatin1Char('/') + unit;
    folder = unitFolder + QLatin1Char('/') + unitMemId;
    // The unit level is always made, and the memory level only for a non-empty id. For example,
    // with wkFolder W, unit U and an empty id, folder is "W/U/", the unit folder itself.
    if (!createPrivateFolder(unitFolder)
        || (!unitMemId.isEmpty() && !createPrivateFolder(folder))) {
        logError("bindIoUnit", "unit folder refused");
        return false;
    }
    return true;
}

void mems::releaseComponents(const QString &key)
{
    // A missing memory or a failed listing leaves the memory as it was; otherwise each listed
    // component is removed by its "cpt".
    basedItem *memory = children().value(key);
    QVariantMap keys;
    QList<QVariantMap> components;
    if (!memory || !memory->getList(cmdCpt, keys, components))
        return;
    for (const QVariantMap &component : components) {
        QVariantMap map{{keyMem, key}, {QStringLiteral("cpt"), component.value("cpt")}};
        memory->remove(cmdCpt, map);
    }
}

void mems::registerIoUnit(const QString &address, const QString &venue, const QString &unit,
    const QString &model, const QList<QVariantMap> &channels)
{
    // A unit that brings no channels is neither recorded nor announced, so unbindIoUnit and
    // unitInfo then treat it as unbound.
    if (channels.isEmpty())
        return;
    notifyOwner(QStringLiteral("ntf_AddIOMem"), {unitMap(venue, unit, model, address)});
    QStringList entries;
    QList<QVariantMap> added;
    for (const QVariantMap &channel : channels) {
        QString name;
        QString cpt;
        // A channel without a name or cpt is skipped: it gets no entry and no notice.
        if (!getMapString(name, channel, "name") || !getMapString(cpt, channel, "cpt"))
            continue;
        // The entry joins the host memory key and the component, and unbindIoUnit splits it back
        // into both.
        const QString entry = ioUnitTable::entry(address, cpt);
        entries.append(entry);
        QVariantMap map = unitMap(venue, unit, model, entry);
        map.insert(QStringLiteral("name"), name);
        map.insert(QStringLiteral("chNo"), channel.value(QStringLiteral("chNo")));
        added.append(map);
    }
    // The unit is recorded even when every channel was skipped, so it counts as bound with an
    // empty entry list.
    m_units.insert(unit, entries, model);
    if (!added.isEmpty())
        notifyOwner(QStringLiteral("ntf_AddIOCh"), added);
}

bool mems::unbindIoUnit(const QVariantMap &request)
{
    QString unit;
    QString model;
    QString venue;
    if (!getMapString(unit, request, "ioDevDevice") || !getMapString(model, request, "ioDevModel")
        || !m_units.contains(unit))
        return false;
    getMapString(venue, request, "ioDevVenue");

    const QString hostKey = m_units.hostKey(unit);
    QVariantMap host{{keyMem, hostKey}};
    basedMap::childGet(QStringLiteral("cmd_CurrentPreset"), host);
    basedMap::childGet(QStringLiteral("cmd_ScnProject"), host);

    QList<QVariantMap> removed;
    // Only components that were actually removed are reported in ntf_DelIOCh.
    for (const QString &entry : m_units.entries(unit)) {
        QVariantMap component{{keyMem, ioUnitTable::memoryOf(entry)},
            {QStringLiteral("cpt"), ioUnitTable::componentOf(entry)}};
        if (basedMap::childRemove(cmdCpt, component))
            removed.append(unitMap(venue, unit, model, entry));
    }
    // An empty folder detaches the host memory from the unit's folder.
    QVariantMap unassign{{keyMem, hostKey}, {keyFolder, QString()}};
    basedMap::childSet(cmdWkFolder, unassign);
    // The unit leaves the table only after its components, and ntf_DelIOMem follows ntf_DelIOCh.
    m_units.drop(unit);

    if (!removed.isEmpty())
        notifyOwner(QStringLiteral("ntf_DelIOCh"), removed);
    notifyOwner(QStringLiteral("ntf_DelIOMem"), {unitMap(venue, unit, model, hostKey)});
    return true;
}

bool mems::unitInfo(QVariantMap &map)
{
    QString unit;
    if (!getMapString(unit, map, "ioDevDevice") || !m_units.contains(unit))
        return false;
    // The answer gains the model and the host memory key, then the host memory's preset list
    // through cmd_ScnPstList on the same map.
    map.insert(keyModel, m_units.model(unit));
    map.insert(keyMem, m_units.hostKey(unit));
    return basedMap::childGet(QStringLiteral("cmd_ScnPstList"), map);
}

bool mems::unitList(QList<QVariantMap> &list)
{
    // Stops at the first unit whose info fails, leaving in the list the units added before it.
    for (const QString &unit : m_units.units()) {
        QVariantMap map{{keyUnit, unit}};
        if (!unitInfo(map))
            return false;
        list.append(map);
    }
    return true;
}

bool mems::partialBroadcast(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list)
{
    const bool result
        = everyMemory([&](basedItem &memory) { return memory.setList(cmd, keys, list); });
    if (cmd == cmdWkPartial) {
        // scnNo stays 0 unless getMapUInt reads a value from keys, and that value is what gets
        // sent.
        quint32 scnNo = 0;
        getMapUInt(scnNo, keys, "scnNo");
        // The request's other keys go along: whoever asked finds its own.
        QVariantMap done = keys;
        done.insert(QStringLiteral("scnNo"), scnNo);
        // The notice goes out even when a memory failed; the walk's result is returned after it.
        notifyOwner(QStringLiteral("ntf_SetPartial"), {done});
    }
    return result;
}

void mems::notifyOwner(const QString &name, QList<QVariantMap> list)
{
    // With no owner there is no notice; the collection passes itself as the origin.
    if (basedItem *up = basedItem::owner())
        up->notifyUp(name, list, this);
}
