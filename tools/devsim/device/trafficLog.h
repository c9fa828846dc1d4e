#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QObject>
#include <QStringList>

namespace devsim {

struct Message;

// One observed event: a message received or sent, an acknowledgement, a meter
// datagram, a fault applied, or a protocol error found in the peer's bytes.
struct LogEntry
{
    enum Kind { MessageIn, MessageOut, AckIn, AckOut, Datagram, Fault, Error, Event };

    qint64 timeMs = 0; // since the simulator started
    Kind kind = Event;
    int seq = -1;
    int addressCode = -1;
    int category = -1;
    int command = -1;
    QList<QStringList> blocks; // each parameter described ("u16:5")
    QString note;

    bool is(quint16 cat, quint16 cmd) const { return category == cat && command == cmd; }
    static QString kindName(Kind kind);
    QJsonObject toJson() const;
};

class TrafficLog : public QObject
{
    Q_OBJECT

public:
    explicit TrafficLog(QObject *parent = nullptr);

    void add(LogEntry entry);
    void addMessage(LogEntry::Kind kind, const Message &message, const QString &note = {});
    void addNote(LogEntry::Kind kind, const QString &note, int category = -1, int command = -1);

    const QList<LogEntry> &entries() const { return m_entries; }
    QList<LogEntry> entriesOf(LogEntry::Kind kind) const;
    void clear() { m_entries.clear(); }

    // Writes every entry from now on as one JSON line to the file.
    bool writeTo(const QString &path);

signals:
    void added(const devsim::LogEntry &entry);

private:
    static constexpr int kMaxEntries = 100000;

    QElapsedTimer m_clock;
    QList<LogEntry> m_entries;
    QFile m_file;
};

} // namespace devsim
