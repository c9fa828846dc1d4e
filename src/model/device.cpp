#include "device.h"

#include "fileHelpers.h"
#include "mapGetters.h"
#include "xmlHelpers.h"

#include <QDebug>
#include <QFileInfo>
#include <QMutexLocker>
#include <QStringList>

#include <utility>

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

QString canonicalFolder(const QString &folder)
{
    return folder.isEmpty() ? QString() : QFileInfo(folder).canonicalFilePath();
}

} // namespace

device::device(const QVariantMap &map, vCptMems &virtualMemory, QObject *parent,
    const deviceChildFactory &factory)
    : QObject(parent)
    , basedItem(nullptr)
    , m_observer(parent ? qobject_cast<IObserver *>(parent) : nullptr)
{
    getMapString(m_devUID, map, "devUID");
    getMapString(m_devModel, map, "devModel");
    getMapString(m_wkFolder, map, "wkFolder");
    getMapString(m_extFileFolder, map, "extFileFolder");
    if (!createNodes(virtualMemory, parent, factory))
        return;
    fillRoutes();
    m_built = true;
}

device::~device()
{
    basedItem *const nodes[] = {m_children.memories, m_children.scenes, m_children.gpiIns,
        m_children.gpiOuts, m_children.scheduler, m_children.panels, m_children.panelLibs,
        m_children.scpLibs, m_children.scpPanels, m_children.protections};
    m_children = deviceChildren();
    for (basedItem *node : nodes)
        delete node;
    delete std::exchange(m_player, nullptr);
}

