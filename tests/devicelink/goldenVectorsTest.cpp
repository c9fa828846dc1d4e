/*
 * Checks the device-link protocol code against shared golden vectors, read by kind through
 * `protocolVectors`. The checks cover SLIP framing, parameter wire forms, parameter blocks,
 * command messages and transport packets. Each test loops over every vector of one kind and tags
 * failures with `SCOPED_TRACE`, so the report names the vector. Most formats are checked both
 * ways: bytes built from the vector's fields must match its hex exactly, and those bytes, parsed
 * or received again through `Receiver`, `PacketBuilder` or `SlipDeframer`, must give the fields
 * back. The `*bad` kinds hold inputs that must be rejected.
 */
#include "codecHelpers.h"
#include "protocolVectors.h"

#include "protocol/parameterData.h"
#include "protocol/slipDeframer.h"
#include "protocol/txCommandData.h"
#include "protocol/txPacketData.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Turns the protocol buffer into a `QByteArray`, so gtest can compare it with the vectors' hex
// fields and print both sides on a mismatch.
QByteArray bytesOf(const ProByteArray &array)
{
    return array.toByteArray();
}

// Builds the trace label as the vector's kind, a space and its name, for example "param u16-max".
std::string trace(const ProtocolVector &vector)
{
    return (vector.kind + QLatin1Char(' ') + vector.name).toStdString();
}

// Fills `parameter` with the typed setter named by the vector's "type" field and returns that
// setter's result. Integer types read "value" as a number and narrow it with a cast to the target
// width. Float and double parse the text of "value", so the parameter receives exactly the decimal
// written in the vector. Bytes and string take "value" as hex, and a string is decoded from it as
// UTF-8.
bool setFromVector(ParameterData &parameter, const ProtocolVector &vector)
{
    const QString type = vector.text(QStringLiteral("type"));
    const QString value = vector.text(QStringLiteral("value"));
    if (type == QLatin1String("none"))
        return parameter.setNone();
    if (type == QLatin1String("u8"))
        return parameter.setU8(quint8(vector.number(QStringLiteral("value"))));
    if (type == QLatin1String("u16"))
        return parameter.setU16(quint16(vector.number(QStringLiteral("value"))));
    if (type == QLatin1String("u32"))
        return parameter.setU32(quint32(vector.number(QStringLiteral("value"))));
    if (type == QLatin1String("s8"))
        return parameter.setS8(qint8(vector.number(QStringLiteral("value"))));
    if (type == QLatin1String("s16"))
        return parameter.setS16(qint16(vector.number(QStringLiteral("value"))));
    if (type == QLatin1String("s32"))
        return parameter.setS32(qint32(vector.number(QStringLiteral("value"))));
    if (type == QLatin1String("float"))
        return parameter.setFloat(value.toFloat());
    if (type == QLatin1String("double"))
        return parameter.setDouble(value.toDouble());
    // This is only reached by the two types whose value is hex. Every other known type has already
    // returned.
    const QByteArray bytes = vector.hex(QStringLiteral("value"));
    if (type == QLatin1String("bytes"))
        return parameter.setBytes(bytes.constData(), int(bytes.size()));
    if (type == QLatin1String("string"))
        return parameter.setString(QString::fromUtf8(bytes));
    // An unrecognised type is marked as a test failure here. It also returns false, so the
    // caller's `ASSERT_TRUE` stops that test as well.
    ADD_FAILURE() << "unknown type " << type.toStdString();
    return false;
}

// Reads a parameter back as the vector's type and compares with its value.
void expectValue(const ParameterData &parameter, const QString &type, const ProtocolVector &vector,
    const QString &field)
{
    // The type names match those in `setFromVector`. Any other type, "none" included, checks
    // nothing. Float and double are compared exactly against the same text parse that the setter
    // received.
    if (type == QLatin1String("u8"))
        EXPECT_EQ(parameter.toU8(), vector.number(field));
    else if (type == QLatin1String("u16"))
        EXPECT_EQ(parameter.toU16(), vector.number(field));
    else if (type == QLatin1String("u32"))
        EXPECT_EQ(parameter.toU32(), vector.number(field));
    else if (type == QLatin1String("s8"))
        EXPECT_EQ(parameter.toS8(), vector.number(field));
    else if (type == QLatin1String("s16"))
        EXPECT_EQ(parameter.toS16(), vector.number(field));
    else if (type == QLatin1String("s32"))
        EXPECT_EQ(parameter.toS32(), vector.number(field));
    else if (type == QLatin1String("float"))
        EXPECT_EQ(parameter.toFloat(), vector.text(field).toFloat());
    else if (type == QLatin1String("double"))
        EXPECT_EQ(parameter.toDouble(), vector.text(field).toDouble());
    else if (type == QLatin1String("string"))
        EXPECT_EQ(parameter.toString(), QString::fromUtf8(vector.hex(field)));
    else if (type == QLatin1String("bytes")) {
        ProByteArray bytes;
        parameter.toBytes(bytes);
        EXPECT_EQ(bytesOf(bytes), vector.hex(field));
    }
}

