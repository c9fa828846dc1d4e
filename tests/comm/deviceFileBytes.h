#pragma once

#include <QByteArray>
#include <QList>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cctype>
#include <string>

// The device's block-structured files written out byte by byte, so that the
// expectations of the converter tests do not share the code under test.

struct block
{
    QByteArray name;
    qint32 count;
    qint32 size;
    QByteArray payload;
};

inline QByteArray le16(quint16 value)
{
    QByteArray bytes(2, '\0');
    qToLittleEndian<quint16>(value, bytes.data());
    return bytes;
}

inline QByteArray le32(qint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian<qint32>(value, bytes.data());
    return bytes;
}

inline QByteArray header(const QByteArray &name, qint32 count, qint32 size)
{
    return name + QByteArray(24 - name.size(), '\0') + le32(1) + le32(100) + le32(count)
        + le32(size);
}

inline QByteArray blocks(const QList<block> &list)
{
    QByteArray bytes;
    for (const block &b : list)
        bytes += header(b.name, b.count, b.size) + b.payload;
    return bytes;
}

// A row's label as a test name: letters and digits, anything else as "_".
template <typename Row> std::string rowName(const ::testing::TestParamInfo<Row> &info)
{
    std::string name = info.param.label;
    for (char &c : name) {
        if (!isalnum(static_cast<unsigned char>(c)))
            c = '_';
    }
    return name;
}
