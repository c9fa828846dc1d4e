#pragma once

#include <QByteArray>
#include <QString>

// The 40-byte header that opens every block of the device's block-structured
// files: a name of at most 23 characters, zero-filled to 24 bytes, then four
// little-endian 32-bit words (always 1, always 100, record count, record size).
struct fileTag
{
    static constexpr qsizetype headerSize = 40;
    static constexpr qsizetype nameSize = 24;

    QString name;
    qint32 word24 = 0;
    qint32 word28 = 0;
    qint32 count = 0;
    qint32 size = 0;

    // Reads the header at `offset`; false when fewer than 40 bytes are there.
    static bool read(const QByteArray &file, qsizetype offset, fileTag &tag);

    // Whether the count × size record bytes the header announces are present
    // after the header at `offset`. The product is taken in 64 bits, so words
    // crafted to overflow 32 bits cannot pass, and negative words never fit.
    bool recordsFit(const QByteArray &file, qsizetype offset) const;
};

// Appends one header; a name whose UTF-8 form has 24 or more bytes would leave
// no terminating zero, so it appends nothing and returns false.
bool appendFileTag(
    const QString &name, int word24, int word28, int count, int size, QByteArray &out);
