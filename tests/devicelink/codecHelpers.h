#pragma once

#include "protocol/packetBuilder.h"
#include "protocol/prmBuilder.h"

#include <QByteArray>

// Small builders for the codec tests: messages and their wire bytes made with
// the codec's own encoder (which the golden vectors pin down), and a receiver
// that runs bytes through de-framing and reassembly as the session does.

// A whole command message around the given blocks (block bytes as on the wire).
QByteArray commandMessage(quint16 seq, quint16 category, quint16 command, quint16 blockCount,
    const QByteArray &blocks, quint16 addressCode = 0x8011);

// The raw transport packet (unframed) of one chunk.
QByteArray transportPacket(quint16 seq, quint32 total, quint32 offset, const QByteArray &chunk,
    const protocol::PacketAddress &source = protocol::kBroadcastAddress);

QByteArray slipFrame(const QByteArray &body);

// The wire bytes of a whole message, chunked and framed.
QByteArray wireBytes(const QByteArray &message, quint16 seq);

struct Receiver
{
    PacketBuilder packets;
    PrmBuilder messages;
    int emptyFrames = 0; // acknowledgements received
    int chunksToAck = 0; // chunks of multi-chunk messages received
    CommandList commands;

    explicit Receiver(PrmBuilder::Limits limits = PrmBuilder::Limits())
        : messages(limits)
    { }
    // Feeds one read; returns the number of CommandData it produced.
    int feed(const QByteArray &bytes);
};
