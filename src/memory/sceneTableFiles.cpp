#include "sceneTableFiles.h"

#include "deviceChildren.h"
#include "fileHelpers.h"
#include "logging.h"
#include "mapGetters.h"
#include "sceneKeys.h"
#include "scenes.h"

#include <QDomDocument>
#include <QDomNamedNodeMap>
#include <QSet>

#include <algorithm>

namespace {

using namespace sceneKeys;

const QString tagTables = QStringLiteral("SceneTables");
const QString tagTable = QStringLiteral("SceneTable");
const QString keyCurrent = QStringLiteral("current");
const QString exchangeFileName = QStringLiteral("sceneTable.xml");

// A row of the project element, besides the song.
const QStringList projectKeys{"scnID", "scnNo", "scnLabel", "scnOption", "scnEnableScd", "scnGPI",
    "scnPNL", "scnSCP", "scnPNLPartial", "scnSCPPartial"};
const QStringList songKeys{"mem", "cpt", "scnMP3"};
// A row of the exchange file.
const QStringList exchangeKeys{"scnNo", "scnLabel", "scnOption"};
const QStringList maskKeys{"scnPNLPartial", "scnSCPPartial", "scnMP3Partial"};

void copyAttributes(QDomElement &element, const QVariantMap &map, const QStringList &keys)
{
    for (const QString &key : keys)
        element.setAttribute(key, map.value(key).toString());
}

QList<QDomElement> elementsNamed(const QDomNode &node, const QString &tag)
{
    QList<QDomElement> elements;
    const QDomNodeList found = node.toElement().isNull() ? node.toDocument().elementsByTagName(tag)
                                                         : node.toElement().elementsByTagName(tag);
    for (int i = 0; i < found.size(); ++i)
        elements.append(found.item(i).toElement());
    return elements;
}

// The longest text a page can give a preset: its label arrives whole in one
// page frame. A loaded row holds no text longer, so a project cannot bring in
// what the pages could never have stored, nor swell every preset list sent
// back to them.
constexpr qsizetype maxTextBytes = 1024 * 1024;

bool textsFit(const QDomElement &row)
{
    const QDomNamedNodeMap attributes = row.attributes();
    for (int i = 0; i < attributes.size(); ++i) {
        if (attributes.item(i).nodeValue().toUtf8().size() > maxTextBytes)
            return false;
    }
    return true;
}

// "scnNo" as a load reads it: a signed number. A row whose number is missing
// or no number names no scene of the table, as one past its end does, so it
// never takes the place of the scene saved under 0.
qint64 loadedNumber(const QDomElement &row)
{
    bool ok = false;
    const qint64 number = row.attribute(keyNo).toLongLong(&ok);
    return ok ? number : -1;
}

// The player library item whose song a loaded row's scene takes over; 0 for
// none.
uint songOf(const QDomElement &row)
{
    if (!row.hasAttribute(QStringLiteral("mem")) || !row.hasAttribute(QStringLiteral("cpt")))
        return 0;
    return row.attribute(keySong).toUInt();
}

// The first "SceneTables" names the current scene, 0 when it does not say;
// null when there is none.
QDomElement currentHolder(const QDomElement &element)
{
    return element.elementsByTagName(tagTables).item(0).toElement();
}

} // namespace

sceneTableFiles::sceneTableFiles(scenes &table, const QString &wkFolder)
    : m_table(table)
    , m_wkFolder(wkFolder)
{ }

void sceneTableFiles::save(QDomElement &parent) const
{
    QDomElement tables = parent.ownerDocument().createElement(tagTables);
    parent.appendChild(tables);
    tables.setAttribute(keyCurrent, QString::number(m_table.currentScene()));
    for (quint32 number = 0; number < m_table.sceneCount(); ++number) {
        const QString id = m_table.idAt(number);
        if (id.isEmpty())
            continue;
        QVariantMap map{{keyId, id}, {keyNo, QString::number(number)}};
        if (!m_table.recordOf(id)->get(cmdInfo, map))
            continue;
        QDomElement row = parent.ownerDocument().createElement(tagTable);
        copyAttributes(row, map, projectKeys);
        if (map.contains(keySong))
            copyAttributes(row, map, songKeys);
        tables.appendChild(row);
    }
}

struct sceneTableFiles::rowsTaken
{
    QSet<QString> ids;
    QSet<qint64> numbers;
    QSet<uint> songs;
};

// Whatever cannot be taken is left out with a debug line naming it, and the
// rest loads; the answer tells whether anything was left out.
bool sceneTableFiles::load(const QDomElement &element)
{
    m_table.discardRecords();
    bool whole = true;
    const QDomElement holder = currentHolder(element);
    if (!holder.isNull())
        whole = takeCurrent(holder);
    rowsTaken taken;
    int position = 0;
    for (const QDomElement &row : elementsNamed(element, tagTable)) {
        ++position;
        if (!loadRow(row, taken)) {
            qCDebug(lcMemory).noquote()
                << QStringLiteral("sceneTableFiles::load() scene row %1 (scnNo %2) skipped")
                       .arg(position)
                       .arg(row.attribute(keyNo));
            whole = false;
        }
    }
    return whole;
}

