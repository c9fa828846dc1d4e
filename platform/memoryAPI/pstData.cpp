/*
 * Encodes and decodes the versioned preset blobs. Each blob is an 8-byte header of magic, version,
 * content kind and component count. Then, per component, come a short kind text, an ordinal, for
 * component presets a name and lock, an entry count and the entries, with all integers big-endian.
 * Writing walks a pstSource twice through the same writeBlob template: first with pstCounter to
 * size the array, then with pstFiller to fill it. Reading checks every length against the bytes
 * left before reading or allocating, and refuses the whole blob at the first fault.
 */
#include "pstData.h"

#include "stringHelpers.h"

#include <QStringDecoder>
#include <QtEndian>

#include <cmath>
#include <cstring>

namespace {

constexpr char magic[4] = {'Q', 'M', 'P', 'D'};
constexpr quint8 currentVersion = 1;
// Magic (4 bytes), version (1), content (1) and component count (2).
constexpr int headerSize = 8;

// The two passes of a blob's writing share one description of its layout
// (writeBlob): the first counts its bytes, the second fills an array of
// exactly that size in place, so the blob is never grown or copied.
class pstCounter
{
public:
    qsizetype size = 0;

    void u8(quint8) { size += 1; }
    void u16(quint16) { size += 2; }
    void u32(quint32) { size += 4; }
    void u64(quint64) { size += 8; }
    void raw(const char *, qsizetype length) { size += length; }
};

class pstFiller
{
public:
    // The array is left uninitialized because writeBlob writes every byte; full() confirms that
    // the second pass ended exactly at the end.
    explicit pstFiller(qsizetype size) : bytes(size, Qt::Uninitialized), at(bytes.data()) { }

    QByteArray bytes;

    void u8(quint8 value) { *at++ = char(value); }
    void u16(quint16 value) { put(value); }
    void u32(quint32 value) { put(value); }
    void u64(quint64 value) { put(value); }
    void raw(const char *data, qsizetype length)
    {
        std::memcpy(at, data, size_t(length));
        at += length;
    }
    bool full() const { return at == bytes.constData() + bytes.size(); }

private:
    // Writes big-endian at the cursor without checking room; only the size from the counting pass
    // keeps it in bounds.
    template <typename T> void put(T value)
    {
        qToBigEndian(value, at);
        at += sizeof(T);
    }

    char *at;
};

// Kind and name texts carry a one-byte length and values a two-byte one. Passing the prefix limit
// plus one to utf8Truncate, which keeps room for a terminator, yields at most 255 or 65535 bytes,
// so the length always fits its prefix.
template <typename Out> void shortText(Out &out, const QString &text, bool wide)
{
    // Cut by whole characters so that the reader's UTF-8 check holds.
    const QByteArray cut = utf8Truncate(text, (wide ? 0xFFFF : 0xFF) + 1);
    wide ? out.u16(quint16(cut.size())) : out.u8(quint8(cut.size()));
    out.raw(cut.constData(), cut.size());
}

// Holds a reference, so the byte array must outlive the reader. Each read advances pos only when
// enough bytes remain; otherwise it returns false and leaves the output untouched.
class pstReader
{
public:
    explicit pstReader(const QByteArray &data) : bytes(data) { }

    bool u8(quint8 &value) { return take(1) && (value = quint8(bytes[pos - 1]), true); }
    bool u16(quint16 &value)
    {
        if (!take(2))
            return false;
        value = qFromBigEndian<quint16>(bytes.constData() + pos - 2);
        return true;
    }
    bool u32(quint32 &value)
    {
        if (!take(4))
            return false;
        value = qFromBigEndian<quint32>(bytes.constData() + pos - 4);
        return true;
    }
    bool u64(quint64 &value)
    {
        if (!take(8))
            return false;
        value = qFromBigEndian<quint64>(bytes.constData() + pos - 8);
        return true;
    }
    // Fails on a short blob or an invalid UTF-8 sequence; out is overwritten with the decoded text
    // even when decoding fails.
    bool text(QString &out, int length)
    {
        if (!take(length))
            return false;
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        out = decoder(QByteArrayView(bytes.constData() + pos - length, length));
        return !decoder.hasError();
    }
    qsizetype remaining() const { return bytes.size() - pos; }

private:
    // A negative count is refused, so a bad length can never move the position backwards.
    bool take(qsizetype n)
    {
        if (n < 0 || remaining() < n)
            return false;
        pos += n;
        return true;
    }