// One received message with a single block, through de-framing and reassembly.
CommandList receiveBlock(quint16 count, const QByteArray &params)
{
    // Block layout used here: a two-byte big-endian count, then the raw parameters, then one zero
    // byte. For example, a count of 1 gives the bytes 00 01.
    QByteArray block(2, '\0');
    block[0] = char(count >> 8);
    block[1] = char(count);
    block += params;
    block += char(0);
    Receiver receiver;
    // The block is wrapped as a command message, put into wire form and fed to a fresh `Receiver`.
    // Its collected commands are moved out as the result.
    receiver.feed(wireBytes(commandMessage(9, 1, 0, 1, block), 9));
    return std::move(receiver.commands);
}

} // namespace

TEST(GoldenVectors, SlipFramesEncodeAndDecodeExactly)
{
    for (const ProtocolVector &vector : protocolVectors(QStringLiteral("slip"))) {
        SCOPED_TRACE(trace(vector));
        // The buffer is encoded and then decoded in place. The decode therefore works on the
        // encoder's own output, and it must restore the body byte for byte.
        ProByteArray buffer = ProByteArray::fromByteArray(vector.hex(QStringLiteral("body")));
        ASSERT_TRUE(buffer.slipEncode());
        EXPECT_EQ(bytesOf(buffer), vector.hex(QStringLiteral("frame")));
        ASSERT_TRUE(buffer.slipDecode());
        EXPECT_EQ(bytesOf(buffer), vector.hex(QStringLiteral("body")));
    }
}

// Every "slipbad" frame must make `slipDecode` report failure.
TEST(GoldenVectors, BadEscapesFailToDecode)
{
    for (const ProtocolVector &vector : protocolVectors(QStringLiteral("slipbad"))) {
        SCOPED_TRACE(trace(vector));
        ProByteArray buffer = ProByteArray::fromByteArray(vector.hex(QStringLiteral("frame")));
        EXPECT_FALSE(buffer.slipDecode());
    }
}

TEST(GoldenVectors, ParametersHaveTheirWireForm)
{
    for (const ProtocolVector &vector : protocolVectors(QStringLiteral("param"))) {
        SCOPED_TRACE(trace(vector));
        // Each value is checked twice. First it is built locally, and its raw bytes and typed
        // read-back must match the vector. Then the same raw bytes are received inside a
        // one-parameter block from the device, and they must come out unchanged with the same
        // value.
        ParameterData parameter;
        ASSERT_TRUE(setFromVector(parameter, vector));
        EXPECT_EQ(bytesOf(parameter.raw()), vector.hex(QStringLiteral("raw")));
        expectValue(
            parameter, vector.text(QStringLiteral("type")), vector, QStringLiteral("value"));

        // The same bytes received from the device read back the same value.
        const CommandList received = receiveBlock(1, vector.hex(QStringLiteral("raw")));
        ASSERT_EQ(received.size(), 1u);
        ASSERT_EQ(received[0]->parameters.size(), 1);
        EXPECT_EQ(bytesOf(received[0]->parameters[0]->raw()), vector.hex(QStringLiteral("raw")));
        expectValue(*received[0]->parameters[0], vector.text(QStringLiteral("type")), vector,
            QStringLiteral("value"));
    }
}

