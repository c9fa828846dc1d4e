#pragma once

#include <QtGlobal>

#include <array>

// Sizes, limits and type codes of the device protocol, shared by the builders
// of outgoing bytes and the parsers of incoming ones.
namespace protocol {

constexpr int kMaxChunkLength = 4096;
constexpr int kTransportHeaderLength = 26;
// Header and the trailing sum: a packet with an empty chunk.
constexpr int kMinPacketLength = kTransportHeaderLength + 1;
constexpr int kMaxPacketLength = kMinPacketLength + kMaxChunkLength;
// The length field counts everything after itself except the chunk: c + 25.
constexpr int kPacketLengthOverhead = kTransportHeaderLength - 2 + 1;
constexpr int kCommandHeaderLength = 12;
// Header and message sum: the shortest message that can be taken apart.
constexpr int kMinMessageLength = kCommandHeaderLength + 1;

constexpr quint8 kSlipEnd = 0xC0;
constexpr quint8 kSlipEsc = 0xDB;
constexpr quint8 kSlipEscEnd = 0xDC;
constexpr quint8 kSlipEscEsc = 0xDD;

// A frame may hold two maximum packets, every byte escaped, with delimiters:
// anything longer cannot come from a well-behaved peer.
constexpr int kMaxFrameLength = 2 * (2 + 2 * kMaxPacketLength);

// Messages above this are refused before any of their bytes are kept.
constexpr quint32 kMaxMessageTotal = 64u * 1024u * 1024u;

enum ParameterType : quint8 {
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

// Width of the value that follows a type byte; 0 for unknown types and for
// the byte string, whose width comes from its own length field.
int fixedValueWidth(quint8 type);

// The protocol's checksum: the bytes added as unsigned values modulo 256.
quint8 byteSum(const quint8 *bytes, qsizetype count);

using PacketAddress = std::array<quint8, 6>;
constexpr PacketAddress kBroadcastAddress = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

} // namespace protocol
