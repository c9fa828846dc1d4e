/*
 * Builds the parameter lists of the device's unsolicited messages from plain values, each function
 * returning one ParamList block. Alert records are first packed into fixed-size byte records by
 * AlertRecord::encode, and each record goes into its own bytes parameter.
 */
#include "device/notifications.h"

#include "codec/wire.h"

namespace devsim::notifications {

ParamList parameterChange(const ParamAddress &address, quint16 typeCode, const QByteArray &value)
{
    ParamList params = address.toParams();
    params << Param::u16(typeCode) << Param::bytes(value);
    return params;
}

ParamList componentRecall(quint16 mem, quint32 cpt, const QByteArray &data)
{
    // The leading s32 0 is the result field, which comes before the memory, component and data.
    return {Param::s32(0), Param::u16(mem), Param::u32(cpt), Param::bytes(data)};
}

ParamList ampScene(quint16 mode, quint8 amp, quint16 scene, qint32 state, const QStringList &texts)
{
    ParamList params{Param::u16(mode), Param::u8(amp), Param::u16(scene), Param::s32(state)};
    for (const QString &text : texts)
        params << Param::text(text);
    return params;
}

ParamList matrixScene(quint16 mode, quint16 scene, qint32 state, const QList<QByteArray> &extras)
{
    ParamList params{Param::u16(mode), Param::u16(scene), Param::s32(state)};
    for (const QByteArray &extra : extras)
        params << Param::bytes(extra);
    return params;
}

ParamList generalString(const QString &text)
{
    return {Param::text(text)};
}

// Fields are written in a fixed order, with zero words between some of them. The sizes add up to
// 88 bytes: 4 + 36 + 4 + 4 + 4 + 4 + 4 + 4 for the fields up to the count, 8 for the date and
// time, 6 for the three parameter fields, then 4 + 10 of padding.
QByteArray AlertRecord::encode() const
{
    QByteArray record;
    appendU16(record, 0);
    appendU16(record, 0);
    // The text is cut to 36 bytes and then padded with NUL bytes to exactly 36, so a short text
    // still keeps every later field at its offset.
    record.append(text.left(36).leftJustified(36, '\0'));
    appendU16(record, 0);
    appendU16(record, 0);
    appendU32(record, logId);
    appendU16(record, severity);
    appendU16(record, 0);
    appendU32(record, code);
    appendU16(record, status);
    appendU16(record, count);
    // The date and time take eight bytes: the year as a u16, month and day one byte each, one zero
    // byte, then hour, minute and second one byte each.
    appendU16(record, quint16(when.date().year()));
    record.append(char(when.date().month()));
    record.append(char(when.date().day()));
    record.append('\0');
    record.append(char(when.time().hour()));
    record.append(char(when.time().minute()));
    record.append(char(when.time().second()));
    appendU16(record, parameterKind);
    appendU16(record, first);
    appendU16(record, second);
    appendU16(record, 0);
    appendU16(record, 0);
    record.append(QByteArray(10, '\0'));
    return record;
}

// An empty list of records gives an empty parameter list.
ParamList alerts(const QList<AlertRecord> &records)
{
    ParamList params;
    for (const AlertRecord &record : records)
        params << Param::bytes(record.encode());
    return params;
}

} // namespace devsim::notifications
