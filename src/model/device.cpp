#include "device.h"

#include "fileHelpers.h"
#include "logging.h"
#include "mapGetters.h"
#include "xmlHelpers.h"

#include <QMap>
#include <QMutexLocker>
#include <QSet>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

namespace {

const QString cmdIODev = QStringLiteral("cmd_IODev");
const QString cmdUuidDesc = QStringLiteral("cmd_UuidDesc");
const QString cmdModelDesc = QStringLiteral("cmd_ModelDesc");
const QString cmdMp3LibDat = QStringLiteral("cmd_Mp3LibDat");
const QString cmdSpecifidPrms = QStringLiteral("cmd_SpecifidPrms");
const QString cmdPrm = QStringLiteral("cmd_Prm");
const QString keyUnit = QStringLiteral("ioDevDevice");
const QString keyUnitModel = QStringLiteral("ioDevModel");
const QString keyFolder = QStringLiteral("extFileFolder");

// Parameters this model sets on request: an address
// "mem/cpt/elm/xPos/yPos/prmNo/index" with its value, and addresses whose
// element goes back to its default. An empty address is no entry.
struct specifiedPrm
{
    const char *address;
    const char *value;
};
const specifiedPrm specifiedValues[] = {{"", ""}};
const specifiedPrm specifiedDefaults[] = {{"", ""}};

QVariantMap addressMap(const QString &address)
{
    static const char *const keys[] = {"mem", "cpt", "elm", "xPos", "yPos", "prmNo", "index"};
    const QStringList parts = address.split(QLatin1Char('/'));
    QVariantMap map;
    for (int i = 0; i < parts.size() && i < int(std::size(keys)); ++i)
        map.insert(QLatin1String(keys[i]), parts.at(i));
    return map;
}

std::size_t slotOf(deviceChild which)
{
    return std::size_t(which);
}

// The root's one "device" child; null when there is none or more than one,
// so the model never loads from an element other readers might not take.
QDomElement deviceElementOf(const QDomElement &root)
{
    const QString tag = QStringLiteral("device");
    const QDomElement element = root.firstChildElement(tag);
    if (element.isNull() || !element.nextSiblingElement(tag).isNull())
        return QDomElement();
    return element;
}

} // namespace

device::device(const QVariantMap &map, const deviceChildFactory &factory, QObject *parent)
    : QObject(parent)
    , basedItem(nullptr)
    , m_observer(parent ? qobject_cast<IObserver *>(parent) : nullptr)
{
    getMapString(m_devUID, map, "devUID");
    getMapString(m_devModel, map, "devModel");
    getMapString(m_wkFolder, map, "wkFolder");
    getMapString(m_extFileFolder, map, "extFileFolder");
    if (!createNodes(parent, factory))
        return;
    fillRoutes();
    m_built = true;
}

// Later children may hold on to earlier ones (the scenes read the memories),
// so they go first; a child that reaches back into the root on its way out
// finds neither a route nor a sibling.
device::~device()
{
    clearRoutes();
    const auto nodes = std::exchange(m_nodes, {});
    m_memories = nullptr;
    const QList<deviceChildRow> &table = deviceChildTable();
    for (auto row = table.crbegin(); row != table.crend(); ++row)
        delete nodes[slotOf(row->which)];
    delete std::exchange(m_player, nullptr);
}

