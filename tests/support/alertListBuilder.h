#pragma once

#include <QByteArray>
#include <QList>
#include <QtEndian>

// One 44-byte little-endian record of the device's alert list, with every
// field the log shows; the reserved bytes are filled with 0xEE so a reader
// that looks at them shows up.
struct alertRecord
{
    quint32 logId = 1;
    quint16 severity = 4;
    quint32 code = 0x200;
    quint16 status = 0;
    quint16 count = 1;
    quint16 year = 2024;
    quint8 month = 3, day = 9, hour = 7, minute = 8, second = 9;
    quint16 kind = 0, parameter1 = 0, parameter2 = 0;
    quint16 deviceType = 0x102;
    quint16 unit = 1;

    QByteArray bytes() const
    {
        QByteArray record(44, char(0xEE));
        auto *p = reinterpret_cast<uchar *>(record.data());
        qToLittleEndian(logId, p);
        qToLittleEndian(severity, p + 4);
        qToLittleEndian(code, p + 8);
        qToLittleEndian(status, p + 12);
        qToLittleEndian(count, p + 14);
        qToLittleEndian(year, p + 16);
        p[18] = month;
        p[19] = day;
        p[21] = hour;
        p[22] = minute;
        p[23] = second;
        qToLittleEndian(kind, p + 24);
        qToLittleEndian(parameter1, p + 26);
        qToLittleEndian(parameter2, p + 28);
        qToLittleEndian(deviceType, p + 30);
        qToLittleEndian(unit, p + 32);
        return record;
    }
};

// The alert list file: the records back to back.
inline QByteArray alertList(const QList<alertRecord> &records)
{
    QByteArray list;
    for (const alertRecord &record : records)
        list += record.bytes();
    return list;
}
