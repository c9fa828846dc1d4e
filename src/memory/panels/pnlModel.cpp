#include "pnlModel.h"

#include "fileHelpers.h"
#include "logging.h"
#include "mapGetters.h"
#include "pnlAttributes.h"
#include "pnlDescriptor.h"
#include "pnlItems.h"
#include "pnlKeys.h"
#include "stringHelpers.h"
#include "xmlHelpers.h"

#include <QTime>

using namespace pnlKeys;

namespace {

const QStringList dimmerKeys{
    "pnlLed", "pnlInactiveMode", "pnlInactiveLed", "pnlInactiveWaitTime", "pnlPanelLock"};

} // namespace

pnlModel::pnlModel(const QVariantMap &map, const QString &descriptorFolder, libVMemAdapter *adapter,
    basedItem *owner)
    : basedItem(owner)
    , m_descriptorFolder(descriptorFolder)
    , m_adapter(adapter)
{
    m_valid = setInfo(map);
    settle();
    resetDimmer();
    if (!m_valid)
        qCDebug(lcMemory).noquote() << "pnlModel::pnlModel() create pnlModel info error";
}

pnlModel::~pnlModel() = default;

bool pnlModel::acceptsModel(const QString &model)
{
    return model.isEmpty() || isSafeFileName(model);
}

QString pnlModel::descriptorPath(const QString &folder, const QString &model)
{
    return folder + QStringLiteral("/%1.pnl").arg(model);
}

bool pnlModel::add(const QString &, QVariantMap &)
{
    return false;
}

bool pnlModel::remove(const QString &, QVariantMap &)
{
    return false;
}

bool pnlModel::get(const QString &cmd, QVariantMap &map)
{
    if (cmd == cmdInfo) {
        map.insert(keyPanel, m_attributes.value(keyPanel).toUInt());
        map.insert(keyModel, m_attributes.value(keyModel));
        map.insert(keyName, m_attributes.value(keyName));
        if (m_attributes.contains(keyAdded))
            map.insert(keyAdded, QString());
        return true;
    }
    if (cmd == cmdDimmer) {
        for (const QString &key : dimmerKeys)
            map.insert(key, m_attributes.value(key));
        return true;
    }
    return m_items && m_items->get(cmd, map);
}

bool pnlModel::set(const QString &cmd, QVariantMap &map)
{
    if (cmd == cmdInfo)
        return setInfo(map);
    if (cmd == cmdDimmer)
        return setDimmer(map);
    if (cmd == cmdAddEnd) {
        settle();
        return true;
    }
    if (cmd == cmdInit)
        resetDimmer();
    return !m_items || m_items->set(cmd, map);
}

bool pnlModel::getList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list)
{
    return m_items && m_items->getList(cmd, keys, list);
}

bool pnlModel::setList(const QString &, QVariantMap &, QList<QVariantMap> &)
{
    return false;
}

bool pnlModel::saveProject(const QString &cmd, QDomElement &parent)
{
    if (cmd == cmdSaveProject) {
        if (model().isEmpty())
            return true;
        QVariantMap info;
        get(cmdInfo, info);
        appendPnlElement(parent, tagPanel, info);
        return true;
    }
    if (cmd == cmdStore) {
        if (model().isEmpty())
            return true;
        if (!m_items)
            return false;
        QVariantMap dimmer;
        get(cmdDimmer, dimmer);
        QDomElement element = appendPnlElement(parent, tagPanel, dimmer);
        if (!m_items->saveProject(cmd, element))
            return false;
        QList<QVariantMap> none;
        notifyUp(ntfModify, none, this);
        return true;
    }
    return !m_items || m_items->saveProject(cmd, parent);
}

