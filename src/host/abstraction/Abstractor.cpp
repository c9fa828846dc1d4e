#include "Abstractor.h"

Abstractor::Abstractor(QObject *parent)
    : QObject(parent)
{ }

bool Abstractor::load(const QString &devModel, const QString &extFileDir)
{
    Q_UNUSED(devModel)
    Q_UNUSED(extFileDir)
    return true;
}
