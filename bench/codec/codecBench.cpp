#include "protocol/packetBuilder.h"
#include "protocol/parameterData.h"
#include "protocol/prmBuilder.h"
#include "protocol/slipDeframer.h"
#include "protocol/txCommandData.h"
#include "protocol/txPacketData.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>

// Throughput of the device protocol codec for 64 B, 4 KiB and 1 MiB payloads,
// typical (random bytes, where 2 in 256 need escaping) and worst case (every
// byte C0 or DB), beside a memcpy of the same buffer.
//   ./build/bin/codec_bench --benchmark_counters_tabular=true

namespace {

enum Content { Typical = 0, Worst = 1 };

QByteArray payload(qsizetype size, int content)
{
    QByteArray bytes(size, Qt::Uninitialized);
    std::mt19937 random(size);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = content == Worst ? char(i % 2 ? 0xC0 : 0xDB) : char(random());
    return bytes;
}

void sizes(benchmark::internal::Benchmark *bench)
{
    for (int content : {Typical, Worst})
        for (int size : {64, 4 << 10, 1 << 20})
            bench->Args({size, content});
}

void setLabel(benchmark::State &state)
{
    state.SetLabel(state.range(1) == Worst ? "worst" : "typical");
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// A command message with one block holding the payload as a byte string.
ProByteArray message(const QByteArray &bytes)
{
    ParameterDatas parameters;
    parameters.append(new ParameterData);
    parameters[0]->setBytes(bytes.constData(), int(bytes.size()));
    ProByteArray block;
    parameters.toBlock(block);
    TxCommandData command;
    command.build(1, 1, 0x8011, 2, 0, 1, block);
    ProByteArray result;
    command.message().appendTo(result);
    return result;
}

void BM_Memcpy(benchmark::State &state)
{
    const QByteArray source = payload(state.range(0), int(state.range(1)));
    QByteArray target(source.size(), Qt::Uninitialized);
    for (auto _ : state) {
        std::memcpy(target.data(), source.constData(), size_t(source.size()));
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    setLabel(state);
}

void BM_SlipEncode(benchmark::State &state)
{
    const QByteArray source = payload(state.range(0), int(state.range(1)));
    ProByteArray frame;
    frame.reserve(int(source.size()) * 2 + 2);
    for (auto _ : state) {
        frame.truncate(0);
        frame.appendByteArray(source);
        frame.slipEncode();
        benchmark::DoNotOptimize(frame.data());
    }
    setLabel(state);
}

// The receive path's decoding: the frame is collected from the read and
// decoded in place, as the session's de-framer does it.
void BM_SlipDecode(benchmark::State &state)
{
    const QByteArray source = payload(state.range(0), int(state.range(1)));
    ProByteArray frame = ProByteArray::fromByteArray(source);
    frame.slipEncode();
    SlipDeframer deframer(frame.length() + 1);
    qint64 decoded = 0;
    for (auto _ : state) {
        deframer.feed(frame.data(), frame.length(), nullptr,
            [&](const ProByteArray &body) { decoded += body.length(); });
    }
    if (decoded != state.iterations() * state.range(0))
        state.SkipWithError("decoded length differs");
    setLabel(state);
}

// Message, chunks of 4096 bytes, transport packets, SLIP frames.
void BM_PacketBuild(benchmark::State &state)
{
    const QByteArray source = payload(state.range(0), int(state.range(1)));
    for (auto _ : state) {
        const ProByteArray bytes = message(source);
        TxPacketList packets;
        buildPackets(bytes, 1, protocol::kBroadcastAddress, protocol::kBroadcastAddress, packets);
        benchmark::DoNotOptimize(packets.data());
    }
    setLabel(state);
}

// Wire bytes to de-framed packets, reassembled message and its parameter.
void BM_PacketParse(benchmark::State &state)
{
    const QByteArray source = payload(state.range(0), int(state.range(1)));
    TxPacketList packets;
    buildPackets(
        message(source), 1, protocol::kBroadcastAddress, protocol::kBroadcastAddress, packets);
    QByteArray wire;
    for (const auto &packet : packets)
        wire += packet->frame().toByteArray();

    PacketBuilder deframer;
    PrmBuilder reassembler;
    const QString peer = QStringLiteral("192.168.0.10");
    for (auto _ : state) {
        PacketList received;
        CommandList commands;
        int acks = 0;
        deframer.deframe(peer, wire, received, &acks);
        reassembler.build(received, commands, &acks);
        if (commands.size() != 1 || commands[0]->parameters[0]->rawLength() != source.size() + 5)
            state.SkipWithError("message not reassembled");
    }
    setLabel(state);
}

} // namespace

BENCHMARK(BM_Memcpy)->Apply(sizes);
BENCHMARK(BM_SlipEncode)->Apply(sizes);
BENCHMARK(BM_SlipDecode)->Apply(sizes);
BENCHMARK(BM_PacketBuild)->Apply(sizes);
BENCHMARK(BM_PacketParse)->Apply(sizes);

BENCHMARK_MAIN();
