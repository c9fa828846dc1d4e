#pragma once

#include "interfaces.h"
#include "protocol/packetBuilder.h"
#include "protocol/prmBuilder.h"
#include "session/deviceInterface.h"
#include "session/rcvMessageContainer.h"
#include "session/tcpClient.h"
#include "timing.h"

#include <QMutex>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

class requestBlock;

// The wire bytes of one block (count, parameters, sum).
QByteArray blockBytes(const requestBlock &block);

// The device message of a request type, as the catalogue gives it.
deviceMessage messageOf(requestType type);

// A hand-driven device on 127.0.0.1, written with the codec's own builders:
// records every packet and message the PC sends and answers only when told.
// For the cases that need exact control over what the device writes and
// when; conversations go against the simulator.
class RawDevice
{
public:
    RawDevice();
    quint16 port() const { return m_server.serverPort(); }
    bool accept();
    void drop();

    // Waits until at least n packets (acknowledgements: n empty frames) came.
    bool waitForPackets(int n);
    bool waitForAcks(int n);
    int ackCount() const { return m_acks; }
    bool hasPendingConnection() const { return m_server.hasPendingConnections(); }
    int packetCount() const { return int(m_packets.size()); }
    const PacketData &packet(int i) const { return *m_packets.at(size_t(i)); }
    const CommandList &messages() const { return m_messages; }

    void ack();
    void write(const QByteArray &bytes);
    // The framed packets of a whole message; address 0x8001 marks a reply.
    static QList<QByteArray> frames(quint16 seq, quint16 addressCode, quint16 category,
        quint16 command, const QByteArray &block);
    void send(quint16 seq, quint16 addressCode, quint16 category, quint16 command,
        const QByteArray &block);

private:
    void read();

    QTcpServer m_server;
    std::unique_ptr<QTcpSocket> m_peer;
    PacketBuilder m_deframer;
    PrmBuilder m_reassembler;
    PacketList m_packets;
    CommandList m_messages;
    int m_acks = 0;
};

// Keeps what the session delivers, in order.
struct RecordingRx : IDeviceRx
{
    bool rx(rcvMessageContainer *message) override
    {
        messages.emplace_back(message);
        return true;
    }
    bool waitFor(size_t n);
    std::vector<std::unique_ptr<rcvMessageContainer>> messages;
};

// Keeps the reports of the worker thread's exchanges and, apart, the meter
// notifications of the UDP worker.
class RecordingNotify : public IModuleNotify
{
public:
    struct Report
    {
        QString name;
        QList<QVariantMap> list;
    };

    void notify(const QString &name, const QList<QVariantMap> &list) override;
    void notifyMeter(const QString &name, const QList<QVariantMap> &list) override;

    bool waitFor(int n);
    int count() const;
    Report at(int i) const;

    bool waitForMeters(int n);
    int meterCount() const;
    Report meterAt(int i) const;

private:
    mutable QMutex m_mutex;
    QList<Report> m_reports;
    QList<Report> m_meters;
};

// Collects debug lines that contain a marker, from any thread, while alive.
class DebugCapture
{
public:
    explicit DebugCapture(const QString &marker);
    ~DebugCapture();
    QStringList lines() const;

private:
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &text);
    QtMessageHandler m_previous;
};

// The session's own tick never fires: no watch expires during a test.
inline Timing manualTicks()
{
    Timing timing;
    timing.sessionTickMs = 24 * 60 * 60 * 1000;
    return timing;
}

// A session on its own TCP client to a hand-driven device on the loopback.
struct SessionFixture : ::testing::Test
{
    Timing timing = manualTicks();
    RawDevice device;
    TcpClient client{timing};
    RecordingRx received;
    deviceInterface session{&client, &received, timing};

    void open()
    {
        const QHostAddress local(QHostAddress::LocalHost);
        ASSERT_TRUE(session.open(local, QString(), local, QString(), device.port()));
        ASSERT_TRUE(device.accept());
    }
};

// The session open from the start, for exchanges fed crafted replies
// directly: what the exchange sends is in `received`, what it reports in
// `notify`.
class HandDrivenSessionTest : public SessionFixture
{
protected:
    void SetUp() override { open(); }

    RecordingNotify notify;
};
