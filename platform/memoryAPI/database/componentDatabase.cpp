/*
 * Loads the component kinds of one built-in JSON resource and turns each into a flat map for the
 * engine. Components, elements and parameters may each name a template with "like"; resolveLike
 * expands these, and getComponents applies it at all three levels. It then builds each map with
 * the file's dbName, a firmName that falls back to the file's own, and the layout under
 * cptLayoutKey. The plug-in's create makes one database over that resource, parented to the host.
 */
#include "componentDatabase.h"

#include "componentLayout.h"

#include <QDebug>
#include <QFile>
#include <QJsonDocument>

// Set per plug-in by the build: the resource path of that database's data file.
#ifndef QAD_DATABASE_RESOURCE
#error "QAD_DATABASE_RESOURCE must name the database's data file"
#endif

namespace {

// Caps how many "like" links resolveLike follows, so a template that names itself, or a cycle of
// templates, cannot loop forever.
constexpr int maxTemplateDepth = 8;

// An entry {"like": "name", ...} is the template of that name with the
// entry's own keys laid over it, so repeated parameters are written once.
QVariantMap resolveLike(QVariantMap entry, const QVariantMap &templates, int depth = 0)
{
    // A template may itself have "like", so the loop keeps expanding; after eight expansions any
    // remaining "like" key stays in the entry. An unknown name gives an empty template, so the
    // entry only loses its "like" key.
    while (entry.contains(QStringLiteral("like")) && depth++ < maxTemplateDepth) {
        const QString name = entry.take(QStringLiteral("like")).toString();
        QVariantMap merged = templates.value(name).toMap();
        // The entry's own keys are inserted last, so they win over the template's.
        for (auto it = entry.constBegin(); it != entry.constEnd(); ++it)
            merged.insert(it.key(), it.value());
        entry = merged;
    }
    return entry;
}

QVariantList resolveList(const QVariantList &entries, const QVariantMap &templates)
{
    QVariantList resolved;
    for (const QVariant &entry : entries)
        resolved.append(resolveLike(entry.toMap(), templates));
    return resolved;
}

} // namespace

componentDatabase::componentDatabase(QString resource, QObject *parent)
    : QObject(parent), m_resource(std::move(resource))
{
}

bool componentDatabase::getComponents(QList<QVariantMap> &components)
{
    QFile file(m_resource);
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug().noquote() << QStringLiteral("componentDatabase::getComponents() cannot read %1").arg(m_resource);
        return false;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (!document.isObject()) {
        qDebug().noquote() << QStringLiteral("componentDatabase::getComponents() %1: %2")
                                  .arg(m_resource, error.errorString());
        return false;
    }
    const QVariantMap root = document.toVariant().toMap();
    const QVariantMap templates = root.value(QStringLiteral("templates")).toMap();
    const QString dbName = root.value(QStringLiteral("dbName")).toString();
    // Components are appended, so entries already in the list are kept; keys of a component other
    // than the ones copied below are dropped.
    for (const QVariant &entry : root.value(QStringLiteral("components")).toList()) {
        const QVariantMap component = resolveLike(entry.toMap(), templates);
        QVariantList elements;
        for (const QVariant &element : resolveList(component.value(QStringLiteral("elements")).toList(), templates)) {
            QVariantMap resolved = element.toMap();
            resolved.insert(QStringLiteral("prms"),
                            resolveList(resolved.value(QStringLiteral("prms")).toList(), templates));
            elements.append(resolved);
        }
        QVariantMap map;
        map.insert(QStringLiteral("cptName"), component.value(QStringLiteral("cptName")));
        map.insert(QStringLiteral("dbName"), dbName);
        map.insert(QStringLiteral("firmName"),
                   component.value(QStringLiteral("firmName"), root.value(QStringLiteral("firmName"))));
        map.insert(QLatin1String(cptLayoutKey),
                   QVariantMap{{QStringLiteral("shortName"), component.value(QStringLiteral("shortName"))},
                               {QStringLiteral("elements"), elements}});
        components.append(map);
    }
    return true;
}

QObject *componentDatabasePlugin::create(QObject *host)
{
    return new componentDatabase(QStringLiteral(QAD_DATABASE_RESOURCE), host);
}