bool device::createNodes(QObject *hub, const deviceChildFactory &factory)
{
    m_player = factory.createPlayerLibrary(m_wkFolder + QLatin1Char('/') + m_devUID);
    if (!m_player) {
        qCDebug(lcModel).noquote() << "device::device() create vMemMP3Player error";
        return false;
    }
    deviceDescriptor *descriptor = nullptr;
    if (!m_descriptors.loadDescriptor(&descriptor, m_devModel, m_devUID, m_extFileFolder)) {
        qCDebug(lcModel).noquote() << "device::device() load descriptor error";
        return false;
    }
    deviceChildContext context;
    context.descriptor = descriptor;
    context.wkFolder = m_wkFolder;
    context.devUID = m_devUID;
    context.extFileFolder = m_extFileFolder;
    context.hub = hub;
    context.owner = this;
    context.player = m_player;
    // Those made before a failure stay in m_nodes for the destructor.
    for (const deviceChildRow &row : deviceChildTable()) {
        basedItem *child = nullptr;
        if (row.which == deviceChild::memories)
            child = context.memories = m_memories = factory.createMemories(context);
        else
            child = factory.createChild(row.which, context);
        if (!child) {
            qCDebug(lcModel).noquote() << "device::device() create deviceInfo error";
            return false;
        }
        m_nodes[slotOf(row.which)] = child;
        context.children[std::size_t(row.which)] = child;
    }
    return true;
}

void device::fillRoutes()
{
    for (const deviceChildRow &row : deviceChildTable()) {
        for (const QString &cmd : row.commands)
            addRoute(cmd, node(row.which));
    }
}

basedItem *device::node(deviceChild which) const
{
    return m_nodes[slotOf(which)];
}

// The player library is no node of the table; its part of the project sits
// right after the memory collection's.
template <class NodeStep, class PlayerStep>
bool device::everySaved(NodeStep nodeStep, PlayerStep playerStep) const
{
    for (const deviceChildRow &row : deviceChildTable()) {
        if (!row.saved)
            continue;
        if (!nodeStep(row, node(row.which)))
            return false;
        if (row.which == deviceChild::memories && !playerStep())
            return false;
    }
    return true;
}

bool device::isBuilt() const
{
    return m_built;
}

bool device::add(const QString &cmd, QVariantMap &map)
{
    QMutexLocker locker(&m_mutex);
    if (cmd == cmdIODev)
        return attachUnit(map);
    return basedItem::add(cmd, map);
}

bool device::remove(const QString &cmd, QVariantMap &map)
{
    QMutexLocker locker(&m_mutex);
    if (cmd == cmdIODev)
        return detachUnit(map);
    return basedItem::remove(cmd, map);
}

bool device::get(const QString &cmd, QVariantMap &map)
{
    QMutexLocker locker(&m_mutex);
    if (cmd == cmdUuidDesc)
        return m_descriptors.descriptorByUid(map, m_devUID);
    if (cmd == cmdModelDesc)
        return m_descriptors.descriptorByModel(map, m_devModel);
    if (cmd == cmdMp3LibDat)
        return m_player->getLibData(map);
    return basedItem::get(cmd, map);
}

bool device::set(const QString &cmd, QVariantMap &map)
{
    QMutexLocker locker(&m_mutex);
    if (cmd == cmdMp3LibDat)
        return m_player->setLibData(map);
    if (cmd == cmdSpecifidPrms)
        return applySpecifiedPrms();
    return basedItem::set(cmd, map);
}

bool device::getList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list)
{
    QMutexLocker locker(&m_mutex);
    if (cmd == cmdUuidDesc)
        return m_descriptors.listByUid(list);
    if (cmd == cmdModelDesc)
        return m_descriptors.listByModel(list);
    return basedItem::getList(cmd, keys, list);
}

bool device::setList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list)
{
    QMutexLocker locker(&m_mutex);
    return basedItem::setList(cmd, keys, list);
}

bool device::notifyUp(const QString &name, QList<QVariantMap> &list, basedItem *)
{
    if (!m_observer)
        return false;
    m_observer->notify(name, list);
    return true;
}

// A unit's descriptor and initial presets come from the editor folder its
// request names: an editor may keep a unit's files apart from this device's.
// That folder yields data only; the components' plug-ins are the program's
// own. An empty folder means the unit's model is already cached (a project
// re-attaching a unit the editor named no folder for).
bool device::unitAllowed(const QString &unitUID, const QString &unitModel,
    const QString &folder) const
{
    if (!isSafeFileName(unitUID) || !isSafeFileName(unitModel) || unitUID == m_devUID) {
        qCDebug(lcModel).noquote() << "device::unitAllowed() invalid unit name";
        return false;
    }
    QVariantMap cached;
    if (folder.isEmpty() && !m_descriptors.descriptorByModel(cached, unitModel)) {
        qCDebug(lcModel).noquote() << "device::unitAllowed() unit model not loaded";
        return false;
    }
    return true;
}

