#include "Abstractor.h"

Abstractor::Abstractor(QObject *parent)
    : QObject(parent)
{ }

bool Abstractor::load(const QString &devModel, const QString &extFileDir)
{
    Q_UNUSED(extFileDir)
    m_devModel = devModel;
    return true;
}

bool Abstractor::makePrmRequest(QVariantMap &out, const QVariantMap &record, quint32 flags)
{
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
    emit signalGetMemApiPrmData(request);
    return request;
}
