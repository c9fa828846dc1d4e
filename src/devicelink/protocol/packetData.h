#pragma once

#include "protocol/parameterData.h"
#include "protocol/proByteArray.h"
#include "protocol/protocol.h"

#include <QString>

#include <memory>
#include <vector>

// One received transport packet, checked and taken apart.
struct PacketData
{
    quint16 length = 0;
    quint16 more = 0;
    protocol::PacketAddress source{};
    protocol::PacketAddress destination{};
    quint16 seq = 0;
    quint32 total = 0;
    quint32 offset = 0;
    ProByteArray chunk;
    quint8 sum = 0;
    // The source address as twelve upper-case hexadecimal digits; reassembly
    // is keyed by it.
    QString sourceKey;
};

// One block of a received command message with its parameters (block count
// 1), or, while the message is being split, the whole message with the
// blocks not yet split off in payload.
struct CommandData
{
    QString sourceKey;
    // 1 only in the substitute reply made when a reply does not come in time.
    quint8 timedOut = 0;
    quint16 seq = 0;
    quint8 format = 0;
    quint16 addressCode = 0;
    quint16 category = 0;
    quint16 command = 0;
    quint16 blockCount = 0;
    quint8 headerSum = 0;
    ParameterDatas parameters;
    quint8 messageSum = 0;
    ProByteArray payload;
};

using PacketList = std::vector<std::unique_ptr<PacketData>>;
using CommandList = std::vector<std::unique_ptr<CommandData>>;
