#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// A growable byte buffer with the protocol's big-endian appends and reads and
// SLIP framing. Capacity grows geometrically, so building a frame byte by byte
// costs amortised constant time per byte. Reads never fail: outside the bytes
// they give 0, an empty string or false, and never touch memory beyond them.
// Copies are explicit (appendTo, copyRange); a buffer can be moved.
class ProByteArray
{
public:
    ProByteArray() = default;
    ProByteArray(const ProByteArray &) = delete;
    ProByteArray &operator=(const ProByteArray &) = delete;
    ProByteArray(ProByteArray &&other) noexcept;
    ProByteArray &operator=(ProByteArray &&other) noexcept;
    ~ProByteArray();

    static ProByteArray fromByteArray(const QByteArray &bytes);
    QByteArray toByteArray() const;

    int length() const { return m_length; }
    bool isEmpty() const { return m_length == 0; }
    const quint8 *data() const { return m_bytes; }

    bool appendTo(ProByteArray &target) const;
    // Frees the bytes.
    void clear();
    // Empties the buffer but keeps its memory for the next use.
    void truncate(int length);
    bool reserve(int capacity);

    // False, and the buffer unchanged, when memory cannot be obtained.
    bool append(const void *bytes, int count, bool reversed = false);
    bool appendU8(quint8 value);
    bool appendU16(quint16 value);
    bool appendU32(quint32 value);
    bool appendDouble(double value);
    bool appendUtf8(const QString &text);
    bool appendByteArray(const QByteArray &bytes);
    // Appends count bytes from position to target; nothing and false when the
    // range does not lie within this buffer.
    bool copyRange(ProByteArray &target, int count, int position) const;

    quint8 readU8(int position) const;
    quint16 readU16(int position) const;
    quint32 readU32(int position) const;
    // Reversed turns a big-endian value into a host value on little-endian hosts.
    bool readBytes(void *target, int count, int position, bool reversed = false) const;
    // UTF-8 from position up to the first zero byte or the end.
    QString readString(int position) const;
    // Whether count bytes from position lie within the buffer (64-bit arithmetic,
    // so no length read from the wire can wrap around).
    bool hasRange(qint64 position, qint64 count) const;

    // Replaces the content with its SLIP frame: C0, body with C0 -> DB DC and
    // DB -> DB DD, C0.
    bool slipEncode();
    // Replaces a whole frame (delimiters included) with its body; false, and
    // the buffer emptied, on a bad escape.
    bool slipDecode();

private:
    bool ensureFree(qint64 extra);
    qint64 countOf(quint8 byte) const;
    quint8 *m_bytes = nullptr;
    int m_length = 0;
    int m_capacity = 0;
};