TEST(GoldenVectors, GettersReadTheirOwnWidth)
{
    for (const ProtocolVector &vector : protocolVectors(QStringLiteral("read"))) {
        SCOPED_TRACE(trace(vector));
        ParameterData parameter;
        // Only the raw bytes are set here, never a typed value, so the getter named by "as" must
        // read exactly its own width from them.
        parameter.setRaw(ProByteArray::fromByteArray(vector.hex(QStringLiteral("raw"))));
        const QString type = vector.text(QStringLiteral("as"));
        if (type == QLatin1String("string"))
            EXPECT_EQ(parameter.toString(), QString::fromUtf8(vector.hex(QStringLiteral("value"))));
        else
            expectValue(parameter, type, vector, QStringLiteral("value"));
    }
}

TEST(GoldenVectors, BlocksBuildAndSplitExactly)
{
    for (const ProtocolVector &vector : protocolVectors(QStringLiteral("block"))) {
        SCOPED_TRACE(trace(vector));
        const QByteArray params = vector.hex(QStringLiteral("params"));
        const quint16 count = quint16(vector.number(QStringLiteral("count")));

        // Received: the block's parameters come apart into the listed raw forms.
        const CommandList received = receiveBlock(count, params);
        ASSERT_EQ(received.size(), 1u);
        // The vector's count must match the number of parameters the receiver split out. Joining
        // their raw forms in order must give back the parameter bytes that went in.
        ASSERT_EQ(received[0]->parameters.size(), count);
        QByteArray joined;
        for (const ParameterData *parameter : received[0]->parameters)
            joined += bytesOf(parameter->raw());
        EXPECT_EQ(joined, params);

        // Built: the same parameters make exactly the block.
        ProByteArray block;
        // `toBlock` rebuilds the block from the received parameters. It must equal the vector's
        // "block" hex exactly.
        ASSERT_TRUE(received[0]->parameters.toBlock(block));
        EXPECT_EQ(bytesOf(block), vector.hex(QStringLiteral("block")));
    }
}

TEST(GoldenVectors, CommandMessagesBuildAndParseExactly)
{
    for (const ProtocolVector &vector : protocolVectors(QStringLiteral("message"))) {
        SCOPED_TRACE(trace(vector));
        TxCommandData message;
        // The message is built from the vector's header fields and its ready-made block bytes. The
        // result must match the "message" hex byte for byte.
        ASSERT_TRUE(message.build(quint16(vector.number(QStringLiteral("seq"))),
            quint8(vector.number(QStringLiteral("format"))),
            quint16(vector.number(QStringLiteral("address"))),
            quint16(vector.number(QStringLiteral("category"))),
            quint16(vector.number(QStringLiteral("command"))),
            quint16(vector.number(QStringLiteral("blockcount"))),
            ProByteArray::fromByteArray(vector.hex(QStringLiteral("blocks")))));
        EXPECT_EQ(bytesOf(message.message()), vector.hex(QStringLiteral("message")));

        CommandData header;
        // `parseHeader` must return the same six header fields that went into `build`.
        ASSERT_TRUE(PrmBuilder::parseHeader(message.message(), header));
        EXPECT_EQ(header.seq, vector.number(QStringLiteral("seq")));
        EXPECT_EQ(header.format, vector.number(QStringLiteral("format")));
        EXPECT_EQ(header.addressCode, vector.number(QStringLiteral("address")));
        EXPECT_EQ(header.category, vector.number(QStringLiteral("category")));
        EXPECT_EQ(header.command, vector.number(QStringLiteral("command")));
        EXPECT_EQ(header.blockCount, vector.number(QStringLiteral("blockcount")));

        Receiver receiver;
        // The receiver yields one command per block. Each keeps the message's seq, category and
        // command and carries a `blockCount` of 1.
        receiver.feed(wireBytes(vector.hex(QStringLiteral("message")), header.seq));
        EXPECT_EQ(receiver.commands.size(), size_t(header.blockCount));
        for (const auto &part : receiver.commands) {
            EXPECT_EQ(part->seq, header.seq);
            EXPECT_EQ(part->category, header.category);
            EXPECT_EQ(part->command, header.command);
            EXPECT_EQ(part->blockCount, 1);
            // The message's last byte is what the receiver reports as `messageSum`.
            EXPECT_EQ(part->messageSum, quint8(vector.hex(QStringLiteral("message")).back()));
        }
    }
}

TEST(GoldenVectors, BadMessagesAreDropped)
{
    for (const ProtocolVector &vector : protocolVectors(QStringLiteral("messagebad"))) {
        SCOPED_TRACE(trace(vector));
        Receiver receiver;
        // For a rejected message, `feed` returns 0 and collects no commands.
        EXPECT_EQ(receiver.feed(wireBytes(vector.hex(QStringLiteral("message")), 1)), 0);
        EXPECT_TRUE(receiver.commands.empty());
    }
}

