/*
 * Keeps one parameter as its wire form, and keeps a list of parameters whose long tail of
 * type-0x00 entries is only counted. Setters empty the form with restart and append the type and
 * value; getters rebuild big-endian values through readBits, which steps from m_raw into m_shared
 * when a byte string is shared. ParameterDatas owns pointers in m_stored and counts the tail in
 * m_absent: reading hands out one static parameter for it, while writing through operator[] or
 * append stores it first so indices never shift.
 */
#include "protocol/parameterData.h"

#include "protocol/protocol.h"

#include <QtEndian>

#include <cstring>
#include <limits>
#include <memory>
#include <new>

using namespace protocol;

namespace {
constexpr int kBytesHeaderLength = 5; // type byte and u32 length
} // namespace

bool ParameterData::copyTo(ParameterData &other) const
{
    // Copying onto itself would empty the form in setRaw before reading it.
    if (&other == this)
        return true;
    if (!other.setRaw(m_raw))
        return false;
    // setRaw has just cleared other's shared array; this assignment shares the same implicitly
    // shared value, so a shared byte string stays held once.
    other.m_shared = m_shared;
    return true;
}

bool ParameterData::setRaw(const ProByteArray &bytes)
{
    // restart truncates m_raw, which would erase the bytes before they are appended when both are
    // the same array.
    if (&bytes == &m_raw)
        return true;
    restart();
    return bytes.appendTo(m_raw);
}

void ParameterData::clear()
{
    m_raw.clear();
    m_shared.clear();
}

void ParameterData::restart()
{
    m_raw.truncate(0);
    m_shared.clear();
}

bool ParameterData::appendRawTo(ProByteArray &target) const
{
    // For a shared byte string m_raw holds only the type and length, so appending m_shared after
    // it completes the form.
    return target.append(m_raw.data(), m_raw.length())
        && target.append(m_shared.constData(), int(m_shared.size()));
}

quint64 ParameterData::readBits(int width) const
{
    // The form may continue in the shared bytes.
    quint64 bits = 0;
    for (int i = 1; i <= width; ++i) {
        // Byte i of the form comes from m_raw while it lasts and from m_shared after: with a
        // five-byte m_raw, i = 5 reads m_shared[0].
        const quint8 byte = i < m_raw.length() ? m_raw.readU8(i)
                                               : quint8(m_shared.at(i - m_raw.length()));
        // Big-endian: form [type, 0x12, 0x34] with width 2 gives 0x1234.
        bits = (bits << 8) | byte;
    }
    return bits;
}

bool ParameterData::holdsValue(int width) const
{
    return rawLength() >= 1 + width;
}

quint8 ParameterData::toU8() const
{
    return holdsValue(1) ? quint8(readBits(1)) : 0;
}

quint16 ParameterData::toU16() const
{
    return holdsValue(2) ? quint16(readBits(2)) : 0;
}

quint32 ParameterData::toU32() const
{
    return holdsValue(4) ? quint32(readBits(4)) : 0;
}

qint32 ParameterData::toS8() const
{
    // The cast sign-extends: 0xFF reads as -1.
    return qint8(toU8());
}

qint32 ParameterData::toS16() const
{
    return qint16(toU16());
}

qint32 ParameterData::toS32() const
{
    return qint32(toU32());
}

