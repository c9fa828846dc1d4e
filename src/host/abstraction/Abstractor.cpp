/*
 * Loads a device model's view-item tables and builds parameter read requests, which go out through
 * signalGetMemApiPrmData and are answered within the same map.
 */
#include "Abstractor.h"

#include "logging.h"

Abstractor::Abstractor(QObject *parent)
    : QObject(parent)
{ }

bool Abstractor::load(const QString &devModel, const QString &extFileDir)
{
    // Old tables and cached meter points are emptied first so nothing from a previous model
    // survives; meter points depend on the tables.
    m_devModel = devModel;
    m_getTable.clear();
    m_setTable.clear();
    m_meterTable.clear();
    m_meterPoints.clear();
    int filesRead = 0;
    readAbstractorTables(m_getTable, m_setTable, m_meterTable, filesRead, extFileDir);
    // Reading no table file is only logged; load still succeeds.
    if (filesRead == 0)
        qCDebug(lcHost).noquote()
            << QStringLiteral("Abstractor::load() no table file read in %1").arg(extFileDir);
    rebuildComponentNames();
    return true;
}

bool Abstractor::makePrmRequest(QVariantMap &out, const QVariantMap &record, quint32 flags)
{
    // A key missing from the record becomes 0, since toInt of an invalid QVariant gives 0.
    static const char *const addressKeys[]
        = {"mem", "cpt", "elm", "xPos", "yPos", "prmNo", "index"};
    out.clear();
    for (const char *key : addressKeys)
        out.insert(QString::fromLatin1(key), record.value(QString::fromLatin1(key)).toInt());
    out.insert(QStringLiteral("flags"), flags);
    return true;
}

QVariantMap Abstractor::readPrm(const QVariantMap &item, quint32 mask)
{
    QVariantMap request;
    makePrmRequest(request, item, mask);
    // The connected handler fills `request` in place before emit returns, so the returned map is
    // the memory's reply.
    emit signalGetMemApiPrmData(request);
    return request;
}