// A "current" that names no scene of the table, or is no number at all,
// makes none current: the scenes themselves are what the project is loaded
// for. Without "current" scene 0 is the current one.
bool sceneTableFiles::takeCurrent(const QDomElement &holder)
{
    if (!holder.hasAttribute(keyCurrent)) {
        m_table.takeCurrentScene(0);
        return true;
    }
    const QString text = holder.attribute(keyCurrent);
    bool ok = false;
    const uint current = text.toUInt(&ok);
    if (ok && (current == scenes::noScene || current < m_table.sceneCount())) {
        m_table.takeCurrentScene(current);
        return true;
    }
    qCDebug(lcMemory).noquote() << QStringLiteral(
        "sceneTableFiles::takeCurrent() current scene %1 outside the table")
                                       .arg(text);
    m_table.takeCurrentScene(scenes::noScene);
    return false;
}

// Besides the rows the table cannot take, those are skipped that would harm
// it: an id that is no file name (it names the memories' preset files), a
// text longer than a page can send, or a number or song item that an earlier
// row holds, which would leave that scene without its entry or, once one of
// the two is cleared, without its song.
bool sceneTableFiles::loadRow(const QDomElement &row, rowsTaken &taken)
{
    const qint64 number = loadedNumber(row);
    const QString id = row.attribute(keyId);
    const uint song = songOf(row);
    const bool usable = number >= 0 && number < qint64(m_table.sceneCount()) && isSafeFileName(id)
        && textsFit(row) && !taken.ids.contains(id) && !taken.numbers.contains(number)
        && (song == 0 || !taken.songs.contains(song));
    QVariantMap info;
    if (usable) {
        attributeMap attributes;
        getElementAttributes(row, attributes);
        info = loadedRecord(attributes);
    }
    if (!usable || !m_table.addRecord(quint32(number), info))
        return false;
    taken.ids.insert(id);
    taken.numbers.insert(number);
    taken.songs.insert(song);
    m_table.notify(QStringLiteral("ntf_ScnAdd"), {info});
    return true;
}

QVariantMap sceneTableFiles::loadedRecord(const attributeMap &attributes) const
{
    QVariantMap info;
    for (const QString &key : projectKeys)
        info.insert(key, attributes.value(key));
    info.insert(keyPartial, quint32(isPartial(attributes)));
    if (attributes.contains(keySong)) {
        for (const QString &key : songKeys)
            info.insert(key, attributes.value(key));
    }
    return info;
}

bool sceneTableFiles::isPartial(const attributeMap &attributes) const
{
    QVariantMap asked{{keyNo, attributes.value(keyNo).toUInt()}};
    bool partial = false;
    if (m_table.memories() && m_table.memories()->get(QStringLiteral("cmd_IsPartial"), asked)
        && getMapBool(partial, asked, "partial") && partial)
        return true;
    for (const QString &mask : maskKeys) {
        if (attributes.value(mask).split(QLatin1Char('/')).contains(QStringLiteral("0")))
            return true;
    }
    return false;
}

QString sceneTableFiles::unitFolder(const QVariantMap &request) const
{
    QString unit;
    if (!getMapString(unit, request, "ioDevDevice") || !isSafeFileName(unit))
        return QString();
    return m_wkFolder + QLatin1Char('/') + unit;
}

bool sceneTableFiles::exportScenes(const QVariantMap &request) const
{
    const QString folder = unitFolder(request);
    if (folder.isEmpty())
        return false;
    const QStringList presets = request.value(QStringLiteral("scnList")).toStringList();
    QDomDocument document;
    QDomElement tables = appendRootElement(document, tagTables);
    for (int number = 0; number < presets.size() && quint32(number) < m_table.sceneCount();
         ++number) {
        const QString id = m_table.idAt(quint32(number));
        if (presets.at(number).isEmpty() || id.isEmpty())
            continue;
        QVariantMap map{{keyId, id}, {keyNo, QString::number(number)}};
        if (!m_table.recordOf(id)->get(cmdInfo, map))
            continue;
        QDomElement row = appendChildElement(document, tables, tagTable);
        copyAttributes(row, map, exchangeKeys);
    }
    // The unit's folder is never entered through a link.
    return createPrivateFolder(folder)
        && writeFile(folder + QLatin1Char('/') + exchangeFileName, stableXmlBytes(document));
}

bool sceneTableFiles::importScenes(const QVariantMap &request)
{
    const QString folder = unitFolder(request);
    if (folder.isEmpty())
        return false;
    const QString path = folder + QLatin1Char('/') + exchangeFileName;
    QByteArray bytes;
    if (!readFile(bytes, path, maxReadFileSize, FileLinks::Refuse))
        return !entryExists(path); // a unit without scenes has no file
    const QDomDocument document = domFromBytes(bytes);
    const QList<QDomElement> rows = elementsNamed(document, tagTable);
    if (!std::all_of(rows.cbegin(), rows.cend(), textsFit))
        return false;
    for (const QDomElement &row : rows) {
        attributeMap attributes;
        getElementAttributes(row, attributes);
        QVariantMap info;
        for (const QString &key : exchangeKeys)
            info.insert(key, attributes.value(key));
        info.insert(keyPartial, quint32(isPartial(attributes)));
        m_table.addSceneInfo(cmdInfo, info, true);
    }
    return true;
}
