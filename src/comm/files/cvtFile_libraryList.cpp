/*
 * Builds the wave-player library's device file and its list. entriesById collects and orders the
 * items, then toDevice decodes each item's Base64 data into a block named after its id. It wraps
 * the blocks in a counted header and an end tag, and puts the whole under an outer header that
 * gives the body's size. Every size goes through fitsSizeWord before it is cast to int for a
 * header. The list document is built in the same loop, so it names the entries that got a block
 * and no others.
 */
#include "files/cvtFile_libraryList.h"

#include "files/fileTag.h"
#include "xmlHelpers.h"

#include <QDomDocument>
#include <QList>

#include <algorithm>
#include <limits>
#include <utility>

namespace {

const QString rootTag = QStringLiteral("vMemMp3Player");
const QString itemTag = QStringLiteral("item");

using libraryEntry = std::pair<quint16, QDomElement>;

// The root's direct "item" children by id, in ascending id order; entries that
// share an id keep their document order. False when an id is missing, not a
// decimal number or beyond 16 bits.
bool entriesById(const QDomElement &root, QList<libraryEntry> &entries)
{
    for (QDomElement child = root.firstChildElement(itemTag); !child.isNull();
         child = child.nextSiblingElement(itemTag)) {
        bool ok = false;
        // Base 10 into 16 bits: "7" reads as 7, while "x7", an empty or missing id, or "70000"
        // fail and refuse the whole document.
        const quint16 id = child.attribute(QStringLiteral("id")).toUShort(&ok, 10);
        if (!ok)
            return false;
        entries.append({id, child});
    }
    // Stable, so items with one id stay in document order; each still gets its own block, and
    // those blocks share one name.
    std::stable_sort(entries.begin(), entries.end(),
        [](const libraryEntry &a, const libraryEntry &b) { return a.first < b.first; });
    return true;
}

// The header's size word is 32 bits; a larger payload cannot be described.
bool fitsSizeWord(qsizetype length)
{
    return qint64(length) <= qint64(std::numeric_limits<qint32>::max());
}

} // namespace

cvtFile_libraryList::cvtFile_libraryList()
    : cvtFile(QVariantMap())
{ }

bool cvtFile_libraryList::toDevice(
    const QByteArray &library, QByteArray &libraryFile, QByteArray &libraryList)
{
    if (library.isEmpty())
        return false;
    const QDomElement root = domFromBytes(library).documentElement();
    if (root.tagName() != rootTag)
        return false;
    QList<libraryEntry> entries;
    if (!entriesById(root, entries))
        return false;

    QDomDocument list;
    QDomElement listRoot = appendRootElement(list, rootTag);
    QByteArray items;
    for (const auto &[id, item] : std::as_const(entries)) {
        const QByteArray data
            = QByteArray::fromBase64(item.attribute(QStringLiteral("data")).toLatin1());
        // At least four digits: id 7 gives _LIB_DAT0007_, while id 12345 gives _LIB_DAT12345_.
        const QString blockName = QStringLiteral("_LIB_DAT%1_").arg(id, 4, 10, QLatin1Char('0'));
        if (!fitsSizeWord(data.size())
            || !appendFileTag(blockName, 1, 100, 1, int(data.size()), items))
            return false;
        items.append(data);
        QDomElement listed = appendChildElement(list, listRoot, itemTag);
        listed.setAttribute(QStringLiteral("id"), QString::number(id));
        listed.setAttribute(
            QStringLiteral("deleteKey"), item.attribute(QStringLiteral("deleteKey")));
    }

    QByteArray body;
    // The count header must come before the blocks but needs their number, so it is written after
    // the loop. With no items the body is just this header with count 0 followed by the end tag.
    if (!fitsSizeWord(entries.size())
        || !appendFileTag(QStringLiteral("_LIB_DAT_"), 1, 100, int(entries.size()), 0, body))
        return false;
    body.append(items);
    if (!appendFileTag(QStringLiteral("END TAG"), 1, 100, 1, 0, body))
        return false;
    QByteArray file;
    if (!fitsSizeWord(body.size())
        || !appendFileTag(QStringLiteral("_LIB_FILE_"), 1, 100, 1, int(body.size()), file))
        return false;
    file.append(body);

    libraryFile = file;
    libraryList = stableXmlBytes(list);
    return true;
}