    const QByteArray &bytes;
    qsizetype pos = 0;
};

// Signed types are narrowed through the signed type of the same width before the unsigned cast, so
// -1 of type 1 is written as byte 0xFF. Type 10 writes the float's bit pattern and 12 the
// double's, both as big-endian integers. An unknown type writes nothing in both passes alike.
template <typename Out> void writeValue(Out &out, const pstEntry &entry)
{
    switch (entry.type) {
    case 1:
    case 7:
        out.u8(quint8(qint8(entry.num)));
        break;
    case 4:
        out.u8(quint8(entry.num));
        break;
    case 2:
    case 8:
        out.u16(quint16(qint16(entry.num)));
        break;
    case 5:
        out.u16(quint16(entry.num));
        break;
    case 3:
    case 9:
        out.u32(quint32(qint32(entry.num)));
        break;
    case 6:
        out.u32(quint32(entry.num));
        break;
    case 10: {
        const float value = float(entry.num);
        quint32 raw;
        std::memcpy(&raw, &value, 4);
        out.u32(raw);
        break;
    }
    case 12: {
        quint64 raw;
        std::memcpy(&raw, &entry.num, 8);
        out.u64(raw);
        break;
    }
    case 11:
        shortText(out, entry.text, true);
        break;
    }
}

// Reverses writeValue: byte 0xFF reads back as -1 for types 1 and 7, and as 255 for type 4. A NaN
// float or double refuses the entry even though its bytes were consumed.
bool readValue(pstReader &in, pstEntry &entry)
{
    if (entry.type == 11) {
        quint16 length = 0;
        return in.u16(length) && in.text(entry.text, length);
    }
    quint8 u8v = 0;
    quint16 u16v = 0;
    quint32 u32v = 0;
    quint64 u64v = 0;
    switch (entry.type) {
    case 1:
    case 7:
        return in.u8(u8v) && (entry.num = qint8(u8v), true);
    case 4:
        return in.u8(u8v) && (entry.num = u8v, true);
    case 2:
    case 8:
        return in.u16(u16v) && (entry.num = qint16(u16v), true);
    case 5:
        return in.u16(u16v) && (entry.num = u16v, true);
    case 3:
    case 9:
        return in.u32(u32v) && (entry.num = qint32(u32v), true);
    case 6:
        return in.u32(u32v) && (entry.num = u32v, true);
    case 10: {
        if (!in.u32(u32v))
            return false;
        float value;
        std::memcpy(&value, &u32v, 4);
        entry.num = value;
        return !std::isnan(value);
    }
    case 12:
        if (!in.u64(u64v))
            return false;
        std::memcpy(&entry.num, &u64v, 8);
        return !std::isnan(entry.num);
    default:
        return false;
    }
}

// The fewest bytes one entry can take, to bound an entry count before any allocation.
int smallestEntry(pstContent content)
{
    // Filters need six address bytes plus the selected byte (7). Values and component presets need
    // the address, prmNo, index and type byte before their value (13). Extension bits need the
    // address, prmNo, index and exbit (14).
    switch (content) {
    case pstContent::exbits:
        return 14;
    case pstContent::filter:
        return 7;
    default:
        return 13;
    }
}

// selected must be 0 or 1, and a type outside 1 to 12 is refused before its value is read.
bool readEntry(pstReader &in, pstContent content, pstEntry &entry)
{
    if (!in.u16(entry.elm) || !in.u16(entry.x) || !in.u16(entry.y))
        return false;
    if (content == pstContent::filter) {
        quint8 selected = 0;
        if (!in.u8(selected) || selected > 1)
            return false;
        entry.selected = selected == 1;
        return true;
    }
    if (!in.u16(entry.prmNo) || !in.u32(entry.index))
        return false;
    if (content == pstContent::exbits)
        return in.u16(entry.exbit);
    return in.u8(entry.type) && entry.type >= 1 && entry.type <= 12 && readValue(in, entry);
}

// Field order must match readEntry exactly; filters write only the position and the selected byte.
template <typename Out> void writeEntry(Out &out, pstContent content, const pstEntry &entry)
{
    out.u16(entry.elm);
    out.u16(entry.x);
    out.u16(entry.y);
    if (content == pstContent::filter) {
        out.u8(entry.selected ? 1 : 0);
        return;
    }
    out.u16(entry.prmNo);
    out.u32(entry.index);
    if (content == pstContent::exbits) {
        out.u16(entry.exbit);
        return;
    }
    out.u8(entry.type);
    writeValue(out, entry);
}

// Component presets add the name and lock between ordinal and entry count. One pstEntry is reused
// for every entry() call, so fields the source leaves unset carry over from the previous entry.
template <typename Out> void writeBlob(Out &out, const pstSource &source)
{
    const pstContent content = source.content();
    out.raw(magic, 4);
    out.u8(currentVersion);
    out.u8(quint8(content));
    const int count = source.componentCount();
    out.u16(quint16(count));
    pstEntry entry;
    for (int c = 0; c < count; ++c) {
        const pstComponent &component = source.header(c);
        shortText(out, component.kind, false);
        out.u16(component.ordinal);
        if (content == pstContent::componentPreset) {
            shortText(out, component.name, false);
            out.u16(component.cptLock);
        }
        const quint32 entries = source.entryCount(c);
        out.u32(entries);
        for (quint32 i = 0; i < entries; ++i) {
            source.entry(c, i, entry);
            writeEntry(out, content, entry);
        }
    }
}

// A parsed or assembled document as a source.
class documentSource : public pstSource
{
public:
    // Keeps only a reference; the document must live until writing ends.
    explicit documentSource(const pstDocument &document) : document(document) { }