bool pnlModel::loadProject(const QString &cmd, const QDomElement &element)
{
    QVariantMap attributes;
    getElementAttributesAsVariants(element, attributes);
    if (cmd == cmdLoadProject) {
        // Labels are held to what the pages show and the device keeps.
        attributes.insert(keyName, cutText(attributes.value(keyName).toString(), kLabelBytes));
        const bool result = setInfo(attributes);
        settle();
        resetDimmer();
        return result;
    }
    if (cmd == cmdRecall)
        return recall(element, attributes);
    return !m_items || m_items->loadProject(cmd, element);
}

// The element is what a library holds for the model the panel had when the
// libraries were written. A panel that has since lost its model takes
// nothing; one whose model changed keeps that library's dimmer and the fresh
// items of its new model, which the old items would not fit.
bool pnlModel::recall(const QDomElement &element, const QVariantMap &attributes)
{
    if (model().isEmpty())
        return true;
    if (!setDimmer(attributes))
        return false;
    if (model() != m_libraryModel)
        return true;
    return m_items && m_items->loadProject(cmdRecall, element);
}

// The descriptor is read only for a new model; a model that cannot be read
// leaves a panel without items. The model names a file of the editor folder,
// so only a plain file name is taken. A panel that loses its model keeps
// nothing of it: no library holds settings for it any more, and what a recall
// last left in its items and dimmer would read as any library's.
bool pnlModel::setInfo(const QVariantMap &map)
{
    quint32 number = 0;
    const QString newModel = map.value(keyModel).toString();
    if (!getMapUInt(number, map, "pnlNo") || !acceptsModel(newModel))
        return false;
    if (newModel.isEmpty() && !model().isEmpty())
        dropModel();
    if (!newModel.isEmpty() && newModel != model()) {
        // No library holds settings for a panel new to them: every library
        // gets the default dimmer for it, not the one a former model left.
        if (m_libraryModel.isEmpty())
            resetDimmer();
        auto descriptor = std::make_unique<pnlDescriptor>();
        descriptor->load(descriptorPath(m_descriptorFolder, newModel));
        auto items = std::make_unique<pnlItems>(descriptor.get(), m_adapter, this);
        items->build();
        m_items = std::move(items);
        m_descriptor = std::move(descriptor);
        m_attributes.insert(keyAdded, QString());
        QList<QVariantMap> none;
        notifyUp(ntfModify, none, this);
    }
    m_attributes.insert(keyPanel, map.value(keyPanel));
    m_attributes.insert(keyModel, map.value(keyModel));
    m_attributes.insert(keyName, map.value(keyName));
    return true;
}

bool pnlModel::setDimmer(const QVariantMap &map)
{
    quint32 led = 0;
    bool inactiveMode = false;
    quint32 inactiveLed = 0;
    QTime waitTime;
    bool panelLock = false;
    if (!getMapUInt(led, map, "pnlLed") || !getMapBool(inactiveMode, map, "pnlInactiveMode")
        || !getMapUInt(inactiveLed, map, "pnlInactiveLed")
        || !getMapTime(waitTime, map, "pnlInactiveWaitTime") || !waitTime.isValid()
        || !getMapBool(panelLock, map, "pnlPanelLock"))
        return false;
    m_attributes.insert(
        {{"pnlLed", led}, {"pnlInactiveMode", inactiveMode}, {"pnlInactiveLed", inactiveLed},
            {"pnlInactiveWaitTime", waitTime}, {"pnlPanelLock", panelLock}});
    return true;
}

// As a panel the configuration never gave a model: no items, the default
// dimmer.
void pnlModel::dropModel()
{
    m_items.reset();
    m_descriptor.reset();
    resetDimmer();
}

void pnlModel::resetDimmer()
{
    setDimmer({{"pnlLed", 2u}, {"pnlInactiveMode", false}, {"pnlInactiveLed", 0u},
        {"pnlInactiveWaitTime", QTime(0, 0, 5)}, {"pnlPanelLock", false}});
}

QString pnlModel::model() const
{
    return m_attributes.value(keyModel).toString();
}

void pnlModel::settle()
{
    m_attributes.remove(keyAdded);
    m_libraryModel = model();
}
