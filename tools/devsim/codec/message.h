#pragma once

#include "codec/param.h"

#include <QList>
#include <QString>

// The command message (12-byte header, blocks of typed parameters, message
// sum) and the transport packet that carries one chunk of it.
namespace devsim {

constexpr int kHeaderSize = 12;
constexpr int kPacketOverhead = 27; // length field, 24 header bytes, sum
constexpr int kMaxChunk = 4096;

struct Message
{
    quint16 seq = 0;
    quint8 format = 1;
    quint16 addressCode = 0;
    quint16 category = 0;
    quint16 command = 0;
    QList<ParamList> blocks;

    bool isReply() const { return addressCode & 1; }

    QByteArray encode() const;
    // Strict: both sums and every block sum must hold, and the blocks must
    // fill the message exactly.
    static bool decode(const QByteArray &bytes, Message &out, QString *error = nullptr);
};

QByteArray encodeBlock(const ParamList &params);

struct Packet
{
    quint16 more = 0;
    QByteArray destination = QByteArray(6, char(0xFF));
    QByteArray source = QByteArray(6, char(0xFF));
    quint16 seq = 0;
    quint32 total = 0;
    quint32 offset = 0;
    QByteArray chunk;

    // The packet body (length field to sum), not yet framed.
    QByteArray encode() const;
    static bool decode(const QByteArray &body, Packet &out, QString *error = nullptr);
};

// Cuts a command message into framed packets of at most chunkSize bytes each.
QList<QByteArray> framePackets(const QByteArray &message, quint16 seq, int chunkSize = kMaxChunk);

} // namespace devsim
