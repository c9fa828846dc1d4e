/*
 * Keeps one XML file per library id in a single folder, holding a panel branch's settings and its
 * component-preset references. store writes the settings element that the settings item saves,
 * then the presets element the adapter writes; recall reads the presets back first, then the
 * settings. copy fills a buffer of the settings element (m_copied) and the preset bytes
 * (m_copiedPresets), and paste builds a new file from that buffer, so a paste needs an earlier
 * successful copy. setStep maps a set command to one of these methods as a member pointer.
 * writeData, readData and digest move a file's raw bytes, each capped at maxData.
 */
#include "libraryFiles.h"

#include "basedItem.h"
#include "fileHelpers.h"
#include "libVMemAdapter.h"
#include "mapGetters.h"
#include "md5.h"
#include "xmlHelpers.h"

libraryFiles::libraryFiles(const QString &folder, const libraryFileNames &names,
    basedItem *settings, libVMemAdapter *adapter)
    : m_folder(folder)
    , m_names(names)
    , m_settings(settings)
    , m_adapter(adapter)
{ }

// A refused settings save returns before any file is written; a file that is written lists the
// settings element before the presets.
bool libraryFiles::store(const QVariantMap &map)
{
    QString path;
    if (!pathOf(path, map))
        return false;
    QDomDocument document;
    QDomElement root = appendRootElement(document, m_names.root);
    if (!m_settings->saveProject(m_names.storeCmd, root))
        return false;
    QDomElement presets = appendChildElement(document, root, m_names.presets);
    m_adapter->writeCptLibs(presets);
    return writeFile(path, stableXmlBytes(document));
}

// The references come back before the settings, which look their songs up
// through them. Where the family resets first, a file that cannot be read
// leaves defaults rather than the previous library's settings.
bool libraryFiles::recall(const QVariantMap &map)
{
    QString path;
    if (!pathOf(path, map))
        return false;
    if (!m_names.resetCmd.isEmpty()) {
        QVariantMap none;
        m_settings->set(m_names.resetCmd, none);
    }
    QDomDocument document;
    if (!readDocument(document, path))
        return false;
    const QDomElement root = document.documentElement();
    const QDomElement presets = root.firstChildElement(m_names.presets);
    // A file without a presets element still recalls its settings. A presets element the adapter
    // refuses stops the recall before any setting loads.
    if (!presets.isNull() && !m_adapter->fetchCptLibs(presets))
        return false;
    const QDomElement settings = root.firstChildElement(m_names.settings);
    // A missing settings element also counts as a successful recall.
    return settings.isNull() || m_settings->loadProject(m_names.recallCmd, settings);
}

bool libraryFiles::clear(const QVariantMap &map)
{
    QString path;
    // An id that pathOf refuses removes nothing; otherwise the answer is removeFile's.
    return pathOf(path, map) && removeFile(path);
}

// All or nothing: a copy that fails leaves nothing to paste.
bool libraryFiles::copy(const QVariantMap &map)
{
    clearCopy();
    QString path;
    QDomDocument document;
    if (!pathOf(path, map) || !readDocument(document, path))
        return false;
    if (copyFrom(document.documentElement()))
        return true;
    // copyFrom may have filled part of the buffer before a preset refusal, so it is emptied again.
    clearCopy();
    return false;
}

// The adapter stores every preset or none, so a refused store leaves neither
// a file nor a new item behind.
bool libraryFiles::paste(const QVariantMap &map)
{
    QString path;
    // m_copied is only filled from a settings element, so a copied file without one cannot be
    // pasted even if presets were copied.
    if (!pathOf(path, map) || m_copied.documentElement().isNull())
        return false;
    QDomDocument document;
    QDomElement root = appendRootElement(document, m_names.root);
    // The node is imported deep, so m_copied stays whole for later pastes.
    root.appendChild(document.importNode(m_copied.documentElement(), true));
    QDomElement presets = appendChildElement(document, root, m_names.presets);
    if (!m_adapter->pasteCptLibs(presets, m_names.songOwner, m_copiedPresets))
        return false;
    return writeFile(path, stableXmlBytes(document));
}

// The first matching name wins, and a command that matches none gives null.
libraryFiles::step libraryFiles::setStep(const QString &cmd) const
{
    if (cmd == m_names.storeCmd)
        return &libraryFiles::store;
    if (cmd == m_names.recallCmd)
        return &libraryFiles::recall;
    if (cmd == m_names.clearCmd)
        return &libraryFiles::clear;
    if (cmd == m_names.copyCmd)
        return &libraryFiles::copy;
    if (cmd == m_names.pasteCmd)
        return &libraryFiles::paste;
    if (cmd == m_names.dataCmd)
        return &libraryFiles::writeData;
    return nullptr;
}

bool libraryFiles::writeData(const QVariantMap &map)
{
    QString path;
    QByteArray data;
    // The cap applies to the request's bytes before anything is written: 8388609 bytes is refused,
    // while 8388608 passes.
    if (!pathOf(path, map) || !getMapByteArray(data, map, "data") || data.size() > maxData)
        return false;
    return writeFile(path, data);
}

bool libraryFiles::readData(QVariantMap &map)
{
    QString path;
    QByteArray data;
    if (!pathOf(path, map) || !readFile(data, path, maxData, FileLinks::Refuse))
        return false;
    map.insert(QStringLiteral("data"), data);
    return true;
}

bool libraryFiles::digest(QVariantMap &map)
{
    // digest reuses readData, so the answer carries both "data" and "md5".
    if (!readData(map))
        return false;
    const QByteArray data = map.value(QStringLiteral("data")).toByteArray();
    QString text;
    if (!md5Hex(data.constData(), data.size(), text))
        return false;
    map.insert(QStringLiteral("md5"), text);
    return true;
}

bool libraryFiles::pathOf(QString &path, const QVariantMap &map) const
{
    const QString id = map.value(QStringLiteral("libID")).toString();
    if (!isSafeFileName(id))
        return false;
    // For example, libID "lib3" with folder "w/dev/pnl" gives "w/dev/pnl/lib3.xml".
    path = m_folder + QLatin1Char('/') + id + QStringLiteral(".xml");
    return true;
}

bool libraryFiles::readDocument(QDomDocument &document, const QString &path) const
{
    QByteArray bytes;
    if (!readFile(bytes, path, maxData, FileLinks::Refuse))
        return false;
    document = domFromReceived(bytes);
    // A document whose root tag is not the family's root counts as unreadable.
    return document.documentElement().tagName() == m_names.root;
}

bool libraryFiles::copyFrom(const QDomElement &root)
{
    for (QDomElement child = root.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement()) {
        if (child.tagName() == m_names.settings) {
            // A later settings element replaces an earlier one, so only the last one is kept.
            m_copied = QDomDocument();
            m_copied.appendChild(m_copied.importNode(child, true));
        } else if (child.tagName() == m_names.presets
            && !m_adapter->copyCptLibs(m_copiedPresets, child)) {
            return false;
        }
    }
    return true;
}

void libraryFiles::clearCopy()
{
    m_copied = QDomDocument();
    m_copiedPresets.clear();
}
