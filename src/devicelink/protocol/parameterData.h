#pragma once

#include "protocol/proByteArray.h"

#include <QString>
#include <QVector>

// One typed parameter held in its wire form: the type byte, then the value
// big-endian. Every setter replaces the whole form. The getters read their own
// width after the type byte whatever the type says, and give 0 when the form
// is too short.
class ParameterData
{
public:
    ParameterData() = default;
    ParameterData(const ParameterData &) = delete;
    ParameterData &operator=(const ParameterData &) = delete;

    bool copyTo(ParameterData &other) const;
    const ProByteArray &raw() const { return m_raw; }
    bool setRaw(const ProByteArray &bytes);
    void clear();

    quint8 type() const { return m_raw.readU8(0); }
    int rawLength() const { return m_raw.length(); }
    const quint8 *rawData() const { return m_raw.data(); }

    quint8 toU8() const;
    quint16 toU16() const;
    quint32 toU32() const;
    qint32 toS8() const;
    qint32 toS16() const;
    qint32 toS32() const;
    float toFloat() const;
    double toDouble() const;
    // The bytes after the type byte and the length field (the field itself is
    // not consulted); empty when the form is shorter than five bytes.
    bool toBytes(ProByteArray &target) const;
    // UTF-8 after the length field, up to the first zero byte.
    QString toString() const;

    bool setNone();
    bool setU8(quint8 value);
    bool setU16(quint16 value);
    bool setU32(quint32 value);
    bool setS8(qint8 value);
    bool setS16(qint16 value);
    bool setS32(qint32 value);
    bool setFloat(float value);
    bool setDouble(double value);
    bool setBytes(const void *bytes, int count);
    bool setString(const QString &text);
    // The type byte and, for a fixed-width type, its value copied unchanged
    // from valueBytes (already in wire order); an unknown type takes no value.
    bool setValue(quint8 type, const void *valueBytes);
    bool setTypedBytes(quint8 type, const void *bytes, int count);

private:
    bool setFixed(quint8 type, quint64 bits, int width);
    quint64 readBits(int width) const;

    ProByteArray m_raw;
};

// The parameters of one block. Owns its elements and deletes them, last first.
class ParameterDatas : public QVector<ParameterData *>
{
public:
    ParameterDatas() = default;
    ParameterDatas(const ParameterDatas &) = delete;
    ParameterDatas &operator=(const ParameterDatas &) = delete;
    ~ParameterDatas();

    void clear();
    // Appends a copy of every element to target; on failure target is cleared.
    bool copyTo(ParameterDatas &target) const;
    // target := the count as u16, every raw form, the block sum.
    bool toBlock(ProByteArray &target) const;
};
