#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// One typed parameter in its raw wire form: the type byte, then the value
// (for byte strings a u32 length, then the bytes). A byte string keeps its
// bytes apart from the type and length, so reading them copies nothing: a
// written firmware image is held once.
namespace devsim {

enum ParamType : quint8 {
    TypeNone = 0x00,
    TypeU8 = 0x01,
    TypeU16 = 0x02,
    TypeU32 = 0x04,
    TypeS8 = 0x81,
    TypeS16 = 0x82,
    TypeS32 = 0x84,
    TypeFloat = 0x44,
    TypeDouble = 0x48,
    TypeBytes = 0x80,
};

class Param
{
public:
    Param() = default;

    static Param none();
    static Param u8(quint8 value);
    static Param u16(quint16 value);
    static Param u32(quint32 value);
    static Param s8(qint8 value);
    static Param s16(qint16 value);
    static Param s32(qint32 value);
    static Param f32(float value);
    static Param f64(double value);
    static Param bytes(const QByteArray &value);
    static Param text(const QString &value); // UTF-8, no terminating zero
    // Takes the bytes as they are, whether or not they form a valid value.
    static Param fromRaw(const QByteArray &raw);

    // Reads one parameter at pos of a block; false when the value would run
    // past end. pos advances over the parameter.
    static bool parse(const QByteArray &bytes, int &pos, int end, Param &out);

    // Size of the value for a type byte, or -1 for a byte string; an unknown
    // type has no value.
    static int valueSize(quint8 type);

    QByteArray raw() const { return m_raw + m_payload; }
    void appendRawTo(QByteArray &out) const
    {
        out.append(m_raw);
        out.append(m_payload);
    }
    quint8 type() const { return m_raw.isEmpty() ? 0 : quint8(m_raw[0]); }

    // Each reader takes its own width after the type byte, whatever the type
    // byte says; 0 when the raw form is too short.
    quint8 toU8() const;
    quint16 toU16() const;
    quint32 toU32() const;
    qint8 toS8() const { return qint8(toU8()); }
    qint16 toS16() const { return qint16(toU16()); }
    qint32 toS32() const { return qint32(toU32()); }
    float toFloat() const;
    double toDouble() const;
    // The bytes after the type byte and the length; empty when too short.
    QByteArray payload() const;
    // The payload up to its first zero byte, as UTF-8.
    QString toText() const;
    // The numeric value read by the type byte's own width and sign.
    qint64 number() const;

    // "u16:5", "s32:-1", "bytes:0A0B", as the traffic log writes it.
    QString describe() const;

    bool operator==(const Param &other) const
    {
        return m_raw == other.m_raw && m_payload == other.m_payload;
    }

private:
    explicit Param(const QByteArray &raw);
    Param(const QByteArray &head, const QByteArray &payload)
        : m_raw(head)
        , m_payload(payload)
    { }
    quint64 readBigEndian(int width) const;

    // The whole form, or for a byte string its type and length only.
    QByteArray m_raw;
    // A byte string's bytes; empty for every other type.
    QByteArray m_payload;
};

using ParamList = QList<Param>;

} // namespace devsim
