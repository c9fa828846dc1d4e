/*
 * Reads and writes the 40-byte block header: a zero-filled name field, then four little-endian
 * 32-bit words at fixed offsets. `read` and `appendFileTag` walk the same offsets in the same
 * order, so a header written by one reads back as the same four values through the other.
 */
#include "files/fileTag.h"

#include "stringHelpers.h"

#include <QtEndian>

namespace {

// Offsets of the four words after the 24-byte name field, indexed in step with the word arrays in
// `read` and `appendFileTag`.
constexpr qsizetype wordOffsets[] = {24, 28, 32, 36};

} // namespace

bool fileTag::read(const QByteArray &file, qsizetype offset, fileTag &tag)
{
    if (offset < 0 || file.size() - offset < headerSize)
        return false;
    const char *header = file.constData() + offset;
    tag.name = fromUtf8Limited(QByteArray(header, nameSize), nameSize);
    qint32 *words[] = {&tag.word24, &tag.word28, &tag.count, &tag.size};
    for (int i = 0; i < 4; ++i)
        *words[i] = qFromLittleEndian<qint32>(header + wordOffsets[i]);
    return true;
}

bool fileTag::recordsFit(const QByteArray &file, qsizetype offset) const
{
    if (count < 0 || size < 0 || offset < 0)
        return false;
    // For example, count 65536 and size 65536 need 4294967296 bytes here; a 32-bit product would
    // wrap to 0 and fit any file.
    const qint64 needed = qint64(count) * qint64(size);
    return qint64(file.size()) - qint64(offset) - qint64(headerSize) >= needed;
}

bool appendFileTag(
    const QString &name, int word24, int word28, int count, int size, QByteArray &out)
{
    const QByteArray nameBytes = name.toUtf8();
    if (nameBytes.size() >= fileTag::nameSize)
        return false;
    QByteArray header(fileTag::headerSize, '\0');
    header.replace(0, nameBytes.size(), nameBytes);
    const int words[] = {word24, word28, count, size};
    for (int i = 0; i < 4; ++i)
        qToLittleEndian<qint32>(words[i], header.data() + wordOffsets[i]);
    out.append(header);
    return true;
}