bool device::attachUnit(const QVariantMap &request)
{
    QString unitUID;
    QString unitModel;
    QString folder;
    if (!getMapString(unitUID, request, "ioDevDevice") || !getMapString(unitModel, request, "ioDevModel")
        || !getMapString(folder, request, "extFileFolder"))
        return false;
    if (!unitAllowed(unitUID, unitModel, folder))
        return false;

    QVariantMap probe;
    const bool wasIndexed = m_descriptors.descriptorByUid(probe, unitUID);
    deviceDescriptor *descriptor = nullptr;
    if (!m_descriptors.loadUnitDescriptor(&descriptor, unitModel, unitUID, folder))
        return false;
    QVariantMap unit = request;
    bool attached = m_descriptors.descriptorByUid(unit, unitUID) && m_memories->add(cmdIODev, unit);
    if (!attached) {
        // A refused attach leaves no trace of the unit.
        if (!wasIndexed)
            m_descriptors.removeDevice(unitUID);
        return false;
    }
    QVariantMap scenes{{keyUnit, unitUID}};
    if (m_memories->get(cmdIODev, scenes))
        node(deviceChild::scenes)->set(QStringLiteral("cmd_ExSceneList"), scenes);
    return true;
}

bool device::detachUnit(QVariantMap &request)
{
    const QString unitUID = request.value(keyUnit).toString();
    QVariantMap scenes{{keyUnit, request.value(keyUnit)}};
    if (m_memories->get(cmdIODev, scenes))
        node(deviceChild::scenes)->get(QStringLiteral("cmd_ExSceneList"), scenes);
    const bool detached = m_memories->remove(cmdIODev, request);
    // This device's own entry is never a unit's.
    if (unitUID != m_devUID)
        m_descriptors.removeDevice(unitUID);
    return detached;
}

bool device::applySpecifiedPrms()
{
    bool result = true;
    for (const specifiedPrm &entry : specifiedValues) {
        const QString address = QLatin1String(entry.address);
        if (address.isEmpty())
            continue;
        QVariantMap map = addressMap(address);
        result = m_memories->get(cmdPrm, map);
        if (result) {
            map.insert(QStringLiteral("val"), QLatin1String(entry.value));
            result = m_memories->set(cmdPrm, map);
        }
        if (!result)
            break;
    }
    for (const specifiedPrm &entry : specifiedDefaults) {
        const QString address = QLatin1String(entry.address);
        if (address.isEmpty())
            continue;
        QVariantMap map = addressMap(address);
        result = m_memories->set(QStringLiteral("cmd_ElmDefault"), map);
        if (!result)
            return false;
    }
    return result;
}

bool device::saveProject(const QString &cmd, QDomElement &parent)
{
    QMutexLocker locker(&m_mutex);
    QDomElement element = parent.ownerDocument().createElement(QStringLiteral("device"));
    parent.appendChild(element);
    return everySaved(
        [&](const deviceChildRow &, basedItem *child) { return child->saveProject(cmd, element); },
        [&] { return m_player->saveProject(cmd, element); });
}

bool device::loadProject(
    const QString &cmd, const QVariantMap &request, const QDomElement &root, bool *replaced)
{
    QMutexLocker locker(&m_mutex);
    if (replaced)
        *replaced = false;
    const QDomElement element = deviceElementOf(root);
    // Everything is checked before the memories are emptied, so a document
    // that would fail half-way leaves the model as it was.
    if (element.isNull() || !checkLoad(cmd, request, element)) {
        qCDebug(lcModel).noquote() << "device::loadProject() project document refused";
        return false;
    }
    m_memories->clearMems();
    if (replaced)
        *replaced = true;
    deviceDescriptor *descriptor = nullptr;
    const bool described = m_descriptors.loadDescriptor(&descriptor, m_devModel, m_devUID, QString());
    m_memories->buildMems(descriptor, m_devUID, m_extFileFolder, parent());
    return described && loadNodes(cmd, request, element);
}

