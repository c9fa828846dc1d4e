/*
 * Gives deviceDescriptor, a QDomDocument, its element vocabulary and keyed lookups. A static table
 * maps each descKind to a tag and its attribute names, and the free functions read that table.
 * lookup selects one element per kind by a rule fixed in its switch, and getAttribute then reads
 * from that element. Kinds absent from the table have neither a tag nor attribute names.
 */
#include "deviceDescriptor.h"

#include "descriptorDocument.h"

#include <QHash>
#include <QStringList>

namespace {

struct kindVocabulary
{
    QString tag;
    QStringList attributes;
};

const QHash<int, kindVocabulary> &vocabulary()
{
    // DcaLink shares the "DCA" tag with Dca but adds "type". FirmProg and FirmCpt name only a
    // group tag and have no attributes, so collectAttributes returns false for them.
    static const QHash<int, kindVocabulary> table{
        {descKind::Dev, {"Dev", {"_version", "_model", "_type", "_dante"}}},
        {descKind::Mem, {"Mem", {"id", "storage", "type", "initialize"}}},
        {descKind::Cpt, {"Cpt", {"type", "file", "uid", "cpt", "name"}}},
        {descKind::Safe, {"Safe", {"address", "type"}}},
        {descKind::Gpi, {"GPI", {"inputs", "outputs"}}},
        {descKind::Pnl, {"PNL", {"num"}}},
        {descKind::Scp, {"SCP", {"num"}}},
        {descKind::Slot, {"Slot", {"type", "mem"}}},
        {descKind::Scns, {"Scns", {"num"}}},
        {descKind::Dca, {"DCA", {"id", "address"}}},
        {descKind::DcaLink, {"DCA", {"id", "type", "address"}}},
        {descKind::CptProc, {"CptProc", {"address", "type"}}},
        {descKind::FirmUpdateDesc, {"FirmUpdateDesc", {"dev", "version"}}},
        {descKind::FirmProg, {"Prog", {}}},
        {descKind::FirmCpt, {"Cpt", {}}},
        {descKind::FirmFile, {"File", {"src", "name", "dst"}}},
    };
    return table;
}

QString tagOf(int kind)
{
    // An unknown kind yields a default entry, so its tag is empty.
    return vocabulary().value(kind).tag;
}

QDomElement childWith(
    const QDomElement &parent, const QString &tag, const QString &attribute, const QString &key)
{
    // Only direct children are searched, unlike firstElementWith, which walks the whole document.
    for (QDomElement e = parent.firstChildElement(tag); !e.isNull();
         e = e.nextSiblingElement(tag)) {
        if (e.attribute(attribute) == key)
            return e;
    }
    return QDomElement();
}

} // namespace

QStringList deviceDescAttrNames(int kind)
{
    return vocabulary().value(kind).attributes;
}

QString deviceDescAttrName(int kind, int index)
{
    // QStringList::value gives "" when out of range: kind Dev index 1 is "_model", and index 4 is
    // "".
    return deviceDescAttrNames(kind).value(index);
}

int deviceDescAttrCount(int kind)
{
    return int(deviceDescAttrNames(kind).size());
}

deviceDescriptor::~deviceDescriptor() = default;

bool deviceDescriptor::load(const QString &path)
{
    return loadDescriptorDocument(*this, path);
}

bool deviceDescriptor::collectAttributes(
    int kind, const QDomElement &element, attributeMap &attributes) const
{
    return collectNamedAttributes(deviceDescAttrNames(kind), element, attributes);
}

bool deviceDescriptor::getAttribute(int kind, const QString &name, QString &value,
    const QString &firstKey, const QString &secondKey) const
{
    const QDomElement element = lookup(kind, firstKey, secondKey);
    if (element.isNull())
        return false;
    // An absent attribute gives "" yet still counts as found.
    value = element.attribute(name);
    return true;
}

QDomElement deviceDescriptor::firstWith(
    const QString &tag, const QString &attribute, const QString &key) const
{
    return firstElementWith(*this, tag, attribute, key);
}

QDomElement deviceDescriptor::lookup(
    int kind, const QString &firstKey, const QString &secondKey) const
{
    switch (kind) {
    case descKind::Dev:
    case descKind::Gpi:
    case descKind::Pnl:
    case descKind::Scp:
    case descKind::Scns:
        // These kinds take the first element of their tag regardless of the keys; with none,
        // item(0) is null and so is the element.
        return elementsByTagName(tagOf(kind)).item(0).toElement();
    case descKind::Mem:
        return firstWith(QStringLiteral("Mem"), QStringLiteral("id"), firstKey);
    // When no memory has the id, childWith starts from a null element and returns null.
    case descKind::Cpt:
        // Only the first memory with the id is searched, even when a later one
        // with the same id holds the component.
        return childWith(firstWith(QStringLiteral("Mem"), QStringLiteral("id"), firstKey),
            QStringLiteral("Cpt"), QStringLiteral("uid"), secondKey);
    case descKind::Slot:
        return firstWith(QStringLiteral("Slot"), QStringLiteral("mem"), firstKey);
    case descKind::Dca:
    case descKind::DcaLink:
        // Both DCA kinds key on "address", not "id".
        return firstWith(QStringLiteral("DCA"), QStringLiteral("address"), firstKey);
    case descKind::FirmUpdateDesc:
        return firstWith(QStringLiteral("FirmUpdateDesc"), QStringLiteral("dev"), firstKey);
    case descKind::FirmProg:
    case descKind::FirmCpt: {
        const QString group = tagOf(kind);
        const QDomElement desc
            = firstWith(QStringLiteral("FirmUpdateDesc"), QStringLiteral("dev"), firstKey);
        // Prog or Cpt groups are tried in document order under the first FirmUpdateDesc whose
        // "dev" is firstKey; the first "File" whose "name" is secondKey wins.
        for (QDomElement g = desc.firstChildElement(group); !g.isNull();
             g = g.nextSiblingElement(group)) {
            const QDomElement file
                = childWith(g, QStringLiteral("File"), QStringLiteral("name"), secondKey);
            if (!file.isNull())
                return file;
        }
        return QDomElement();
    }
    default:
        // Safes, protections and firmware files are read through the list queries.
        return QDomElement();
    }
}
