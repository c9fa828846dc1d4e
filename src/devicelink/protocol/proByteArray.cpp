/*
 * Holds a malloc'd run of bytes with a length and a larger capacity. Every append grows the run
 * through ensureFree, and every read checks hasRange first. Multi-byte values are written and read
 * big-endian. slipEncode and slipDecode rewrite the content in place: encoding reserves room for
 * every escape and both delimiters and then fills from the back, while decoding only shrinks and
 * fills from the front.
 */
#include "protocol/proByteArray.h"

#include "protocol/protocol.h"

#include <QtEndian>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

using namespace protocol;

// The source is left empty and owning no memory, so its destructor frees nothing twice.
ProByteArray::ProByteArray(ProByteArray &&other) noexcept
    : m_bytes(std::exchange(other.m_bytes, nullptr))
    , m_length(std::exchange(other.m_length, 0))
    , m_capacity(std::exchange(other.m_capacity, 0))
{ }

ProByteArray &ProByteArray::operator=(ProByteArray &&other) noexcept
{
    // Without the self check, a self-move would free the bytes it then keeps.
    if (this != &other) {
        std::free(m_bytes);
        m_bytes = std::exchange(other.m_bytes, nullptr);
        m_length = std::exchange(other.m_length, 0);
        m_capacity = std::exchange(other.m_capacity, 0);
    }
    return *this;
}

ProByteArray::~ProByteArray()
{
    std::free(m_bytes);
}

ProByteArray ProByteArray::fromByteArray(const QByteArray &bytes)
{
    ProByteArray result;
    result.appendByteArray(bytes);
    return result;
}

QByteArray ProByteArray::toByteArray() const
{
    return QByteArray(reinterpret_cast<const char *>(m_bytes), m_length);
}

bool ProByteArray::appendTo(ProByteArray &target) const
{
    return target.append(m_bytes, m_length);
}

void ProByteArray::clear()
{
    std::free(m_bytes);
    m_bytes = nullptr;
    m_length = 0;
    m_capacity = 0;
}

void ProByteArray::truncate(int length)
{
    // This only shortens. A negative length, or one at or past the current length, leaves the
    // buffer unchanged, and the capacity is never released.
    if (length >= 0 && length < m_length)
        m_length = length;
}

bool ProByteArray::reserve(int capacity)
{
    // The argument becomes the free room wanted beyond the current length. A capacity at or below
    // the length needs nothing and succeeds.
    return ensureFree(qint64(capacity) - m_length);
}

bool ProByteArray::ensureFree(qint64 extra)
{
    const qint64 needed = qint64(m_length) + extra;
    if (needed <= m_capacity)
        return true;
    if (needed > INT_MAX)
        return false;
    // The capacity doubles, with 16 as the floor and INT_MAX as the ceiling, unless the need is
    // larger. From 0, needing 5 gives 16; from 16, needing 17 gives 32; from 16, needing 100 gives
    // 100.
    const qint64 grown = std::min<qint64>(INT_MAX, std::max<qint64>(qint64(m_capacity) * 2, 16));
    const qint64 capacity = std::max(needed, grown);
    void *bytes = std::realloc(m_bytes, size_t(capacity));
    // realloc leaves the old block in place when it fails, so the buffer keeps its bytes and its
    // capacity.
    if (!bytes)
        return false;
    m_bytes = static_cast<quint8 *>(bytes);
    m_capacity = int(capacity);
    return true;
}

bool ProByteArray::append(const void *bytes, int count, bool reversed)
{
    // A zero count is a successful no-op and a negative count is a failure, both before any memory
    // is requested.
    if (count <= 0)
        return count == 0;
    if (!bytes || !ensureFree(count))
        return false;
    if (reversed)
        std::reverse_copy(static_cast<const quint8 *>(bytes),
            static_cast<const quint8 *>(bytes) + count, m_bytes + m_length);
    else
        std::memcpy(m_bytes + m_length, bytes, size_t(count));
    m_length += count;
    return true;
}

bool ProByteArray::appendU8(quint8 value)
{
    return append(&value, 1);
}

bool ProByteArray::appendU16(quint16 value)
{
    const quint16 wire = qToBigEndian(value);
    return append(&wire, 2);
}

bool ProByteArray::appendU32(quint32 value)
{
    const quint32 wire = qToBigEndian(value);
    return append(&wire, 4);
}

bool ProByteArray::appendDouble(double value)
{
    quint64 bits;
    // The double's bit pattern is copied into an integer so it can be byte-swapped like one.
    std::memcpy(&bits, &value, 8);
    const quint64 wire = qToBigEndian(bits);
    return append(&wire, 8);
}

bool ProByteArray::appendUtf8(const QString &text)
{
    return appendByteArray(text.toUtf8());
}

bool ProByteArray::appendByteArray(const QByteArray &bytes)
{
    if (bytes.size() > INT_MAX)
        return false;
    return append(bytes.constData(), int(bytes.size()));
}

bool ProByteArray::copyRange(ProByteArray &target, int count, int position) const
{
    if (!hasRange(position, count))
        return false;
    return target.append(m_bytes + position, count);
}

bool ProByteArray::hasRange(qint64 position, qint64 count) const
{
    return position >= 0 && count >= 0 && position + count <= m_length;
}

quint8 ProByteArray::readU8(int position) const
{
    // An out-of-range read gives 0, which looks the same as a stored 0; hasRange tells the two
    // apart.
    return hasRange(position, 1) ? m_bytes[position] : 0;
}