QString device::unitFolder(const QVariantMap &request, const QString &unitUID) const
{
    const QVariantList units = request.value(QStringLiteral("ioDevs")).toList();
    for (const QVariant &unit : units) {
        const QVariantMap map = unit.toMap();
        if (map.value(keyUnit).toString() == unitUID)
            return map.value(keyFolder).toString();
    }
    return QString();
}

bool device::checkLoad(const QString &cmd, const QVariantMap &request,
    const QDomElement &element) const
{
    if (!unitsBindable(request, element))
        return false;
    return everySaved(
        [&](const deviceChildRow &, const basedItem *child) {
            return child->checkProject(cmd, element);
        },
        [&] { return m_player->checkProject(cmd, element); });
}

// Every unit of the file is bound again once the memories are built anew, so
// one that cannot be would stop the load half-way. Each must have a plain name
// and appear once (a unit is bound to one memory at a time), its model's
// descriptor must load, and the rebuilt memories must take it.
bool device::unitsBindable(const QVariantMap &request, const QDomElement &element) const
{
    QSet<QString> units;
    // As in the load, the first unit of a model brings its descriptor for the
    // later ones.
    QMap<QString, const deviceDescriptor *> described;
    std::vector<std::unique_ptr<deviceDescriptor>> probes;
    QList<deviceUnitBinding> bindings;
    const QDomNodeList entries = element.elementsByTagName(QStringLiteral("ioDev"));
    for (int i = 0; i < entries.size(); ++i) {
        const QDomElement unit = entries.item(i).toElement();
        const QString unitUID = unit.attribute(keyUnit);
        const QString unitModel = unit.attribute(keyUnitModel);
        const QString folder = unitFolder(request, unitUID);
        if (units.contains(unitUID) || !unitAllowed(unitUID, unitModel, folder))
            return false;
        units.insert(unitUID);
        const deviceDescriptor *descriptor = described.value(unitModel);
        if (!descriptor) {
            std::unique_ptr<deviceDescriptor> probe;
            descriptor = m_descriptors.findUnitDescriptor(unitModel, folder, probe);
            if (!descriptor)
                return false;
            described.insert(unitModel, descriptor);
            if (probe)
                probes.push_back(std::move(probe));
        }
        bindings.append({descriptor, unit.attribute(QStringLiteral("ioDevAddr"))});
    }
    QVariantMap own;
    return m_descriptors.descriptorByModel(own, m_devModel)
        && m_memories->canBindUnits(*descriptorFromMap(own), bindings);
}

// The units are bound again as soon as the memories are back, before any
// other child reads the memories. A child that leaves out entries it cannot
// use fails the load, but the children after it are loaded all the same: the
// model holds the whole project but for those entries, never the previous
// project's GPI and panels beside the new scenes.
bool device::loadNodes(const QString &cmd, const QVariantMap &request, const QDomElement &element)
{
    bool whole = true;
    const bool loaded = everySaved(
        [&](const deviceChildRow &row, basedItem *child) {
            if (!child->loadProject(cmd, element)) {
                whole = false;
                return row.leavesOutEntries;
            }
            return row.which != deviceChild::memories || reattachUnits(request, element);
        },
        [&] { return m_player->loadProject(cmd, element); });
    return loaded && whole;
}

bool device::reattachUnits(const QVariantMap &request, const QDomElement &element)
{
    const QDomNodeList units = element.elementsByTagName(QStringLiteral("ioDev"));
    for (int i = 0; i < units.size(); ++i) {
        QVariantMap unit;
        getElementAttributesAsVariants(units.item(i).toElement(), unit);
        unit.insert(keyFolder, unitFolder(request, unit.value(keyUnit).toString()));
        if (!attachUnit(unit))
            return false;
    }
    return true;
}
