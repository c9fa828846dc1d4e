#include "pnl.h"

#include "fileHelpers.h"
#include "logging.h"
#include "mapGetters.h"
#include "pnlKeys.h"
#include "pnlModel.h"
#include "pnlModels.h"
#include "xmlHelpers.h"

#include <QDomDocument>

using namespace pnlKeys;

namespace {

const QString cmdData = QStringLiteral("cmd_PnlData");
const QString cmdDigest = QStringLiteral("cmd_local_pnlMd5");

const libraryFileNames fileNames{QStringLiteral("pnlPst"), tagPanels, QStringLiteral("pnlCpt"),
    songOwner, cmdStore, cmdRecall, cmdClear, cmdCopy, cmdPaste, cmdData, QString()};

// Bit n for the n-th panel with a model; a panel past the 32nd has no bit.
void markPanel(quint32 &mask, int position, const QVariantMap &panel)
{
    if (position < 32 && !panel.value(keyModel).toString().isEmpty())
        mask |= 1u << position;
}

} // namespace

pnl::pnl(deviceDescriptor *descriptor, const QString &wkFolder, const QString &devUID,
    const QString &descriptorFolder, vMemMP3Player *player, basedItem *owner)
    : basedItem(owner)
    , m_folder(wkFolder + QLatin1Char('/') + devUID + QStringLiteral("/pnl"))
    , m_adapter(player)
{
    if (!createPrivateFolder(m_folder))
        qCDebug(lcMemory).noquote() << "pnl::pnl() create library folder error";
    m_panels = std::make_unique<pnlModels>(descriptor, descriptorFolder, &m_adapter, this);
    m_files = std::make_unique<libraryFiles>(m_folder, fileNames, m_panels.get(), &m_adapter);
}

pnl::~pnl() = default;

bool pnl::add(const QString &cmd, QVariantMap &map)
{
    if (cmd == cmdData)
        return m_files->writeData(map);
    return m_panels->add(cmd, map);
}

bool pnl::remove(const QString &cmd, QVariantMap &map)
{
    if (cmd == cmdData)
        return m_files->clear(map);
    return m_panels->remove(cmd, map);
}

bool pnl::get(const QString &cmd, QVariantMap &map)
{
    if (cmd == cmdConfigData)
        return configurationData(map);
    if (cmd == cmdData)
        return m_files->readData(map);
    if (cmd == cmdDigest)
        return m_files->digest(map);
    return m_panels->get(cmd, map);
}

bool pnl::set(const QString &cmd, QVariantMap &map)
{
    if (cmd == cmdConfigData)
        return setConfigurationData(map);
    if (const libraryFiles::step step = m_files->setStep(cmd))
        return (m_files.get()->*step)(map);
    return m_panels->set(cmd, map);
}

bool pnl::getList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list)
{
    return m_panels->getList(cmd, keys, list);
}

bool pnl::setList(const QString &cmd, QVariantMap &, QList<QVariantMap> &list)
{
    return cmd != cmdInfo || changeConfiguration(list);
}

bool pnl::notifyUp(const QString &name, QList<QVariantMap> &list, basedItem *)
{
    return owner() && owner()->notifyUp(name, list, this);
}

// The configuration goes into the project; the libraries are brought in line
// with it once more, as after a change.
bool pnl::saveProject(const QString &cmd, QDomElement &parent)
{
    if (cmd != cmdSaveProject)
        return true;
    QDomDocument document;
    if (!configurationDocument(document))
        return false;
    parent.appendChild(parent.ownerDocument().importNode(document.documentElement(), true));
    return rewriteLibraries();
}

bool pnl::loadProject(const QString &cmd, const QDomElement &element)
{
    if (cmd != cmdLoadProject)
        return true;
    return replaceConfiguration(element.firstChildElement(tagConfig));
}

