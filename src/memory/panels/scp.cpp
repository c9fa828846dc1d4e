/*
 * Sets up the smartphone-panel branch: a private library folder under the device folder, the fixed
 * page tree, and the libraryFiles that store and recall it. The MP3 player is wrapped in one
 * adapter that both of them share. Data, clear and digest requests go straight to the files. set
 * looks up each library step in libraryFiles. Init, page and item commands are routed to the
 * pages. A store writes the pages under one tagPanel element, and a recall reads them back.
 */
#include "scp.h"

#include "fileHelpers.h"
#include "logging.h"
#include "scpKeys.h"
#include "scpPages.h"
#include "xmlHelpers.h"

using namespace scpKeys;

namespace {

const libraryFileNames fileNames{QStringLiteral("scpPresets"), tagPanel, QStringLiteral("scpCpt"),
    songOwner, cmdStore, cmdRecall, cmdClear, cmdCopy, cmdPaste, cmdData, cmdInit};

} // namespace

scp::scp(deviceDescriptor *, const QString &wkFolder, const QString &devUID, const QString &,
    vMemMP3Player *player, basedItem *owner)
    : basedItem(owner)
    , m_adapter(player)
{
    // An early return leaves both m_pages and m_files null, so file requests fail and a store
    // fails.
    if (wkFolder.isEmpty() || devUID.isEmpty()) {
        qCDebug(lcMemory).noquote() << "scp::scp() library folder error";
        return;
    }
    m_folder = wkFolder + QLatin1Char('/') + devUID + QStringLiteral("/scp");
    if (!createPrivateFolder(m_folder)) {
        qCDebug(lcMemory).noquote() << "scp::scp() create library folder error";
        return;
    }
    m_pages = std::make_unique<scpPages>(&m_adapter, this);
    m_files = std::make_unique<libraryFiles>(m_folder, fileNames, this, &m_adapter);
    m_complete = m_pages->isComplete();
    // With incomplete pages the files still exist, so data, clear, copy and paste keep working.
    // Store and recall are refused, and no routes are added.
    if (!m_complete) {
        qCDebug(lcMemory).noquote() << "scp::scp() create scpPages error";
        return;
    }
    for (const QString &cmd : {cmdInit, cmdPage, cmdItem})
        addRoute(cmd, m_pages.get());
}

scp::~scp() = default;

bool scp::add(const QString &cmd, QVariantMap &map)
{
    if (cmd == cmdData)
        return m_files && m_files->writeData(map);
    return basedItem::add(cmd, map);
}

bool scp::remove(const QString &cmd, QVariantMap &map)
{
    if (cmd == cmdData)
        return m_files && m_files->clear(map);
    return basedItem::remove(cmd, map);
}

bool scp::get(const QString &cmd, QVariantMap &map)
{
    if (cmd == cmdData)
        return m_files && m_files->readData(map);
    // An empty file has no digest: the device takes it for a missing one.
    if (cmd == cmdDigest)
        return m_files && m_files->digest(map);
    return basedItem::get(cmd, map);
}

// Storing and recalling need the whole panel; the other file steps work on
// the files alone.
bool scp::set(const QString &cmd, QVariantMap &map)
{
    // setStep returns a member pointer for library commands and null for anything else, which
    // falls back to basedItem.
    const libraryFiles::step step = m_files ? m_files->setStep(cmd) : nullptr;
    if (!step)
        return basedItem::set(cmd, map);
    if ((cmd == cmdStore || cmd == cmdRecall) && !m_complete)
        return false;
    return (m_files.get()->*step)(map);
}

bool scp::saveProject(const QString &cmd, QDomElement &parent)
{
    if (cmd != cmdStore)
        return true;
    QDomDocument document = parent.ownerDocument();
    QDomElement panel = appendChildElement(document, parent, tagPanel);
    return m_pages && m_pages->saveProject(cmd, panel);
}

bool scp::loadProject(const QString &cmd, const QDomElement &element)
{
    // Commands other than a recall succeed without doing anything. A recall fails when there are
    // no pages.
    return cmd != cmdRecall || (m_pages && m_pages->loadProject(cmd, element));
}
