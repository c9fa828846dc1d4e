/*
 * Reads a list document through one shared helper, which the two list classes call with their own
 * tag. The attributes of every matching element become one map, appended to the caller's list.
 */
#include "files/cvtFile_panelLibLists.h"

#include "xmlHelpers.h"

#include <QDomNodeList>

namespace {

bool appendLibraries(
    const QByteArray &listDocument, const QString &tag, QList<QVariantMap> &libraries)
{
    // elementsByTagName searches the root's descendants, not the root itself.
    const QDomNodeList found = domFromBytes(listDocument).documentElement().elementsByTagName(tag);
    for (int i = 0; i < found.count(); ++i) {
        QVariantMap library;
        getElementAttributesAsVariants(found.at(i).toElement(), library);
        libraries.append(library);
    }
    return true;
}

} // namespace

bool cvtFile_pnlLibList::parse(const QByteArray &listDocument, QList<QVariantMap> &libraries)
{
    return appendLibraries(listDocument, QStringLiteral("pnlLib"), libraries);
}

bool cvtFile_scpLibList::parse(const QByteArray &listDocument, QList<QVariantMap> &libraries)
{
    return appendLibraries(listDocument, QStringLiteral("scpLib"), libraries);
}