quint16 ProByteArray::readU16(int position) const
{
    return hasRange(position, 2) ? qFromBigEndian<quint16>(m_bytes + position) : 0;
}

quint32 ProByteArray::readU32(int position) const
{
    return hasRange(position, 4) ? qFromBigEndian<quint32>(m_bytes + position) : 0;
}

bool ProByteArray::readBytes(void *target, int count, int position, bool reversed) const
{
    if (!target || !hasRange(position, count))
        return false;
    const quint8 *from = m_bytes + position;
    if (reversed)
        std::reverse_copy(from, from + count, static_cast<quint8 *>(target));
    else
        std::memcpy(target, from, size_t(count));
    return true;
}

QString ProByteArray::readString(int position) const
{
    if (!hasRange(position, 1))
        return QString();
    const quint8 *from = m_bytes + position;
    const auto *zero
        = static_cast<const quint8 *>(std::memchr(from, 0, size_t(m_length - position)));
    const qsizetype count = zero ? zero - from : m_length - position;
    return QString::fromUtf8(reinterpret_cast<const char *>(from), count);
}

qint64 ProByteArray::countOf(quint8 byte) const
{
    qint64 count = 0;
    const quint8 *const end = m_bytes + m_length;
    // The loop step counts each memchr hit and moves past it, so the next search starts after the
    // hit. An empty buffer gives 0.
    for (const quint8 *at = m_bytes; at < end; ++count, ++at) {
        at = static_cast<const quint8 *>(std::memchr(at, byte, size_t(end - at)));
        if (!at)
            break;
    }
    return count;
}

bool ProByteArray::slipEncode()
{
    // Each C0 and each DB grows by one byte, and two delimiters are added. For a body of A C0 B
    // that is 3 more bytes, giving a 6-byte frame.
    const qint64 escaped = countOf(kSlipEnd) + countOf(kSlipEsc);
    if (!ensureFree(escaped + 2))
        return false;
    // Escape in place from the back, so the frame needs no second buffer. The
    // plain stretches between the bytes to escape are found with memrchr and moved
    // as blocks; each kind's search resumes below its last find, so the body
    // is scanned once per kind.
    const int frameLength = int(m_length + escaped + 2);
    quint8 *bytes = m_bytes;
    const auto lastBelow = [bytes](quint8 wanted, qint64 end) -> qint64 {
        const void *found = end > 0 ? memrchr(bytes, wanted, size_t(end)) : nullptr;
        return found ? static_cast<const quint8 *>(found) - bytes : -1;
    };
    qint64 from = m_length; // end of the bytes still to move
    qint64 to = frameLength - 1; // end of the room still to fill
    bytes[frameLength - 1] = kSlipEnd;
    qint64 lastEnd = lastBelow(kSlipEnd, from);
    qint64 lastEsc = lastBelow(kSlipEsc, from);
    // to - from stays one more than the number of escapes still to write, so blocks and escape
    // pairs only land on bytes already read. Traced on A C0 B: B goes to 4, DC to 3, DB to 2, then
    // A to 1 and C0 to 0, giving C0 A DB DC B C0.
    while (lastEnd >= 0 || lastEsc >= 0) {
        const qint64 at = qMax(lastEnd, lastEsc);
        const qint64 plain = from - at - 1;
        to -= plain;
        std::memmove(bytes + to, bytes + at + 1, size_t(plain));
        // Only the kind just escaped is searched again, below it; the other kind's last find is
        // still the highest of its kind.
        const bool end = at == lastEnd;
        bytes[--to] = end ? kSlipEscEnd : kSlipEscEsc;
        bytes[--to] = kSlipEsc;
        from = at;
        if (end)
            lastEnd = lastBelow(kSlipEnd, at);
        else
            lastEsc = lastBelow(kSlipEsc, at);
    }
    // The bytes before the first escape shift up by one to make room for the opening delimiter.
    std::memmove(bytes + 1, bytes, size_t(from));
    bytes[0] = kSlipEnd;
    m_length = frameLength;
    return true;
}

bool ProByteArray::slipDecode()
{
    // A frame of two bytes or fewer holds only delimiters, so its body is empty. The first and
    // last bytes of longer frames are skipped without being checked.
    if (m_length <= 2) {
        m_length = 0;
        return true;
    }
    // Decoding only shrinks, so the body is written over the frame itself.
    // Escapes are taken one pair at a time; the plain stretches between them
    // are found with memchr and moved as blocks.
    const quint8 *read = m_bytes + 1;
    const quint8 *const end = m_bytes + m_length - 1;
    // write starts one byte behind read and falls further behind with each escape, so memmove
    // never overwrites unread bytes.
    quint8 *write = m_bytes;
    while (read < end) {
        if (*read == kSlipEsc) {
            // A DB that is the last body byte, or that is followed by anything other than DC or
            // DD, fails the whole frame. By contrast, C0 DB DC C0 decodes to the single byte C0.
            if (read + 1 >= end || (read[1] != kSlipEscEnd && read[1] != kSlipEscEsc)) {
                m_length = 0;
                return false;
            }
            *write++ = read[1] == kSlipEscEnd ? kSlipEnd : kSlipEsc;
            read += 2;
            continue;
        }
        const void *escape = std::memchr(read, kSlipEsc, size_t(end - read));
        const quint8 *runEnd = escape ? static_cast<const quint8 *>(escape) : end;
        std::memmove(write, read, size_t(runEnd - read));
        write += runEnd - read;
        read = runEnd;
    }
    m_length = int(write - m_bytes);
    return true;
}
