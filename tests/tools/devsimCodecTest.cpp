// The simulator's own codec against the shared golden vectors and its own
// cases: framing, packets, messages, reassembly and parameter values.

#include "codec/deframer.h"
#include "codec/message.h"
#include "codec/reassembler.h"
#include "codec/valueCodec.h"
#include "codec/wire.h"

#include <QFile>
#include <QMap>
#include <QStringList>

#include <gtest/gtest.h>

using namespace devsim;

namespace {

// One line of the golden-vector file: kind picks the check in checkVector, name labels failures,
// and fields hold the key=value words.
struct Vector
{
    QString kind;
    QString name;
    QMap<QString, QString> fields;

    // A field of "-" stands for an empty byte string; any other value is read as hex, and a
    // missing key also yields an empty array.
    QByteArray hex(const QString &key) const
    {
        const QString value = fields.value(key);
        return value == QLatin1String("-") ? QByteArray() : QByteArray::fromHex(value.toLatin1());
    }
    // Comma-separated hex items, each a separate byte string; "-" gives an empty list, so a vector
    // can state that nothing is expected.
    QList<QByteArray> hexList(const QString &key) const
    {
        QList<QByteArray> list;
        if (fields.value(key) == QLatin1String("-"))
            return list;
        for (const QString &item : fields.value(key).split(QLatin1Char(',')))
            list << QByteArray::fromHex(item.toLatin1());
        return list;
    }
    // Takes an optional leading minus, then the magnitude in base 0, so a 0x prefix reads as hex:
    // "-0x10" gives 16, negated to -16. Text that does not parse reads as 0.
    qint64 number(const QString &key) const
    {
        const QString value = fields.value(key);
        const bool negative = value.startsWith(QLatin1Char('-'));
        const quint64 magnitude = value.mid(negative ? 1 : 0).toULongLong(nullptr, 0);
        return negative ? -qint64(magnitude) : qint64(magnitude);
    }
};

// Each non-blank line not starting with # is split on spaces into kind, name and key=value words.
// A word splits at its first '=', so a value may itself contain '=', and a repeated key keeps its
// last value. found only reports whether the file opened; a file that did not open reads as empty
// and yields no vectors.
QList<Vector> loadVectors(bool &found)
{
    QFile file(QStringLiteral(QAD_TEST_DATA_DIR "/protocol_vectors.txt"));
    found = file.open(QIODevice::ReadOnly);
    QList<Vector> vectors;
    for (const QByteArray &rawLine : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        Vector vector{words.value(0), words.value(1), {}};
        for (const QString &word : words.mid(2))
            vector.fields.insert(
                word.section(QLatin1Char('='), 0, 0), word.section(QLatin1Char('='), 1));
        vectors << vector;
    }
    return vectors;
}

// Integer types go through number() and are narrowed by a cast to their width; float and double
// parse the text; bytes and string decode hex, string then as UTF-8. An unknown type returns
// false, which checkVector turns into a failed assertion.
bool buildParam(const QString &type, const Vector &v, Param &param)
{
    const QString value = v.fields.value(QStringLiteral("value"));
    if (type == QLatin1String("none"))
        param = Param::none();
    else if (type == QLatin1String("u8"))
        param = Param::u8(quint8(v.number(QStringLiteral("value"))));
    else if (type == QLatin1String("u16"))
        param = Param::u16(quint16(v.number(QStringLiteral("value"))));
    else if (type == QLatin1String("u32"))
        param = Param::u32(quint32(v.number(QStringLiteral("value"))));
    else if (type == QLatin1String("s8"))
        param = Param::s8(qint8(v.number(QStringLiteral("value"))));
    else if (type == QLatin1String("s16"))
        param = Param::s16(qint16(v.number(QStringLiteral("value"))));
    else if (type == QLatin1String("s32"))
        param = Param::s32(qint32(v.number(QStringLiteral("value"))));
    else if (type == QLatin1String("float"))
        param = Param::f32(value.toFloat());
    else if (type == QLatin1String("double"))
        param = Param::f64(value.toDouble());
    else if (type == QLatin1String("bytes"))
        param = Param::bytes(v.hex(QStringLiteral("value")));
    else if (type == QLatin1String("string"))
        param = Param::text(QString::fromUtf8(v.hex(QStringLiteral("value"))));
    else
        return false;
    return true;
}

// Reads a raw form as the vector's type; the text of what came out.
QString readAs(const QString &type, const Param &param)
{
    // Each branch uses the accessor for that width, so raw bytes read as another type show what
    // that accessor makes of them.
    if (type == QLatin1String("u8"))
        return QString::number(param.toU8());
    if (type == QLatin1String("u16"))
        return QString::number(param.toU16());
    if (type == QLatin1String("u32"))
        return QString::number(param.toU32());
    if (type == QLatin1String("s8"))
        return QString::number(param.toS8());
    if (type == QLatin1String("s16"))
        return QString::number(param.toS16());
    if (type == QLatin1String("s32"))
        return QString::number(param.toS32());
    if (type == QLatin1String("float"))
        return QString::number(double(param.toFloat()));
    if (type == QLatin1String("double"))
        return QString::number(param.toDouble());
    // Bytes and strings come back as upper-case hex, the same form expectedText builds, so the two
    // compare as text.
    if (type == QLatin1String("bytes"))
        return QString::fromLatin1(param.payload().toHex().toUpper());
    if (type == QLatin1String("string"))
        return QString::fromLatin1(param.toText().toUtf8().toHex().toUpper());
    // Any type not listed above, including none, reads as "none", matching expectedText for none.
    return QStringLiteral("none");
}

QString expectedText(const QString &type, const Vector &v)
{
    const QString value = v.fields.value(QStringLiteral("value"));
    // Both sides pass through QString::number, whose default keeps six significant digits. A float
    // vector therefore matches when the value read back agrees to that precision, and texts such
    // as 1.50 and 1.5 compare equal.
    if (type == QLatin1String("float") || type == QLatin1String("double"))
        return QString::number(value.toDouble());
    if (type == QLatin1String("bytes") || type == QLatin1String("string"))
        return QString::fromLatin1(v.hex(QStringLiteral("value")).toHex().toUpper());
    if (type == QLatin1String("none"))
        return QStringLiteral("none");
    // Integer types compare as plain decimal from number(), so a hex or negative field value
    // matches the decimal the accessor prints.
    return QString::number(v.number(QStringLiteral("value")));
}

void checkVector(const Vector &v)
{
    // Failures name the vector by kind and name, since one test runs every vector.
    SCOPED_TRACE((v.kind + QLatin1Char(' ') + v.name).toStdString());
    if (v.kind == QLatin1String("slip")) {
        const QByteArray frame = v.hex(QStringLiteral("frame"));
        EXPECT_EQ(slipFrame(v.hex(QStringLiteral("body"))), frame);
        QByteArray body;
        // Drops the first and last byte of the frame, which slipFrame puts around the body, before
        // unescaping the inside.
        EXPECT_TRUE(slipUnescape(frame.mid(1, frame.size() - 2), body));
        EXPECT_EQ(body, v.hex(QStringLiteral("body")));
    } else if (v.kind == QLatin1String("slipbad")) {
        const QByteArray frame = v.hex(QStringLiteral("frame"));
        QByteArray body;
        // The inside of a slipbad frame must make slipUnescape report failure.
        EXPECT_FALSE(slipUnescape(frame.mid(1, frame.size() - 2), body));
    } else if (v.kind == QLatin1String("param")) {
        const QString type = v.fields.value(QStringLiteral("type"));
        Param built;
        ASSERT_TRUE(buildParam(type, v, built));
        const QByteArray raw = v.hex(QStringLiteral("raw"));
        EXPECT_EQ(built.raw(), raw);
        Param parsed;
        int pos = 0;
        // Parsing the built raw form must consume it exactly, so pos ends at raw.size() with no
        // byte left over.
        ASSERT_TRUE(Param::parse(raw, pos, raw.size(), parsed));
        EXPECT_EQ(pos, raw.size());
        EXPECT_EQ(readAs(type, parsed), expectedText(type, v));
    } else if (v.kind == QLatin1String("read")) {
        // A read vector checks how given raw bytes read as the type named by "as", without
        // building a Param first.
        const QString type = v.fields.value(QStringLiteral("as"));
        EXPECT_EQ(
            readAs(type, Param::fromRaw(v.hex(QStringLiteral("raw")))), expectedText(type, v));
    } else if (v.kind == QLatin1String("block")) {
        const QByteArray bytes = v.hex(QStringLiteral("params"));
        ParamList params;
        // Parses parameters back to back until the bytes run out; a failed parse returns from
        // checkVector through ASSERT_TRUE, which also leaves the loop.
        for (int pos = 0; pos < bytes.size();) {
            Param param;
            ASSERT_TRUE(Param::parse(bytes, pos, bytes.size(), param));
            params << param;
        }
        EXPECT_EQ(params.size(), v.number(QStringLiteral("count")));
        // Re-encoding the parsed parameters must give the block bytes exactly.
        EXPECT_EQ(encodeBlock(params), v.hex(QStringLiteral("block")));
    } else if (v.kind == QLatin1String("message")) {
        Message message;
        QString error;
        ASSERT_TRUE(Message::decode(v.hex(QStringLiteral("message")), message, &error))
            << error.toStdString();
        EXPECT_EQ(message.seq, v.number(QStringLiteral("seq")));
        EXPECT_EQ(message.format, v.number(QStringLiteral("format")));
        EXPECT_EQ(message.addressCode, v.number(QStringLiteral("address")));
        EXPECT_EQ(message.category, v.number(QStringLiteral("category")));
        EXPECT_EQ(message.command, v.number(QStringLiteral("command")));
        EXPECT_EQ(message.blocks.size(), v.number(QStringLiteral("blockcount")));
        // Both the concatenated re-encoded blocks and the re-encoded whole message must reproduce
        // the vector's bytes, so decode keeps everything encode needs.
        QByteArray blocks;
        for (const ParamList &block : message.blocks)
            blocks += encodeBlock(block);
        EXPECT_EQ(blocks, v.hex(QStringLiteral("blocks")));
        EXPECT_EQ(message.encode(), v.hex(QStringLiteral("message")));
    } else if (v.kind == QLatin1String("messagebad")) {
        Message message;
        EXPECT_FALSE(Message::decode(v.hex(QStringLiteral("message")), message));
    } else if (v.kind == QLatin1String("packet")) {
        Packet packet;
        // Builds the packet from its fields, then checks its encoding, its SLIP-framed wire form,
        // and that decoding and re-encoding land on the same bytes.
        packet.more = quint16(v.number(QStringLiteral("more")));
        packet.destination = v.hex(QStringLiteral("dst"));
        packet.source = v.hex(QStringLiteral("src"));
        packet.seq = quint16(v.number(QStringLiteral("seq")));
        packet.total = quint32(v.number(QStringLiteral("total")));
        packet.offset = quint32(v.number(QStringLiteral("offset")));
        packet.chunk = v.hex(QStringLiteral("chunk"));
        EXPECT_EQ(packet.encode(), v.hex(QStringLiteral("packet")));
        EXPECT_EQ(slipFrame(packet.encode()), v.hex(QStringLiteral("wire")));
        Packet parsed;
        ASSERT_TRUE(Packet::decode(v.hex(QStringLiteral("packet")), parsed));
        EXPECT_EQ(parsed.encode(), packet.encode());
    } else if (v.kind == QLatin1String("packetbad")) {
        Packet packet;
        EXPECT_FALSE(Packet::decode(v.hex(QStringLiteral("packet")), packet));
    } else if (v.kind == QLatin1String("deframe")) {
        Deframer deframer;
        int acks = 0;
        QList<QByteArray> bodies;
        // Feeds the reads one at a time to one deframer, so a frame split across reads must still
        // come out once. Only Ack items are counted and only Body items collected; other kinds are
        // ignored.
        for (const QByteArray &read : v.hexList(QStringLiteral("reads")))
            for (const Deframer::Item &item : deframer.feed(read)) {
                acks += item.kind == Deframer::Item::Ack;
                if (item.kind == Deframer::Item::Body)
                    bodies << item.body;
            }
        EXPECT_EQ(acks, v.number(QStringLiteral("acks")));
        EXPECT_EQ(bodies, v.hexList(QStringLiteral("bodies")));
    }
}

} // namespace

