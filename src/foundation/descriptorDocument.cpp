/*
 * Helpers shared by the descriptor documents: they load a plain or scrambled file into a
 * QDomDocument and turn elements into descItem records filed under a key attribute, from a single
 * element up to every group in a document.
 */
#include "descriptorDocument.h"

#include "fileHelpers.h"
#include "scramble.h"

#include <QDomNodeList>

#include <memory>

bool loadDescriptorDocument(QDomDocument &document, const QString &path)
{
    QByteArray raw;
    if (!readFile(raw, path))
        return false;
    QByteArray plain;
    // decode reports whether the bytes unscrambled; only then is `plain` parsed.
    const bool scrambled = CScramble::decode(raw, plain);
    document = domFromBytes(scrambled ? plain : raw);
    return !document.isNull();
}

bool collectNamedAttributes(
    const QStringList &names, const QDomElement &element, attributeMap &attributes)
{
    attributes.clear();
    for (const QString &name : names)
        attributes.insert(name, element.attribute(name));
    return !names.isEmpty();
}

void emptyRecord(descItem &item)
{
    item.clear();
    item.clearChildren();
}

QDomElement firstElementWith(
    const QDomDocument &document, const QString &tag, const QString &attribute, const QString &key)
{
    const QDomNodeList all = document.elementsByTagName(tag);
    for (int i = 0; i < all.count(); ++i) {
        const QDomElement e = all.item(i).toElement();
        if (e.attribute(attribute) == key)
            return e;
    }
    return QDomElement();
}

void fileElementRecord(descItem &parent, const QStringList &names, const QDomElement &element,
    const QString &keyAttribute)
{
    auto child = std::make_unique<descItem>();
    // collectNamedAttributes stores each name even when its value is empty, so addChild refuses
    // the record only for an empty key or an empty name list.
    collectNamedAttributes(names, element, *child);
    // Ownership passes only when addChild accepts; a refused record is destroyed along with
    // `child`.
    if (parent.addChild(element.attribute(keyAttribute), child.get()))
        child.release();
}

void fileChildRecords(descItem &parent, const QDomElement &element, const QString &childTag,
    const QStringList &names, const QString &keyAttribute)
{
    for (QDomElement e = element.firstChildElement(childTag); !e.isNull();
         e = e.nextSiblingElement(childTag))
        fileElementRecord(parent, names, e, keyAttribute);
}

bool fileGroupedRecords(descItem &parent, const QDomDocument &document, const QString &groupTag,
    const QString &childTag, const QStringList &names, const QString &keyAttribute)
{
    const QDomNodeList groups = document.elementsByTagName(groupTag);
    // All groups file into the same parent, so a later group's record replaces an earlier one with
    // the same key.
    for (int i = 0; i < groups.count(); ++i)
        fileChildRecords(parent, groups.item(i).toElement(), childTag, names, keyAttribute);
    return !groups.isEmpty();
}