// A project's panel entry that names no panel of the device is damaged:
// taking the others alone would leave that panel without its model, and every
// library would lose its settings with the next store.
bool pnl::checkProject(const QString &cmd, const QDomElement &element) const
{
    if (cmd != cmdLoadProject)
        return true;
    const QDomElement config = element.firstChildElement(tagConfig);
    return m_panels->checkProject(cmd, config) && m_panels->namesOnlyItsPanels(config);
}

bool pnl::configurationData(QVariantMap &map)
{
    QDomDocument document;
    if (!configurationDocument(document))
        return false;
    map.insert(QStringLiteral("data"), stableXmlBytes(document));
    return true;
}

// Bytes that do not parse leave the panels as they are: the device compares
// the configuration's digest, and an empty configuration would be taken for
// the real one.
bool pnl::setConfigurationData(const QVariantMap &map)
{
    QByteArray data;
    if (!getMapByteArray(data, map, "data") || data.size() > maxConfigData)
        return false;
    const QDomDocument document = domFromReceived(data);
    if (!data.isEmpty() && document.documentElement().isNull()) {
        qCDebug(lcMemory).noquote() << "pnl::set() cmd_PnlConfigData parse error";
        return false;
    }
    const QDomElement root = document.documentElement();
    if (!m_panels->checkProject(cmdLoadProject, root))
        return false;
    return replaceConfiguration(root);
}

bool pnl::configurationDocument(QDomDocument &document)
{
    QDomElement root = appendRootElement(document, tagConfig);
    return m_panels->saveProject(cmdSaveProject, root);
}

// Checked whole first: a refused list changes no panel.
bool pnl::changeConfiguration(QList<QVariantMap> &list)
{
    if (!acceptsChange(list))
        return false;
    quint32 mask = 0;
    for (int i = 0; i < list.size(); ++i) {
        if (!m_panels->set(cmdInfo, list[i]))
            return false;
        markPanel(mask, i, list.at(i));
    }
    if (!rewriteLibraries())
        return false;
    for (QVariantMap &map : list) {
        if (!m_panels->set(cmdAddEnd, map))
            return false;
    }
    notifyConfig(mask);
    return true;
}

// A new model must have its descriptor in the editor folder: without it the
// panel would get no items, and every library would lose its assignments.
bool pnl::acceptsChange(const QList<QVariantMap> &list) const
{
    for (const QVariantMap &map : list) {
        quint32 number = 0;
        const QString key = map.value(keyPanel).toString();
        const QString model = map.value(keyModel).toString();
        if (!getMapUInt(number, map, "pnlNo") || !m_panels->children().contains(key)
            || !pnlModel::acceptsModel(model)
            || (!model.isEmpty() && model != m_panels->modelOf(key)
                && !m_panels->describes(model))) {
            qCDebug(lcMemory).noquote() << "pnl::setList() cmd_PnlInfo refused";
            return false;
        }
    }
    return true;
}

// Callers have checked the element: nothing below can fail half-way.
bool pnl::replaceConfiguration(const QDomElement &element)
{
    QVariantMap none;
    if (!m_panels->set(cmdConfigClear, none) || !m_panels->loadProject(cmdLoadProject, element))
        return false;
    QList<QVariantMap> panels;
    const bool listed = m_panels->getList(cmdInfo, none, panels);
    quint32 mask = 0;
    for (int i = 0; i < panels.size(); ++i)
        markPanel(mask, i, panels.at(i));
    notifyConfig(mask);
    return listed;
}

// Each library in turn becomes the working copy and is written back with the
// current configuration; one that cannot be read is left as it is.
bool pnl::rewriteLibraries()
{
    QVariantMap keys;
    QList<QVariantMap> libraries;
    if (!owner() || !owner()->getList(cmdLibrary, keys, libraries))
        return false;
    for (QVariantMap &library : libraries) {
        QVariantMap request = library;
        if (!owner()->set(cmdRecall, request))
            continue;
        request = library;
        if (!owner()->set(cmdStore, request))
            return false;
    }
    return true;
}

void pnl::notifyConfig(quint32 mask)
{
    QList<QVariantMap> list{{{keyConfig, mask}}};
    notifyUp(ntfConfig, list, this);
}