TEST(DevsimCodec, SharedGoldenVectors)
{
    bool found = false;
    const QList<Vector> vectors = loadVectors(found);
    ASSERT_TRUE(found) << "tests/data/protocol_vectors.txt does not open";
    // Without this an empty or all-comment file would pass with no vector checked. A kind that
    // matches no branch in checkVector is skipped without failing.
    EXPECT_FALSE(vectors.isEmpty());
    for (const Vector &vector : vectors)
        checkVector(vector);
}

TEST(DevsimCodec, KeepAliveOnTheWire)
{
    Message keepAlive;
    keepAlive.seq = 7;
    keepAlive.addressCode = 0x8010;
    keepAlive.category = 0xF0;
    keepAlive.command = 5;
    keepAlive.blocks = {ParamList{}};
    // The message must encode to exactly these bytes, and framePackets with 7 must wrap it in one
    // single frame.
    const QByteArray message = QByteArray::fromHex("000701801000F0000500018E0000001C");
    EXPECT_EQ(keepAlive.encode(), message);
    const QByteArray wire
        = QByteArray::fromHex("C000290000FFFFFFFFFFFFFFFFFFFFFFFF0007000000100000000000"
                              "0701801000F0000500018E0000001C43C0");
    EXPECT_EQ(framePackets(message, 7), QList<QByteArray>{wire});
}

