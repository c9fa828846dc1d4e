#pragma once

#include "codec/controlCommands.h"
#include "codec/frame.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QObject>
#include <QPointer>

namespace editorsim {

struct ReceivedFrame
{
    quint8 channel = 0;
    QByteArray payload;
    qint64 atMs = 0; // nowMs() on arrival
};

// One document of the meter channel, read as it came; `framesBefore` orders
// it among the other channels' frames.
struct MeterDocument
{
    qint64 atMs = 0;
    int framesBefore = 0;
    QList<HostMessage> messages;
};

// The editor's end of the host link: listens on the socket file, takes the
// first process that connects, reads every frame it sends (meter frames are
// drained as they come) and sends documents, raw bytes or damage back. A
// frame the reader refuses closes the link, as the process's end does.
class HostLinkServer : public QObject
{
    Q_OBJECT

public:
    explicit HostLinkServer(QObject *parent = nullptr);
    ~HostLinkServer() override;

    bool listen(const QString &runtimeDir, quint16 port, QString *error);
    QString path() const { return m_server.fullServerName(); }
    bool isConnected() const;
    bool wasConnected() const { return m_everConnected; }

    bool sendFrame(quint8 channel, const QByteArray &payload);
    bool sendDocument(const QList<HostMessage> &messages);
    bool sendRaw(const QByteArray &bytes);
    void closeLink();

    // Channel 0 and 2 frames in arrival order; meter frames are counted and
    // only the latest kMaxMeterDocuments of them kept, as documents.
    const QList<ReceivedFrame> &frames() const { return m_frames; }
    int meterFrames() const { return m_meterFrames; }
    static constexpr int kMaxMeterDocuments = 4096;
    const QList<MeterDocument> &meterDocuments() const { return m_meterDocuments; }
    // The messages of every channel-0 document, in order. A document that did
    // not parse adds nothing and is noted in problems().
    const QList<HostMessage> &messages() const { return m_messages; }
    // The text of the first control frame, empty until it came.
    QString hello() const { return m_hello; }
    const QStringList &problems() const { return m_problems; }

signals:
    void connected();
    void frameArrived(const editorsim::ReceivedFrame &frame);
    void linkClosed();

private:
    void onNewConnection();
    void onReadyRead();
    void onDisconnected();
    void take(const FrameReader::Frame &frame);

    QLocalServer m_server;
    QPointer<QLocalSocket> m_socket;
    FrameReader m_reader;
    bool m_everConnected = false;
    QList<ReceivedFrame> m_frames;
    int m_meterFrames = 0;
    QList<MeterDocument> m_meterDocuments;
    QList<HostMessage> m_messages;
    QString m_hello;
    QStringList m_problems;
};

} // namespace editorsim