TEST(GoldenVectors, TransportPacketsBuildAndParseExactly)
{
    for (const ProtocolVector &vector : protocolVectors(QStringLiteral("packet"))) {
        SCOPED_TRACE(trace(vector));
        const QByteArray dst = vector.hex(QStringLiteral("dst"));
        const QByteArray src = vector.hex(QStringLiteral("src"));
        const QByteArray chunk = vector.hex(QStringLiteral("chunk"));
        protocol::PacketAddress destination;
        protocol::PacketAddress source;
        // The "dst" and "src" hex must not be longer than a `PacketAddress`, or these copies would
        // write past its end.
        std::copy(dst.begin(), dst.end(), destination.begin());
        std::copy(src.begin(), src.end(), source.begin());

        txPacketData packet;
        ASSERT_TRUE(packet.build(vector.number(QStringLiteral("more")) != 0, destination, source,
            quint16(vector.number(QStringLiteral("seq"))),
            quint32(vector.number(QStringLiteral("total"))),
            quint32(vector.number(QStringLiteral("offset"))),
            reinterpret_cast<const quint8 *>(chunk.constData()), quint16(chunk.size())));
        EXPECT_EQ(bytesOf(packet.frame()), vector.hex(QStringLiteral("wire")));
        EXPECT_EQ(packet.seq(), vector.number(QStringLiteral("seq")));

        PacketBuilder builder;
        PacketList parsed;
        int acks = 0;
        ASSERT_EQ(builder.deframe(
                      QStringLiteral("peer"), vector.hex(QStringLiteral("wire")), parsed, &acks),
            1);
        const PacketData &in = *parsed[0];
        // A parsed packet's length is its chunk size plus 25, so a 10-byte chunk gives 35.
        EXPECT_EQ(in.length, chunk.size() + 25);
        EXPECT_EQ(in.more, vector.number(QStringLiteral("more")));
        EXPECT_EQ(in.destination, destination);
        EXPECT_EQ(in.source, source);
        // `sourceKey` is the source address as uppercase hex.
        EXPECT_EQ(in.sourceKey, QString::fromLatin1(src.toHex().toUpper()));
        EXPECT_EQ(in.seq, vector.number(QStringLiteral("seq")));
        EXPECT_EQ(in.total, vector.number(QStringLiteral("total")));
        EXPECT_EQ(in.offset, vector.number(QStringLiteral("offset")));
        EXPECT_EQ(bytesOf(in.chunk), chunk);
        // The checksum is compared with the last byte of the vector's "packet" field, not the
        // "wire" field. No acknowledgement may be counted for a data packet.
        EXPECT_EQ(in.sum, quint8(vector.hex(QStringLiteral("packet")).back()));
        EXPECT_EQ(acks, 0);
    }
}

TEST(GoldenVectors, BadPacketsAreDropped)
{
    for (const ProtocolVector &vector : protocolVectors(QStringLiteral("packetbad"))) {
        SCOPED_TRACE(trace(vector));
        // `parse` must return null for every "packetbad" packet.
        EXPECT_EQ(
            PacketBuilder::parse(ProByteArray::fromByteArray(vector.hex(QStringLiteral("packet")))),
            nullptr);
    }
}

TEST(GoldenVectors, StreamsDeframeIntoBodiesAndAcknowledgements)
{
    for (const ProtocolVector &vector : protocolVectors(QStringLiteral("deframe"))) {
        SCOPED_TRACE(trace(vector));
        SlipDeframer deframer;
        QList<QByteArray> bodies;
        int acks = 0;
        // The reads go through one deframer in order. Its state carries across calls, so a frame
        // split between reads is still delivered whole. Bodies are collected through the callback,
        // and acknowledgements are counted through the pointer.
        for (const QByteArray &read : vector.hexList(QStringLiteral("reads"))) {
            deframer.feed(reinterpret_cast<const quint8 *>(read.constData()), read.size(), &acks,
                [&](const ProByteArray &body) { bodies.append(bytesOf(body)); });
        }
        EXPECT_EQ(acks, vector.number(QStringLiteral("acks")));
        EXPECT_EQ(bodies, vector.hexList(QStringLiteral("bodies")));
    }
}