TEST(DevsimCodec, ParameterReplyWithTenParametersRoundTrips)
{
    Message reply;
    reply.seq = 0x0102;
    reply.addressCode = 0x8001;
    reply.category = 1;
    // Ten parameters in one block, the last a five-byte string that ends in a zero byte; decoding
    // the encoding must give the block back equal and mark the message as a reply.
    reply.blocks = {ParamList{Param::s32(0), Param::u16(0), Param::u32(1), Param::u16(0),
        Param::u16(0), Param::u16(0), Param::u16(2), Param::u32(0), Param::u16(0x0301),
        Param::bytes(QByteArray("Hall\0", 5))}};
    Message decoded;
    ASSERT_TRUE(Message::decode(reply.encode(), decoded));
    ASSERT_EQ(decoded.blocks.size(), 1);
    EXPECT_EQ(decoded.blocks[0], reply.blocks[0]);
    EXPECT_TRUE(decoded.isReply());
}

TEST(DevsimCodec, LargeMessageGoesOutInChunksOf4096)
{
    // 9000 bytes split as 4096 + 4096 + 808: offsets 0, 4096 and 8192, every packet carries total
    // 9000, and more is 1 on the first two and 0 on the last.
    const QByteArray message(9000, 'x');
    const QList<QByteArray> frames = framePackets(message, 3);
    ASSERT_EQ(frames.size(), 3);
    const quint32 offsets[] = {0, 4096, 8192};
    const int sizes[] = {4096, 4096, 808};
    for (int i = 0; i < 3; ++i) {
        QByteArray body;
        ASSERT_TRUE(slipUnescape(frames[i].mid(1, frames[i].size() - 2), body));
        Packet packet;
        ASSERT_TRUE(Packet::decode(body, packet));
        EXPECT_EQ(packet.offset, offsets[i]);
        EXPECT_EQ(packet.chunk.size(), sizes[i]);
        EXPECT_EQ(packet.total, 9000u);
        EXPECT_EQ(packet.more, i < 2 ? 1 : 0);
    }
}

