/*
 * Helpers shared by the session tests. RawDevice is a loopback TCP server: it deframes and
 * reassembles whatever the PC sends with the codec's own builders, and writes framed messages only
 * when the test tells it to. RecordingRx and RecordingNotify keep deliveries and reports;
 * RecordingNotify takes a mutex on every access, so a worker thread can write while the test
 * thread polls. Every wait runs the event loop through QTest::qWaitFor, up to the scaled timeout.
 * DebugCapture swaps Qt's message handler while it lives and keeps the lines that contain its
 * marker.
 */
#include "sessionTestSupport.h"

#include "deviceCatalogue.h"
#include "exchanges/requestBlock.h"
#include "protocol/txCommandData.h"
#include "protocol/txPacketData.h"
#include "testWaits.h"

#include <QNetworkProxy>
#include <QTest>

namespace {

// One timeout for every wait in this file, scaled through scaledMs.
const int kWaitMs = scaledMs(10000);

} // namespace

QByteArray blockBytes(const requestBlock &block)
{
    ProByteArray bytes;
    // toBlock writes the parameters into a ProByteArray, which is then turned into plain bytes.
    block.parameters().toBlock(bytes);
    return bytes.toByteArray();
}

deviceMessage messageOf(requestType type)
{
    const deviceCatalogue::outgoing *row = deviceCatalogue::findType(type);
    // A request type missing from the catalogue fails the test, yet a default message is still
    // returned so the caller can go on.
    EXPECT_NE(row, nullptr);
    return row ? row->message : deviceMessage{};
}

RawDevice::RawDevice()
{
    // A device is never behind a proxy; nor does this one ask for the system's.
    m_server.setProxy(QNetworkProxy::NoProxy);
    // Listening on port 0 picks a free port, which port() then reads.
    m_server.listen(QHostAddress::LocalHost);
}

bool RawDevice::accept()
{
    // The PC may already have connected while events ran, so a pending connection is taken without
    // waiting.
    if (!m_server.hasPendingConnections() && !m_server.waitForNewConnection(kWaitMs))
        return false;
    // Resetting the pointer deletes the previous peer before the new one takes its place.
    m_peer.reset(m_server.nextPendingConnection());
    // Clearing the deframer keeps partial bytes from an earlier link out of the new one.
    m_deframer.clearAll();
    QObject::connect(m_peer.get(), &QTcpSocket::readyRead, [this] { read(); });
    return true;
}

void RawDevice::drop()
{
    if (m_peer) {
        // Disconnecting every signal first means abort cannot call read() on the dropped socket.
        m_peer->disconnect();
        m_peer->abort();
    }
}

void RawDevice::read()
{
    const QByteArray bytes = m_peer->readAll();
    PacketList packets;
    // The deframer also counts the acknowledgements it sees into m_acks.
    m_deframer.deframe(QStringLiteral("pc"), bytes, packets, &m_acks);
    // Complete messages are rebuilt into m_messages; the raw packets are kept as well, below.
    m_reassembler.build(packets, m_messages, nullptr);
    for (auto &packet : packets)
        m_packets.push_back(std::move(packet));
}

bool RawDevice::waitForPackets(int n)
{
    // qWaitFor processes events while it waits, so readyRead can run read() and raise the count.
    return QTest::qWaitFor([&] { return packetCount() >= n; }, kWaitMs);
}

bool RawDevice::waitForAcks(int n)
{
    return QTest::qWaitFor([&] { return m_acks >= n; }, kWaitMs);
}

void RawDevice::ack()
{
    write(QByteArrayLiteral("\xC0\xC0"));
}

void RawDevice::write(const QByteArray &bytes)
{
    m_peer->write(bytes);
    // Flushing sends the bytes now, without waiting for the event loop.
    m_peer->flush();
}

QList<QByteArray> RawDevice::frames(
    quint16 seq, quint16 addressCode, quint16 category, quint16 command, const QByteArray &block)
{
    TxCommandData message;
    message.build(seq, 1, addressCode, category, command, 1, ProByteArray::fromByteArray(block));
    TxPacketList packets;
    // The message is split into packets, both addressed with the broadcast address, and each
    // packet is framed below.
    buildPackets(
        message.message(), seq, protocol::kBroadcastAddress, protocol::kBroadcastAddress, packets);
    QList<QByteArray> frames;
    for (const auto &packet : packets)
        frames.append(packet->frame().toByteArray());
    return frames;
}

void RawDevice::send(
    quint16 seq, quint16 addressCode, quint16 category, quint16 command, const QByteArray &block)
{
    // The frames of a whole message go out joined in one write.
    write(frames(seq, addressCode, category, command, block).join());
}

bool RecordingRx::waitFor(size_t n)
{
    return QTest::qWaitFor([&] { return messages.size() >= n; }, kWaitMs);
}

void RecordingNotify::notify(const QString &name, const QList<QVariantMap> &list)
{
    // The worker thread calls this while the test thread reads the list, hence the lock.
    QMutexLocker lock(&m_mutex);
    m_reports.append({name, list});
}

bool RecordingNotify::waitFor(int n)
{
    return QTest::qWaitFor([&] { return count() >= n; }, kWaitMs);
}

int RecordingNotify::count() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_reports.size());
}

RecordingNotify::Report RecordingNotify::at(int i) const
{
    QMutexLocker lock(&m_mutex);
    // value() returns an empty Report when i is out of range.
    return m_reports.value(i);
}

void RecordingNotify::notifyMeter(const QString &name, const QList<QVariantMap> &list)
{
    QMutexLocker lock(&m_mutex);
    m_meters.append({name, list});
}

bool RecordingNotify::waitForMeters(int n)
{
    return QTest::qWaitFor([&] { return meterCount() >= n; }, kWaitMs);
}

int RecordingNotify::meterCount() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_meters.size());
}

RecordingNotify::Report RecordingNotify::meterAt(int i) const
{
    QMutexLocker lock(&m_mutex);
    return m_meters.value(i);
}

namespace {

// These are file-level variables because the handler is a plain function pointer with no instance
// to hold them.
QMutex captureMutex;
QString captureMarker;
QStringList captured;

} // namespace

DebugCapture::DebugCapture(const QString &marker)
{
    {
        QMutexLocker lock(&captureMutex);
        captureMarker = marker;
        captured.clear();
    }
    // The previous handler is kept so the destructor can put it back.
    m_previous = qInstallMessageHandler(&DebugCapture::handler);
}

DebugCapture::~DebugCapture()
{
    qInstallMessageHandler(m_previous);
}

QStringList DebugCapture::lines() const
{
    QMutexLocker lock(&captureMutex);
    return captured;
}

void DebugCapture::handler(QtMsgType, const QMessageLogContext &, const QString &text)
{
    QMutexLocker lock(&captureMutex);
    // Only lines containing the marker are kept; everything else is dropped here, not passed on.
    if (text.contains(captureMarker))
        captured.append(text);
}
