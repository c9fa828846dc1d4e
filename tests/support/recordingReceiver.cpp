/*
 * Appends each notification's name and list to two parallel lists, prefixing meter names with
 * "meter ", so index i of both describes one call.
 */
#include "recordingReceiver.h"

void recordingReceiver::notify(const QString &name, const QList<QVariantMap> &list)
{
    names.append(name);
    lists.append(list);
}

void recordingReceiver::notifyMeter(const QString &name, const QList<QVariantMap> &list)
{
    names.append(QStringLiteral("meter ") + name);
    lists.append(list);
}

void recordingReceiver::clear()
{
    names.clear();
    lists.clear();
}