TEST(DevsimCodec, MessagesThatMustBeRefused)
{
    Message good;
    good.blocks = {ParamList{Param::u8(5)}, ParamList{Param::text(QStringLiteral("abc"))}};
    const QByteArray bytes = good.encode();
    // Rewrites the last byte as byteSum of all bytes before it, so a row damaged elsewhere still
    // passes the message sum and has to be refused by some other check.
    auto resummed = [](QByteArray b) {
        b[b.size() - 1] = char(byteSum(b, 0, b.size() - 1));
        return b;
    };
    QByteArray wrongBlockSum = bytes;
    // The byte at offset 16 is raised by one, then resummed, so the message sum stays valid.
    wrongBlockSum[16] = char(wrongBlockSum[16] + 1);
    QByteArray lengthPastEnd = bytes;
    // The byte at offset 21 becomes 0x7F, which the row's name reads as a length reaching past the
    // end.
    lengthPastEnd[21] = char(0x7F);
    const struct
    {
        const char *name;
        QByteArray bytes;
    } rows[] = {
        {"wrong message sum", bytes.left(bytes.size() - 1) + char(bytes.back() + 1)},
        {"wrong block sum", resummed(wrongBlockSum)},
        {"byte string past the end", resummed(lengthPastEnd)},
        {"bytes after the last block", resummed(bytes + char(0))},
        {"block missing", resummed(bytes.left(bytes.size() - 10) + char(0))},
    };
    // Every row must fail to decode; the row's name is printed with any failure.
    for (const auto &row : rows) {
        Message message;
        EXPECT_FALSE(Message::decode(row.bytes, message)) << row.name;
    }
}

