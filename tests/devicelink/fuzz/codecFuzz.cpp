#include "protocol/packetBuilder.h"
#include "protocol/prmBuilder.h"

#include <cstddef>
#include <cstdint>

namespace {

// Reads every parameter every way an exchange might. Of the absent tail of a
// short block one is enough: they are all the same parameter, and reading
// 65535 of them per block would only slow the fuzzer down.
void touch(const CommandList &commands)
{
    volatile quint64 sink = 0;
    for (const auto &command : commands) {
        const ParameterDatas &parameters = command->parameters;
        const qsizetype count = qMin(parameters.size(), parameters.storedCount() + 1);
        for (qsizetype i = 0; i < count; ++i) {
            const ParameterData *parameter = parameters.at(i);
            ProByteArray bytes;
            parameter->toBytes(bytes);
            sink = sink + parameter->type() + parameter->toU8() + parameter->toU16()
                + parameter->toU32() + quint32(parameter->toS32())
                + quint64(parameter->toDouble() != 0) + quint64(parameter->toFloat() != 0)
                + quint64(parameter->toString().size()) + quint64(bytes.length());
        }
    }
}

} // namespace

// The first byte sets the read size, so frames are cut at every kind of place.
// The bytes go once through de-framing and reassembly, as from a socket, and
// once straight to the message parser as one whole command message.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const qsizetype step = 1 + data[0] * 67;
    const QByteArray input(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    PacketBuilder packets;
    PrmBuilder messages;
    int emptyFrames = 0;
    int chunksToAck = 0;
    CommandList commands;
    for (qsizetype at = 0; at < input.size(); at += step) {
        PacketList received;
        packets.deframe(QStringLiteral("peer"), input.mid(at, step), received, &emptyFrames);
        messages.build(received, commands, &chunksToAck);
    }
    touch(commands);

    PacketData whole;
    whole.total = quint32(input.size());
    whole.chunk = ProByteArray::fromByteArray(input);
    whole.sourceKey = QStringLiteral("FFFFFFFFFFFF");
    if (auto message = messages.assemble(whole, &chunksToAck)) {
        CommandList parts;
        PrmBuilder::splitBlocks(*message, parts);
        touch(parts);
    }
    return 0;
}
