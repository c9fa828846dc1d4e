// What the device sends reaches our memory through two sockets: meter
// datagrams on the UDP port and replies on the TCP link. A block may announce
// up to 65535 parameters in a frame of 44 bytes; neither road may turn that
// announcement into memory. The frames are written with the simulator's own
// codec, so that a fault of ours cannot hide in the bytes the test sends.

#include "codec/message.h"
#include "codec/wire.h"
#include "exchanges/requestBlock.h"
#include "meters/udpAnalyzer.h"
#include "session/cmndContainer.h"
#include "session/deviceInterface.h"
#include "session/tcpClient.h"
#include "sessionTestSupport.h"

#include <QFile>
#include <QTest>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr int kWaitMs = 10000;
constexpr int kFrames = 1000;
const QHostAddress kLoopback(QStringLiteral("127.0.0.1"));

#if defined(__SANITIZE_ADDRESS__)
#define QAD_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QAD_TEST_ASAN 1
#endif
#endif
#ifdef QAD_TEST_ASAN
// The sanitizer's shadow memory and quarantine grow with every allocation.
constexpr qint64 kAllowedGrowthKb = 64 * 1024;
#else
constexpr qint64 kAllowedGrowthKb = 8 * 1024;
#endif

// One field of /proc/self/status in kB, -1 when it cannot be read.
qint64 statusKb(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Resident memory measured around a stretch of work: the peak (VmHWM) when
// the kernel lets us restart it, so that memory taken and given back within
// the stretch still counts; otherwise what is resident at the end.
class ResidentGrowth
{
public:
    ResidentGrowth()
    {
        QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
        m_peakRestarted = clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
        m_before = statusKb("VmRSS");
    }
    qint64 kb() const
    {
        return statusKb(m_peakRestarted ? QByteArrayLiteral("VmHWM") : QByteArrayLiteral("VmRSS"))
            - m_before;
    }
    bool valid() const { return m_before > 0; }

private:
    bool m_peakRestarted = false;
    qint64 m_before = -1;
};

QByteArray framed(const devsim::Message &message)
{
    return devsim::framePackets(message.encode(), message.seq).join();
}

// One block announcing 65535 parameters and holding no byte, not even its
// own sum: 44 bytes on the wire, give or take an escape.
QByteArray announcingFrame(quint16 seq, quint16 addressCode, quint16 category, quint16 command)
{
    devsim::Message message;
    message.seq = seq;
    message.addressCode = addressCode;
    message.category = category;
    message.command = command;
    message.blocks = {devsim::ParamList()};
    QByteArray bytes = message.encode();
    bytes.replace(devsim::kHeaderSize, 3, QByteArray::fromHex("FFFF"));
    bytes[bytes.size() - 1] = char(devsim::byteSum(bytes, 0, int(bytes.size()) - 1));
    return devsim::framePackets(bytes, seq).join();
}

QByteArray announcingFrames(quint16 addressCode, quint16 category, quint16 command)
{
    QByteArray frames;
    for (int i = 0; i < kFrames; ++i)
        frames += announcingFrame(quint16(100 + i), addressCode, category, command);
    return frames;
}

// A meter message of one component with one meter.
QByteArray meterFrame(quint16 seq, quint16 mem, quint32 cpt, quint16 value, quint16 peak)
{
    QByteArray meters;
    devsim::appendU16(meters, 1);
    devsim::appendU16(meters, value);
    devsim::appendU16(meters, peak);
    devsim::Message message;
    message.seq = seq;
    message.addressCode = 0x8000;
    message.category = 3;
    message.blocks
        = {{devsim::Param::u16(mem), devsim::Param::u32(cpt), devsim::Param::bytes(meters)}};
    return framed(message);
}

QVariantMap meterMap(quint32 mem, quint32 cpt, quint16 value, quint16 peak)
{
    return {{"mem", mem}, {"cpt", cpt}, {"meterIndex", quint16(0)}, {"meterVal", value},
        {"meterPeak", peak}};
}

struct MeterPortBoundsTest : ::testing::Test
{
    RecordingNotify meters;
    std::unique_ptr<udpAnalyzer> analyzer;
    quint16 port = 0;

    void SetUp() override
    {
        Timing timing;
        timing.monitoringTickMs = 5;
        analyzer = std::make_unique<udpAnalyzer>(&meters, timing);
        auto *open = new cmndContainer;
        open->name = QStringLiteral("cmd_OpenSocket");
        open->type = requestType::socketInitialize;
        open->parameters = {{"pcIpAddr", "127.0.0.1"}, {"pcMacAddr", "00:00:00:00:00:01"},
            {"devIpAddr", "127.0.0.1"}, {"devMacAddr", "00:00:00:00:00:02"}};
        ASSERT_TRUE(analyzer->queueSocketRequest(open));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                QVariantMap map;
                port = analyzer->getUdpPort(map) ? quint16(map.value("no").toUInt()) : 0;
                return port != 0;
            },
            kWaitMs));
    }
    // Other tests' meters may stray to our port: ours are found by value.
    bool waitForMeter(const QVariantMap &meter)
    {
        return QTest::qWaitFor(
            [&] {
                for (int i = 0; i < meters.meterCount(); ++i) {
                    if (meters.meterAt(i).list == QList<QVariantMap>{meter})
                        return true;
                }
                return false;
            },
            kWaitMs);
    }
    void send(const QByteArray &datagram)
    {
        QUdpSocket device;
        ASSERT_TRUE(device.bind(kLoopback, 0));
        ASSERT_EQ(device.writeDatagram(datagram, kLoopback, port), datagram.size());
    }
};

} // namespace

