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
#include <QNetworkProxy>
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
#if defined(__SANITIZE_THREAD__)
// The race checker keeps shadow memory and access histories several times the
// program's own: the growth says nothing there, only the link's answers do.
constexpr bool kGrowthIsMeaningful = false;
#else
constexpr bool kGrowthIsMeaningful = true;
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
        analyzer = std::make_unique<udpAnalyzer>(&meters, Timing());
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
        device.setProxy(QNetworkProxy::NoProxy);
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
    if (kGrowthIsMeaningful) {
        EXPECT_LT(growth.kb(), kAllowedGrowthKb);
    }
}

namespace {

// One message of `blocks` blocks of 65535 parameters of one byte each: about
// 64 KiB per block on the wire, several MB per block were every parameter
// made an object.
QByteArray oneByteParametersMessage(quint16 seq, int blocks)
{
    devsim::Message message;
    message.seq = seq;
    message.addressCode = 0x8001;
    message.command = 3;
    for (int i = 0; i < blocks; ++i)
        message.blocks.append(devsim::ParamList());
    QByteArray bytes = message.encode().left(devsim::kHeaderSize);
    QByteArray block;
    devsim::appendU16(block, 0xFFFF);
    block += QByteArray(0xFFFF, '\0');
    block += char(devsim::byteSum(block));
    for (int i = 0; i < blocks; ++i)
        bytes += block;
    bytes += char(devsim::byteSum(bytes));
    return devsim::framePackets(bytes, seq).join();
}

// The session against a hand-driven device, made afresh for each case.
struct Link
{
    Timing timing = manualTicks();
    RawDevice device;
    TcpClient client{timing};
    RecordingRx received;
    deviceInterface session{&client, &received, timing};

    bool open()
    {
        const QHostAddress local(QHostAddress::LocalHost);
        return session.open(local, QString(), local, QString(), device.port()) && device.accept();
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

// Replies that would have cost memory by the GB: 1000 frames each taken apart
// into 65535 parameters and copied once more for the receiver, or one message
// of 2 million parameters of one byte each, made one object apiece before it
// could be judged. Neither may, and a request after them is still answered.
TEST(LinkBoundsTest, RepliesThatWouldCostMemoryAreBoundedAndTheLinkGoesOn)
{
    constexpr int kBlocks = 32; // 2 MiB of bytes, 32 times the cap in parameters
    struct Case
    {
        const char *name;
        QByteArray bytes;
        size_t delivered;
        // Beyond kAllowedGrowthKb: the bytes themselves pass through the
        // socket, the de-framer and reassembly a few times over.
        qint64 extraKb;
    };
    const Case cases[] = {
        {"frames announcing 65535 parameters each", announcingFrames(0x8001, 0x00, 3),
            size_t(kFrames), 0},
        {"one message of one-byte parameters, far over the cap",
            oneByteParametersMessage(100, kBlocks), 0, 8 * kBlocks * 64},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Link link;
        ASSERT_TRUE(link.open());

        const ResidentGrowth growth;
        ASSERT_TRUE(growth.valid());
        link.device.write(c.bytes);
        ASSERT_TRUE(link.received.waitFor(c.delivered));

        requestBlock block;
        block.u8(1);
        quint16 seq = 0;
        ASSERT_TRUE(link.session.send(messageOf(requestType::setMode),
            deviceInterface::AddressWrite, block.parameters(), true, &seq));
        ASSERT_TRUE(link.device.waitForPackets(1));
        link.device.write(Link::modeReply(seq));
        // The reply follows the bytes on the stream: once it is in, every
        // message before it was built or dropped.
        ASSERT_TRUE(link.received.waitFor(c.delivered + 1));
        if (kGrowthIsMeaningful) {
            EXPECT_LT(growth.kb(), kAllowedGrowthKb + c.extraKb);
        }

        ASSERT_EQ(link.received.messages.size(), c.delivered + 1);
        // The receiver still sees the count as announced, every parameter empty.
        for (size_t i = 0; i < c.delivered; ++i) {
            const ParameterDatas &params = link.received.messages[i]->parameters;
            ASSERT_EQ(params.size(), 0xFFFF);
            EXPECT_EQ(params.at(0)->type(), protocol::TypeNone);
            EXPECT_EQ(params.at(0xFFFE)->type(), protocol::TypeNone);
            EXPECT_EQ(params.at(0xFFFE)->toU32(), 0u);
        }
        EXPECT_EQ(link.received.messages.back()->seq, seq);
        ASSERT_EQ(link.received.messages.back()->parameters.size(), 3);
        EXPECT_EQ(link.received.messages.back()->parameters.at(0)->toU32(), 0u);
        EXPECT_EQ(link.session.watchCount(), 0);
    }
}
