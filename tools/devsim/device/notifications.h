#pragma once

#include "codec/param.h"
#include "device/parameterStore.h"

#include <QDateTime>
#include <QStringList>

// Parameters of the device's unsolicited messages.
namespace devsim::notifications {

// (1, 0): address, value type code, value blob.
ParamList parameterChange(const ParamAddress &address, quint16 typeCode, const QByteArray &value);
// (1, 32): result 0, memory, component, preset data.
ParamList componentRecall(quint16 mem, quint32 cpt, const QByteArray &data);
// (0, 6): mode, amplifier, scene, state, then one "KEY=VALUE" text each.
ParamList ampScene(
    quint16 mode, quint8 amp, quint16 scene, qint32 state, const QStringList &texts = {});
// (0, 10): mode, scene, state, then each extra as a byte string.
ParamList matrixScene(
    quint16 mode, quint16 scene, qint32 state, const QList<QByteArray> &extras = {});
// (0xF1, any): one "KEY=VALUE" text.
ParamList generalString(const QString &text);

// One record of the alert message (0xE0, 17), big-endian, 88 bytes.
struct AlertRecord
{
    QByteArray text; // up to 36 bytes
    quint32 logId = 1;
    quint16 severity = 3;
    quint32 code = 0;
    quint16 status = 1;
    quint16 count = 1;
    QDateTime when = QDateTime(QDate(2024, 1, 1), QTime(12, 0));
    quint16 parameterKind = 0;
    quint16 first = 0;
    quint16 second = 0;

    QByteArray encode() const;
};

ParamList alerts(const QList<AlertRecord> &records);

} // namespace devsim::notifications