    pstContent content() const override { return document.content; }
    int componentCount() const override { return int(document.components.size()); }
    const pstComponent &header(int c) const override { return document.components.at(c); }
    quint32 entryCount(int c) const override
    {
        return quint32(document.components.at(c).entries.size());
    }
    void entry(int c, quint32 i, pstEntry &out) const override
    {
        out = document.components.at(c).entries.at(qsizetype(i));
    }

private:
    const pstDocument &document;
};

} // namespace

// For example, a values blob with one component of kind "amp" and one type 3 entry counts 8 + (1 +
// 3 + 2 + 4) + (6 + 2 + 4 + 1 + 4) = 35 bytes, and the filler is built with exactly that size.
QByteArray writePstData(const pstSource &source)
{
    pstCounter counter;
    writeBlob(counter, source);
    pstFiller filler(counter.size);
    writeBlob(filler, source);
    Q_ASSERT(filler.full());
    return filler.bytes;
}

QByteArray writePstData(const pstDocument &document)
{
    return writePstData(documentSource(document));
}

// document is cleared first. After a failure it keeps the content and any components completed
// before the fault.
bool readPstData(const QByteArray &bytes, pstDocument &document, QString &error)
{
    document = pstDocument();
    if (bytes.size() < headerSize || std::memcmp(bytes.constData(), magic, 4) != 0) {
        error = QStringLiteral("not preset data");
        return false;
    }
    pstReader in(bytes);
    quint32 skip = 0;
    // These header reads cannot fail, since at least eight bytes are present; the magic was
    // already compared, so its four bytes are just skipped.
    in.u32(skip);
    quint8 version = 0;
    quint8 content = 0;
    quint16 count = 0;
    in.u8(version);
    in.u8(content);
    in.u16(count);
    if (version != currentVersion) {
        error = QStringLiteral("unknown version %1").arg(version);
        return false;
    }
    if (content < 1 || content > 4) {
        error = QStringLiteral("unknown content %1").arg(content);
        return false;
    }
    document.content = pstContent(content);
    for (quint16 c = 0; c < count; ++c) {
        pstComponent component;
        quint8 kindLength = 0;
        quint32 entries = 0;
        if (!in.u8(kindLength) || !in.text(component.kind, kindLength) || !in.u16(component.ordinal)) {
            error = QStringLiteral("truncated component header");
            return false;
        }
        if (document.content == pstContent::componentPreset) {
            quint8 nameLength = 0;
            if (!in.u8(nameLength) || !in.text(component.name, nameLength)
                || !in.u16(component.cptLock)) {
                error = QStringLiteral("truncated component preset header");
                return false;
            }
        }
        // The entry count times the smallest entry size must fit in the bytes left, so a count
        // such as 0xFFFFFFFF is refused before resize allocates. The product is taken in 64 bits,
        // so it cannot overflow.
        if (!in.u32(entries) || quint64(entries) * smallestEntry(document.content) > quint64(in.remaining())) {
            error = QStringLiteral("entry count beyond the data");
            return false;
        }
        component.entries.resize(int(entries));
        for (pstEntry &entry : component.entries) {
            if (!readEntry(in, document.content, entry)) {
                error = QStringLiteral("bad or truncated entry");
                return false;
            }
        }
        document.components.append(component);
    }
    // Trailing bytes refuse the blob rather than being ignored.
    if (in.remaining() != 0) {
        error = QStringLiteral("bytes after the last component");
        return false;
    }
    // Checked only after the whole parse, so a well-formed component preset with zero or two
    // components is still refused.
    if (document.content == pstContent::componentPreset && document.components.size() != 1) {
        error = QStringLiteral("a component preset holds one component");
        return false;
    }
    return true;
}
