#include "libraryHandler.h"

#include "jsonText.h"
#include "libSlots.h"
#include "stringHelpers.h"

#include <QStringList>

QString libraryHandler::pendingName(const QString &report, int slot)
{
    return report + QLatin1Char('/') + QString::number(slot);
}

bool libraryHandler::readSlot(const QString &text, int &slot, QString &guid) const
{
    quint32 number = 0;
    if (!readDecimalNumber(text, number) || number >= quint32(libSlotCount()))
        return false;
    slot = int(number);
    guid = libGuid(slot);
    return true;
}

bool libraryHandler::sendAndWaitForSlot(
    const QString &report, int slot, const QString &htmlType, const std::function<bool()> &send)
{
    return sendAndWait(pendingName(report, slot), htmlType, send);
}

bool libraryHandler::takeSlotPending(
    const QString &report, const QVariantMap &record, int &slot, QString &htmlType)
{
    const int found = libIndex(record.value(QStringLiteral("libID")).toString());
    if (found < 0 || !takePending(pendingName(report, found), htmlType, true))
        return false;
    slot = found;
    return true;
}

QString libraryHandler::libNameOfSlot(const QList<QVariantMap> &libraries, int slot) const
{
    const QString guid = libGuid(slot);
    for (const QVariantMap &library : libraries) {
        if (library.value(QStringLiteral("libID")).toString() == guid)
            return library.value(QStringLiteral("name")).toString();
    }
    return QString();
}

QString libraryHandler::slotLabels(const QList<QVariantMap> &libraries) const
{
    QStringList labels;
    for (int slot = 0; slot < libSlotCount(); ++slot)
        labels << QLatin1Char('"') + jsonLabel(libNameOfSlot(libraries, slot)) + QLatin1Char('"');
    return jsonArrayItems(labels);
}