bool device::createNodes(vCptMems &virtualMemory, QObject *hub, const deviceChildFactory &factory)
{
    m_player = factory.createPlayerLibrary(virtualMemory, m_wkFolder + QLatin1Char('/') + m_devUID);
    if (!m_player) {
        qDebug().noquote() << "device::device() create vMemMP3Player error";
        return false;
    }
    deviceDescriptor *descriptor = nullptr;
    if (!m_descriptors.loadDescriptor(&descriptor, m_devModel, m_devUID, m_extFileFolder)) {
        qDebug().noquote() << "device::device() load descriptor error";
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
    if (!factory.createChildren(context, m_children)) {
        qDebug().noquote() << "device::device() create deviceInfo error";
        return false;
    }
    return true;
}

void device::fillRoutes()
{
    const struct
    {
        basedItem *child;
        QStringList commands;
    } table[] = {
        {m_children.memories,
            {"cmd_Mem", "cmd_Cpt", "cmd_Elm", "cmd_Prm", "cmd_Preset", "cmd_CfgLinkPreset",
                "cmd_LinkPreset", "cmd_SafePreset", "cmd_CptPreset", "cmd_ElmPreset", "cmd_CptSafe",
                "cmd_ElmSafe", "cmd_ElmDefault", "cmd_Link", "cmd_LinkItem", "cmd_CptLink",
                "cmd_LinkMinMax", "cmd_Exbit", "cmd_CnvPrmNameToNo", "cmd_PrmStatus", "cmd_IODev",
                "cmd_ScnPstName", "cmd_ScnPreset", "cmd_ScnFilter", "cmd_CptPartial",
                "cmd_RftOnlinePaste"}},
        {m_children.scenes,
            {"cmd_CurScene", "cmd_ScnInfo", "cmd_ScnEdit", "cmd_ScnStore", "cmd_ScnRecall",
                "cmd_ScnClear", "cmd_ScnCopy", "cmd_ScnPaste", "cmd_ScnInsert", "cmd_ScnCut",
                "cmd_ScnGpiOut", "cmd_ScnWave", "cmd_ScnPanelPartial", "cmd_RftCopy",
                "cmd_RftPaste", "cmd_IsPstCopy", "cmd_IsRftCopy", "cmd_ScnPartial",
                "cmd_WkPartial", "cmd_ExSceneList"}},
        {m_children.gpiIns, {"cmd_GpiInInfo", "cmd_GpiInConfigData"}},
        {m_children.gpiOuts, {"cmd_GpiOutInfo", "cmd_GpiOutConfigData"}},
        {m_children.scheduler, {"cmd_Scd", "cmd_ScdData"}},
        {m_children.panels,
            {"cmd_PnlInfo", "cmd_PnlDimmer", "cmd_PnlItem", "cmd_PnlPrm", "cmd_PnlConfigData",
                "cmd_PnlData"}},
        {m_children.panelLibs,
            {"cmd_PnlLib", "cmd_PnlStore", "cmd_PnlRecall", "cmd_PnlCopy", "cmd_PnlPaste",
                "cmd_PnlListData"}},
        {m_children.scpLibs,
            {"cmd_ScpLib", "cmd_ScpStore", "cmd_ScpRecall", "cmd_ScpCopy", "cmd_ScpPaste",
                "cmd_ScpListData"}},
        {m_children.scpPanels, {"cmd_ScpPage", "cmd_ScpItem", "cmd_ScpData"}},
    };
    for (const auto &entry : table) {
        for (const QString &cmd : entry.commands)
            addRoute(cmd, entry.child);
    }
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

// A unit's descriptor, and through it the plug-ins of its components, may be
// read only from the editor folder this process was started with: a request
// must not choose where code and data come from. An empty folder means the
// unit's model is already cached (a project re-attaching it).
bool device::unitAllowed(const QString &unitUID, const QString &unitModel,
    const QString &folder) const
{
    if (!isSafeFileName(unitUID) || !isSafeFileName(unitModel) || unitUID == m_devUID) {
        qDebug().noquote() << "device::unitAllowed() invalid unit name";
        return false;
    }
    if (folder.isEmpty()) {
        QVariantMap cached;
        if (m_descriptors.descriptorByModel(cached, unitModel))
            return true;
        qDebug().noquote() << "device::unitAllowed() unit model not loaded";
        return false;
    }
    const QString canonical = canonicalFolder(folder);
    if (canonical.isEmpty() || canonical != canonicalFolder(m_extFileFolder)) {
        qDebug().noquote() << "device::unitAllowed() extFileFolder refused";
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
    if (!m_descriptors.loadDescriptor(&descriptor, unitModel, unitUID, folder))
        return false;
    QVariantMap unit = request;
    bool attached = m_descriptors.descriptorByUid(unit, unitUID)
        && m_children.memories->add(cmdIODev, unit);
    if (!attached) {
        // A refused attach leaves no trace of the unit.
        if (!wasIndexed)
            m_descriptors.removeDevice(unitUID);
        return false;
    }
    QVariantMap scenes{{keyUnit, unitUID}};
    if (m_children.memories->get(cmdIODev, scenes))
        m_children.scenes->set(QStringLiteral("cmd_ExSceneList"), scenes);
    return true;
}

bool device::detachUnit(QVariantMap &request)
{
    const QString unitUID = request.value(keyUnit).toString();
    QVariantMap scenes{{keyUnit, request.value(keyUnit)}};
    if (m_children.memories->get(cmdIODev, scenes))
        m_children.scenes->get(QStringLiteral("cmd_ExSceneList"), scenes);
    const bool detached = m_children.memories->remove(cmdIODev, request);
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
        result = m_children.memories->get(cmdPrm, map);
        if (result) {
            map.insert(QStringLiteral("val"), QLatin1String(entry.value));
            result = m_children.memories->set(cmdPrm, map);
        }
        if (!result)
            break;
    }
    for (const specifiedPrm &entry : specifiedDefaults) {
        const QString address = QLatin1String(entry.address);
        if (address.isEmpty())
            continue;
        QVariantMap map = addressMap(address);
        result = m_children.memories->set(QStringLiteral("cmd_ElmDefault"), map);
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
    if (!m_children.memories->saveProject(cmd, element) || !m_player->saveProject(cmd, element))
        return false;
    for (basedItem *node : {m_children.scenes, m_children.gpiIns, m_children.gpiOuts,
             m_children.panels, m_children.panelLibs, m_children.scpLibs}) {
        if (!node->saveProject(cmd, element))
            return false;
    }
    return true;
}

bool device::loadProject(const QString &cmd, const QVariantMap &request, const QDomElement &root)
{
    QMutexLocker locker(&m_mutex);
    const QDomElement element = root.isNull()
        ? QDomElement()
        : root.elementsByTagName(QStringLiteral("device")).item(0).toElement();
    // Everything is checked before the memories are emptied, so a document
    // that would fail half-way leaves the model as it was.
    if (element.isNull() || !checkLoad(cmd, request, element)) {
        qDebug().noquote() << "device::loadProject() project document refused";
        return false;
    }
    m_children.memories->clearMems();
    deviceDescriptor *descriptor = nullptr;
    const bool described = m_descriptors.loadDescriptor(&descriptor, m_devModel, m_devUID, QString());
    m_children.memories->buildMems(descriptor, m_devUID, m_extFileFolder, parent());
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
    const QDomNodeList units = element.elementsByTagName(QStringLiteral("ioDev"));
    for (int i = 0; i < units.size(); ++i) {
        const QDomElement unit = units.item(i).toElement();
        const QString unitUID = unit.attribute(keyUnit);
        if (!unitAllowed(unitUID, unit.attribute(keyUnitModel), unitFolder(request, unitUID)))
            return false;
    }
    if (!m_player->checkProject(cmd, element))
        return false;
    for (const basedItem *node : {static_cast<basedItem *>(m_children.memories), m_children.scenes,
             m_children.gpiIns, m_children.gpiOuts, m_children.panels, m_children.panelLibs,
             m_children.scpLibs}) {
        if (!node->checkProject(cmd, element))
            return false;
    }
    return true;
}

bool device::loadNodes(const QString &cmd, const QVariantMap &request, const QDomElement &element)
{
    if (!m_children.memories->loadProject(cmd, element) || !reattachUnits(request, element)
        || !m_player->loadProject(cmd, element))
        return false;
    for (basedItem *node : {m_children.scenes, m_children.gpiIns, m_children.gpiOuts,
             m_children.panels, m_children.panelLibs, m_children.scpLibs}) {
        if (!node->loadProject(cmd, element))
            return false;
    }
    return true;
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
