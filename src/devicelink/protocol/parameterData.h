#pragma once

#include "protocol/proByteArray.h"

#include <QByteArray>
#include <QString>
#include <QVector>

#include <iterator>

// One typed parameter held in its wire form: the type byte, then the value
// big-endian. Every setter replaces the whole form. The getters read their own
// width after the type byte whatever the type says, and give 0 when the form
// is too short.
//
// A byte string set with setSharedBytes keeps its value in the caller's
// implicitly shared array instead of copying it into the form: a firmware
// image is then held once until it is written into the message. raw() holds
// only the type and length of such a parameter; appendRawTo writes the whole
// form whichever way it is held.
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
    int rawLength() const { return m_raw.length() + int(m_shared.size()); }
    bool appendRawTo(ProByteArray &target) const;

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
    bool setSharedBytes(const QByteArray &bytes);

private:
    bool setFixed(quint8 type, quint64 bits, int width);
    quint64 readBits(int width) const;
    // Whether the form holds `width` bytes after the type byte.
    bool holdsValue(int width) const;
    // Empties the form for a setter.
    void restart();

    ProByteArray m_raw;
    // The value of a byte string set with setSharedBytes; empty otherwise.
    QByteArray m_shared;
};

// The parameters of one block. Owns its elements and deletes them, last first.
//
// A received block may announce more parameters than its bytes hold (the
// count is a u16, the bytes may be none); the surplus reads as parameters of
// type 0x00 without value. Those are only counted, never stored: every one of
// them is the same shared, read-only parameter, so a few bytes announcing
// 65535 parameters cost no more than the bytes themselves. They always form
// the tail of the list.
class ParameterDatas
{
public:
    class const_iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = const ParameterData *;
        using difference_type = qsizetype;
        using pointer = const value_type *;
        using reference = value_type;

        const_iterator(const ParameterDatas *list, qsizetype index)
            : m_list(list)
            , m_index(index)
        { }
        const ParameterData *operator*() const { return m_list->at(m_index); }
        const_iterator &operator++()
        {
            ++m_index;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++m_index;
            return before;
        }
        bool operator==(const const_iterator &other) const
        {
            return m_list == other.m_list && m_index == other.m_index;
        }
        bool operator!=(const const_iterator &other) const { return !(*this == other); }

    private:
        const ParameterDatas *m_list;
        qsizetype m_index;
    };

    ParameterDatas() = default;
    ParameterDatas(const ParameterDatas &) = delete;
    ParameterDatas &operator=(const ParameterDatas &) = delete;
    ~ParameterDatas();

    // Stored and absent parameters alike.
    qsizetype size() const { return m_stored.size() + m_absent; }
    qsizetype count() const { return size(); }
    bool isEmpty() const { return size() == 0; }
    // Never null: an absent parameter, and any index outside the list, gives
    // the shared parameter of type 0x00, so a reader that trusted a count it
    // did not check still reads nothing but zeros.
    const ParameterData *at(qsizetype index) const;
    const ParameterData *operator[](qsizetype index) const { return at(index); }
    // For writing: an absent parameter at index, and every absent one before
    // it, becomes stored first. Null outside the list.
    ParameterData *operator[](qsizetype index);
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size()); }

    // Takes ownership. After an absent tail the tail is stored first, so the
    // parameter lands at the index size() had.
    void append(ParameterData *parameter);
    // Counts `count` more parameters of type 0x00 without storing them.
    void appendAbsent(int count);
    // Whether index lies in the absent tail (or outside the list).
    bool isAbsent(qsizetype index) const { return index < 0 || index >= m_stored.size(); }
    // How many parameters are held as objects; the rest of size() costs nothing.
    qsizetype storedCount() const { return m_stored.size(); }

    void clear();
    // Appends a copy of every element to target, the absent tail as a tail
    // again; on failure target is cleared.
    bool copyTo(ParameterDatas &target) const;
    // target := the count as u16, every raw form, the block sum.
    bool toBlock(ProByteArray &target) const;
    // The same block appended to what target holds, its sum over its own bytes.
    bool appendBlockTo(ProByteArray &target) const;
    // The length of that block.
    qint64 blockLength() const;

private:
    // Stores the absent parameters up to and including index.
    void storeAbsentUpTo(qsizetype index);

    QVector<ParameterData *> m_stored;
    qsizetype m_absent = 0;
};
