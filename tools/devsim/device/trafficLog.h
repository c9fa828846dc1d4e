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
    // What the entry occupies in memory, near enough to bound the log by.
    qint64 approximateBytes() const;
    static QString kindName(Kind kind);
    QJsonObject toJson() const;
};

// The entries are kept in memory up to a number and a size, whichever is
// reached first; past either, the oldest go. The newest entry is always kept,
// even when it alone is larger than the size. A file, when set, gets every
// entry.
class TrafficLog : public QObject
{
    Q_OBJECT

public:
    static constexpr int kDefaultMaxEntries = 100000;
    static constexpr qint64 kDefaultMaxBytes = 16 * 1024 * 1024;

    explicit TrafficLog(QObject *parent = nullptr);

    // A lower limit takes effect at once.
    void setMaxEntries(int count);
    void setMaxBytes(qint64 bytes);
    qint64 bytes() const { return m_bytes; } // of the kept entries

    void add(LogEntry entry);
    void addMessage(LogEntry::Kind kind, const Message &message, const QString &note = {});
    void addNote(LogEntry::Kind kind, const QString &note, int category = -1, int command = -1);

    const QList<LogEntry> &entries() const { return m_entries; }
    QList<LogEntry> entriesOf(LogEntry::Kind kind) const;
    void clear()
    {
        m_entries.clear();
        m_bytes = 0;
    }

    // Writes every entry from now on as one JSON line to the file.
    bool writeTo(const QString &path);

signals:
    void added(const devsim::LogEntry &entry);

private:
    void dropOldest();

    QElapsedTimer m_clock;
    QList<LogEntry> m_entries;
    qint64 m_bytes = 0;
    int m_maxEntries = kDefaultMaxEntries;
    qint64 m_maxBytes = kDefaultMaxBytes;
    QFile m_file;
};

} // namespace devsim