float ParameterData::toFloat() const
{
    const quint32 bits = toU32();
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

double ParameterData::toDouble() const
{
    const quint64 bits = holdsValue(8) ? readBits(8) : 0;
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

bool ParameterData::toBytes(ProByteArray &target) const
{
    target.truncate(0);
    if (!m_shared.isEmpty())
        return target.appendByteArray(m_shared);
    if (m_raw.length() < kBytesHeaderLength)
        return true;
    return m_raw.copyRange(target, m_raw.length() - kBytesHeaderLength, kBytesHeaderLength);
}

QString ParameterData::toString() const
{
    if (!m_shared.isEmpty()) {
        const qsizetype end = m_shared.indexOf('\0');
        return QString::fromUtf8(m_shared.constData(), end < 0 ? m_shared.size() : end);
    }
    return m_raw.readString(kBytesHeaderLength);
}

bool ParameterData::setFixed(quint8 type, quint64 bits, int width)
{
    quint8 form[9];
    form[0] = type;
    // Fills the value from the last byte backwards, so setU16(0x1234) gives form [type, 0x12,
    // 0x34]; width 0 gives the type byte alone.
    for (int i = width; i >= 1; --i, bits >>= 8)
        form[i] = quint8(bits);
    restart();
    return m_raw.append(form, 1 + width);
}

bool ParameterData::setNone()
{
    return setFixed(TypeNone, 0, 0);
}

bool ParameterData::setU8(quint8 value)
{
    return setFixed(TypeU8, value, 1);
}

bool ParameterData::setU16(quint16 value)
{
    return setFixed(TypeU16, value, 2);
}

bool ParameterData::setU32(quint32 value)
{
    return setFixed(TypeU32, value, 4);
}

bool ParameterData::setS8(qint8 value)
{
    return setFixed(TypeS8, quint8(value), 1);
}

bool ParameterData::setS16(qint16 value)
{
    return setFixed(TypeS16, quint16(value), 2);
}

bool ParameterData::setS32(qint32 value)
{
    return setFixed(TypeS32, quint32(value), 4);
}

bool ParameterData::setFloat(float value)
{
    quint32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    return setFixed(TypeFloat, bits, 4);
}

bool ParameterData::setDouble(double value)
{
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    return setFixed(TypeDouble, bits, 8);
}

bool ParameterData::setBytes(const void *bytes, int count)
{
    return setTypedBytes(TypeBytes, bytes, count);
}

bool ParameterData::setString(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    return setBytes(utf8.constData(), int(utf8.size()));
}

bool ParameterData::setValue(quint8 type, const void *valueBytes)
{
    const int width = fixedValueWidth(type);
    restart();
    if (!m_raw.appendU8(type))
        return false;
    // For a width of 0 the form is just the type byte and valueBytes is not read.
    return width == 0 || m_raw.append(valueBytes, width);
}

bool ParameterData::setTypedBytes(quint8 type, const void *bytes, int count)
{
    restart();
    if (count < 0 || !m_raw.reserve(kBytesHeaderLength + count))
        return false;
    return m_raw.appendU8(type) && m_raw.appendU32(quint32(count)) && m_raw.append(bytes, count);
}

bool ParameterData::setSharedBytes(const QByteArray &bytes)
{
    restart();
    // The form's length must fit the int every reader of it counts in.
    if (bytes.size() > std::numeric_limits<int>::max() - kBytesHeaderLength)
        return false;
    if (!m_raw.appendU8(TypeBytes) || !m_raw.appendU32(quint32(bytes.size())))
        return false;
    m_shared = bytes;
    return true;
}

namespace {
// The one parameter every absent one reads as.
const ParameterData &absentParameter()
{
    struct Absent
    {
        // A default ParameterData has an empty form, so setNone gives it the one type byte the
        // absent entries read as.
        Absent() { parameter.setNone(); }
        ParameterData parameter;
    };
    // A function-local static is built once, on first use, and shared by every absent index.
    static const Absent absent;
    return absent.parameter;
}
} // namespace

ParameterDatas::~ParameterDatas()
{
    clear();
}

const ParameterData *ParameterDatas::at(qsizetype index) const
{
    if (index >= 0 && index < m_stored.size())
        return m_stored.at(index);
    return &absentParameter();
}

ParameterData *ParameterDatas::operator[](qsizetype index)
{
    if (index < 0 || index >= size())
        return nullptr;
    // Absent entries are the tail, so storing them in order up to index makes the stored slot at
    // index the same list entry.
    storeAbsentUpTo(index);
    return m_stored[index];
}

void ParameterDatas::append(ParameterData *parameter)
{
    // Storing the whole absent tail first keeps the new parameter after it; with 2 stored and 3
    // absent it lands at index 5.
    storeAbsentUpTo(size() - 1);
    m_stored.append(parameter);
}

void ParameterDatas::appendAbsent(int count)
{
    if (count > 0)
        m_absent += count;
}

void ParameterDatas::storeAbsentUpTo(qsizetype index)
{
    while (m_stored.size() <= index && m_absent > 0) {
        auto parameter = std::make_unique<ParameterData>();
        parameter->setNone();
        m_stored.append(parameter.release());
        --m_absent;
    }
}

void ParameterDatas::clear()
{
    while (!m_stored.isEmpty())
        delete m_stored.takeLast();
    m_absent = 0;
}

bool ParameterDatas::copyTo(ParameterDatas &target) const
{
    for (const ParameterData *element : m_stored) {
        auto copy = std::unique_ptr<ParameterData>(new (std::nothrow) ParameterData);
        if (!copy || !element->copyTo(*copy)) {
            target.clear();
            return false;
        }
        target.append(copy.release());
    }
    // The absent tail is carried over as a count only, so copying it allocates nothing.
    target.m_absent += m_absent;
    return true;
}

bool ParameterDatas::toBlock(ProByteArray &target) const
{
    target.truncate(0);
    return appendBlockTo(target);
}

bool ParameterDatas::appendBlockTo(ProByteArray &target) const
{
    const int start = target.length();
    // The count is a u16 on the wire, so more than 65535 parameters cannot be written.
    if (size() > 0xFFFF || !target.appendU16(quint16(size())))
        return false;
    // Iterating *this visits absent entries too, each writing the shared one-byte form.
    for (const ParameterData *element : *this) {
        if (!element->appendRawTo(target))
            return false;
    }
    return target.appendU8(byteSum(target.data() + start, target.length() - start));
}

qint64 ParameterDatas::blockLength() const
{
    // Two bytes of count and one of sum, plus every form: two U16 parameters give 3 + 3 + 3 = 9.
    qint64 length = 2 + 1;
    for (const ParameterData *element : *this)
        length += element->rawLength();
    return length;
}