TEST(DevsimCodec, ReassemblyTakesChunksInOrderOnly)
{
    Message message;
    // A 5000-byte payload exceeds one 4096-byte chunk, so framing gives exactly two packets.
    message.blocks = {ParamList{Param::bytes(QByteArray(5000, 'a'))}};
    const QByteArray bytes = message.encode();
    QList<Packet> packets;
    for (const QByteArray &frame : framePackets(bytes, 9)) {
        QByteArray body;
        // Return values are ignored here; the size assertion below catches a frame that did not
        // decode into a packet.
        slipUnescape(frame.mid(1, frame.size() - 2), body);
        Packet packet;
        Packet::decode(body, packet);
        packets << packet;
    }
    ASSERT_EQ(packets.size(), 2);

    Reassembler reassembler;
    Reassembler::Result first = reassembler.add(packets[0]);
    EXPECT_TRUE(first.accepted && first.multiChunk && !first.complete);
    // After the first chunk, head(9) must already return the message header, although the message
    // is not complete.
    EXPECT_EQ(reassembler.head(9), bytes.left(kHeaderSize));
    Reassembler::Result second = reassembler.add(packets[1]);
    EXPECT_TRUE(second.accepted && second.multiChunk && second.complete);
    EXPECT_EQ(second.message, bytes);
    EXPECT_TRUE(second.problems.isEmpty());

    Reassembler fresh;
    // A fresh reassembler must refuse a non-first chunk with no first chunk before it.
    EXPECT_FALSE(fresh.add(packets[1]).accepted) << "a second chunk without a first";

    // A copy of the first packet cut down to a whole 100-byte message in one chunk, with more set
    // to 0.
    Packet small = packets[0];
    small.total = 100;
    small.chunk = bytes.left(100);
    small.more = 0;
    // The same reassembler that refused the stray chunk must still complete this single-chunk
    // message.
    Reassembler::Result single = fresh.add(small);
    EXPECT_TRUE(single.complete);
    EXPECT_FALSE(single.multiChunk) << "a single-chunk message is not acknowledged";

    // The constructor argument caps the message size, so the first packet of the 5000-byte message
    // is refused.
    Reassembler limited(1000);
    EXPECT_FALSE(limited.add(packets[0]).accepted) << "a message over the limit";
}

TEST(DevsimCodec, OverlongFrameIsDroppedAndTheNextOneTaken)
{
    // With a 64-byte cap the 200-byte frame becomes one BadFrame item, and the good frame right
    // after it still comes out as a Body.
    Deframer deframer(64);
    const QByteArray good = slipFrame(QByteArray("hello"));
    const QList<Deframer::Item> items = deframer.feed(slipFrame(QByteArray(200, 'z')) + good);
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].kind, Deframer::Item::BadFrame);
    EXPECT_EQ(items[1].kind, Deframer::Item::Body);
    EXPECT_EQ(items[1].body, QByteArray("hello"));
}

TEST(DevsimCodec, ParameterValuesByType)
{
    // Each row gives the type number, its text value, the two-byte type code and the hex that
    // encodeValueText must produce.
    const struct
    {
        int type;
        const char *text;
        quint16 code;
        const char *hex;
    } rows[] = {
        {1, "-1", 0x0001, "FF"},
        {2, "-2", 0x0002, "FFFE"},
        {3, "70000", 0x0004, "00011170"},
        {4, "300", 0x0101, "2C"},
        {5, "513", 0x0102, "0201"},
        {6, "258", 0x0104, "00000102"},
        {7, "-3", 0x0201, "FD"},
        {8, "-4", 0x0202, "FFFC"},
        {9, "-5", 0x0204, "FFFFFFFB"},
        {10, "1.5", 0x0404, "3FC00000"},
        {11, "abc", 0x0301, "61626300"},
        {12, "-2.5", 0x0408, "C004000000000000"},
    };
    // Checks the type mapping in both directions, then the text encoding, then decoding back to
    // the same text.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.type);
        EXPECT_EQ(valueTypeCode(row.type), row.code);
        EXPECT_EQ(valueTypeNumber(row.code), row.type);
        QByteArray bytes;
        ASSERT_TRUE(encodeValueText(row.type, QString::fromLatin1(row.text), bytes));
        EXPECT_EQ(bytes.toHex().toUpper(), QByteArray(row.hex));
        if (row.type != 4) { // 300 does not fit a byte
            EXPECT_EQ(decodeValueText(row.type, bytes), QString::fromLatin1(row.text));
        }
    }
    // A type number or type code outside the table maps to 0.
    EXPECT_EQ(valueTypeCode(13), 0);
    EXPECT_EQ(valueTypeNumber(0x0999), 0);
    // Two bytes given for type 6, which the table encodes in four, must decode as "0".
    EXPECT_EQ(decodeValueText(6, QByteArray::fromHex("0102")), QStringLiteral("0"))
        << "too short reads as 0";
}
