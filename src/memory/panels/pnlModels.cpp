/*
 * Builds the device's wall-panel slots and spreads configuration, library and project commands
 * over them. The constructor reads the slot count from the descriptor, and buildPanels makes one
 * pnlModel per number, both at start and after a configuration clear. checkProject refuses a
 * configuration whose named models have no readable descriptor. A configuration load matches panel
 * elements by their "pnlNo". A library recall matches them by position against the panels whose
 * libraryModel is set. Saving a configuration or storing a library wraps the panels in one
 * tagPanels element.
 */
#include "pnlModels.h"

#include "descItem.h"
#include "deviceDescriptor.h"
#include "logging.h"
#include "pnlDescriptor.h"
#include "pnlKeys.h"
#include "pnlModel.h"

using namespace pnlKeys;

pnlModels::pnlModels(deviceDescriptor *descriptor, const QString &descriptorFolder,
    libVMemAdapter *adapter, basedItem *owner)
    : pnlCollection(owner, keyPanel)
    , m_descriptorFolder(descriptorFolder)
    , m_adapter(adapter)
{
    descItem info;
    // With no descriptor or no panel info, m_count stays 0 and buildPanels makes no slots.
    if (descriptor && descriptor->getPnlInfo(info)) {
        bool read = false;
        // A count that does not parse, or one above maxPanels (e.g. "300" > 256), also leaves zero
        // slots and is only logged.
        const quint32 count = info.value(QStringLiteral("num")).toUInt(&read);
        if (read && count <= maxPanels)
            m_count = count;
        else
            qCDebug(lcMemory).noquote() << "pnlModels::pnlModels() panel count error";
    }
    buildPanels();
}

bool pnlModels::buildPanels()
{
    return buildNumbered(m_count, [this](const QVariantMap &map) {
        auto child = std::make_unique<pnlModel>(map, m_descriptorFolder, m_adapter, this);
        // A panel whose info setInfo refused is handed back as null instead of being kept.
        return child->isValid() ? std::unique_ptr<basedItem>(std::move(child)) : nullptr;
    });
}

bool pnlModels::set(const QString &cmd, QVariantMap &map)
{
    // Every slot is dropped and rebuilt with the same count, so each comes back with no model, no
    // items and an empty libraryModel.
    if (cmd == cmdConfigClear)
        return clearChildren() && buildPanels();
    // Every panel resets its dimmer and passes the reset on to its items, whatever key the request
    // holds.
    if (cmd == cmdInit)
        return setEvery(cmd, map);
    return pnlCollection::set(cmd, map);
}

bool pnlModels::getList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list)
{
    if (cmd == cmdInfo || cmd == cmdDimmer)
        return getAll(cmd, list);
    return pnlCollection::getList(cmd, keys, list);
}

bool pnlModels::saveProject(const QString &cmd, QDomElement &parent)
{
    // Only a configuration save or a library store gets the tagPanels wrapper; other commands
    // write straight into `parent`.
    if (cmd != cmdSaveProject && cmd != cmdStore)
        return saveAll(cmd, parent);
    QDomElement panels = parent.ownerDocument().createElement(tagPanels);
    parent.appendChild(panels);
    return saveAll(cmd, panels);
}

bool pnlModels::loadProject(const QString &cmd, const QDomElement &element)
{
    // Only elements that carry "pnlNo" take part, and each goes to the panel of that key.
    if (cmd == cmdLoadProject)
        return loadKeyed(cmd, configuredPanels(element));
    if (cmd == cmdRecall)
        return recallByPosition(element);
    return loadAll(cmd, element);
}

bool pnlModels::checkProject(const QString &cmd, const QDomElement &element) const
{
    if (cmd != cmdLoadProject)
        return true;
    const QList<QDomElement> panels = configuredPanels(element);
    for (const QDomElement &panel : panels) {
        const QString model = panel.attribute(keyModel);
        // An empty model passes. A named one must be a plain file name and must load as a
        // descriptor.
        if (!pnlModel::acceptsModel(model) || (!model.isEmpty() && !describes(model)))
            return false;
    }
    return true;
}

bool pnlModels::namesOnlyItsPanels(const QDomElement &element) const
{
    const QList<QDomElement> panels = configuredPanels(element);
    for (const QDomElement &panel : panels) {
        // A panel number that the device has no slot for fails the whole configuration.
        if (!children().contains(panel.attribute(keyPanel)))
            return false;
    }
    return true;
}

// A library file knows its panels by position only: the n-th panel element
// belongs to the n-th panel that had a model when the libraries were
// written, whatever it carries now, so a panel changed or emptied since then
// takes no other panel's settings.
bool pnlModels::recallByPosition(const QDomElement &panels)
{
    QList<pnlModel *> written;
    for (basedItem *child : children()) {
        auto *panel = static_cast<pnlModel *>(child);
        // Panels whose libraryModel is empty had no model when the libraries were written, so they
        // hold no place in the file's order.
        if (!panel->libraryModel().isEmpty())
            written.append(panel);
    }
    bool result = true;
    const QList<QDomElement> elements = childElements(panels);
    // The loop stops at the shorter list: extra elements are ignored, and extra written panels
    // keep what they have.
    for (int i = 0; i < elements.size() && i < written.size(); ++i)
        result = written.at(i)->loadProject(cmdRecall, elements.at(i));
    return result;
}

bool pnlModels::describes(const QString &model) const
{
    // Each call reads the whole descriptor file, so checkProject reads one file per named panel.
    pnlDescriptor descriptor;
    return pnlModel::acceptsModel(model)
        && descriptor.load(pnlModel::descriptorPath(m_descriptorFolder, model));
}

QString pnlModels::modelOf(const QString &key) const
{
    const basedItem *panel = children().value(key, nullptr);
    return panel ? static_cast<const pnlModel *>(panel)->model() : QString();
}

QList<QDomElement> pnlModels::configuredPanels(const QDomElement &element)
{
    QList<QDomElement> panels;
    // elementsByTagName searches every descendant, not only direct children. Elements without
    // "pnlNo" are skipped.
    const QDomNodeList all = element.elementsByTagName(tagPanel);
    for (int i = 0; i < all.count(); ++i) {
        const QDomElement panel = all.item(i).toElement();
        if (!panel.attribute(keyPanel).isEmpty())
            panels.append(panel);
    }
    return panels;
}