// Each frame of the datagram once cost 4.6 MB; the whole datagram 4.6 GB and
// half a minute of the meter thread.
TEST_F(MeterPortBoundsTest, DatagramOfBlocksAnnouncing65535ParametersCostsNoMemory)
{
    // The first meter warms up the path, so only the datagram is measured.
    send(meterFrame(1, 1, 0xB0D5, 10, 11));
    ASSERT_TRUE(waitForMeter(meterMap(1, 0xB0D5, 10, 11)));

    const ResidentGrowth growth;
    ASSERT_TRUE(growth.valid());
    // A meter at the end of the same datagram shows that every frame before
    // it was taken apart.
    send(announcingFrames(0x8000, 3, 0) + meterFrame(2, 2, 0xB0D5, 20, 21));
    send(meterFrame(3, 3, 0xB0D5, 30, 31));
    ASSERT_TRUE(waitForMeter(meterMap(2, 0xB0D5, 20, 21)));
    ASSERT_TRUE(waitForMeter(meterMap(3, 0xB0D5, 30, 31)));
    EXPECT_LT(growth.kb(), kAllowedGrowthKb);
}

namespace {

// The session's own tick never fires: no watch expires during a test.
Timing manualTicks()
{
    Timing timing;
    timing.sessionTickMs = 24 * 60 * 60 * 1000;
    return timing;
}

struct LinkBoundsTest : ::testing::Test
{
    Timing timing = manualTicks();
    RawDevice device;
    TcpClient client{timing};
    RecordingRx received;
    deviceInterface session{&client, &received, timing};

    void SetUp() override
    {
        const QHostAddress local(QHostAddress::LocalHost);
        ASSERT_TRUE(session.open(local, QString(), local, QString(), device.port()));
        ASSERT_TRUE(device.accept());
    }
    // A reply to (0,3) as the device answers a mode change.
    static QByteArray modeReply(quint16 seq)
    {
        devsim::Message message;
        message.seq = seq;
        message.addressCode = 0x8001;
        message.command = 3;
        message.blocks = {{devsim::Param::u32(0), devsim::Param::u8(1), devsim::Param::u8(1)}};
        return framed(message);
    }
};

} // namespace

// The same frames as replies: each was taken apart into 65535 parameters and
// then copied once more for the receiver.
TEST_F(LinkBoundsTest, RepliesAnnouncing65535ParametersCostNoMemoryAndTheLinkGoesOn)
{
    const ResidentGrowth growth;
    ASSERT_TRUE(growth.valid());
    device.write(announcingFrames(0x8001, 0x00, 3));
    ASSERT_TRUE(received.waitFor(kFrames));
    EXPECT_LT(growth.kb(), kAllowedGrowthKb);

    // The receiver still sees the count as announced, every parameter empty.
    const ParameterDatas &first = received.messages.front()->parameters;
    ASSERT_EQ(first.size(), 0xFFFF);
    EXPECT_EQ(first.at(0)->type(), protocol::TypeNone);
    EXPECT_EQ(first.at(0xFFFE)->type(), protocol::TypeNone);
    EXPECT_EQ(first.at(0xFFFE)->toU32(), 0u);

    requestBlock block;
    block.u8(1);
    quint16 seq = 0;
    ASSERT_TRUE(session.sendMode(deviceInterface::AddressWrite, block.parameters(), true, &seq));
    ASSERT_TRUE(device.waitForPackets(1));
    device.write(modeReply(seq));
    ASSERT_TRUE(received.waitFor(kFrames + 1));
    EXPECT_EQ(received.messages.back()->seq, seq);
    ASSERT_EQ(received.messages.back()->parameters.size(), 3);
    EXPECT_EQ(received.messages.back()->parameters.at(0)->toU32(), 0u);
    EXPECT_EQ(session.watchCount(), 0);
}
