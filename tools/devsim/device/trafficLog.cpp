/*
 * Keeps an in-memory list of traffic log entries, bounded by a count and an approximate byte size,
 * and can also write each entry as one compact JSON line to a file. add stamps the entry with the
 * time since the log was created, adds its size, appends it, trims the oldest entries, writes the
 * file line and emits added. addMessage and addNote turn a message or a note into an entry, and
 * setMaxEntries and setMaxBytes trim at once.
 */
#include "device/trafficLog.h"

#include "codec/message.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace devsim {

QString LogEntry::kindName(Kind kind)
{
    // Event has no name of its own in the switch; it falls through to the final return, as any
    // unlisted value would.
    switch (kind) {
    case MessageIn:
        return QStringLiteral("rx");
    case MessageOut:
        return QStringLiteral("tx");
    case AckIn:
        return QStringLiteral("ack-rx");
    case AckOut:
        return QStringLiteral("ack-tx");
    case Datagram:
        return QStringLiteral("udp-tx");
    case Fault:
        return QStringLiteral("fault");
    case Error:
        return QStringLiteral("error");
    case Event:
        break;
    }
    return QStringLiteral("event");
}

QJsonObject LogEntry::toJson() const
{
    QJsonObject json{{QStringLiteral("t"), timeMs}, {QStringLiteral("kind"), kindName(kind)}};
    // Negative fields are left out of the JSON. The command is written only together with a
    // category.
    if (seq >= 0)
        json.insert(QStringLiteral("seq"), seq);
    if (addressCode >= 0)
        json.insert(QStringLiteral("address"), addressCode);
    if (category >= 0) {
        json.insert(QStringLiteral("category"), category);
        json.insert(QStringLiteral("command"), command);
    }
    if (!blocks.isEmpty()) {
        QJsonArray array;
        for (const QStringList &block : blocks)
            array.append(QJsonArray::fromStringList(block));
        json.insert(QStringLiteral("blocks"), array);
    }
    if (!note.isEmpty())
        json.insert(QStringLiteral("note"), note);
    return json;
}

// Each string is counted with its list slot and its heap block's header, as
// a large message is mostly many short parameter descriptions.
qint64 LogEntry::approximateBytes() const
{
    // The estimate is sizeof(LogEntry), two bytes per UTF-16 character of the note, one perString
    // slot per block, and per text perString plus two bytes per character. For example, a block of
    // two 5-character texts adds 3 × perString + 20.
    constexpr qint64 perString = qint64(sizeof(QString)) + 24;
    qint64 bytes = qint64(sizeof(LogEntry)) + note.size() * 2;
    for (const QStringList &block : blocks) {
        bytes += perString;
        for (const QString &text : block)
            bytes += perString + text.size() * 2;
    }
    return bytes;
}

TrafficLog::TrafficLog(QObject *parent)
    : QObject(parent)
{
    m_clock.start();
}

void TrafficLog::add(LogEntry entry)
{
    entry.timeMs = m_clock.elapsed();
    // The size is added before trimming, so the new entry counts toward the byte bound it may push
    // over.
    m_bytes += entry.approximateBytes();
    m_entries.append(entry);
    dropOldest();
    // The file line is written after trimming, so the file keeps every entry even after it is
    // dropped from memory. Flushing each line keeps the file complete up to the last entry.
    if (m_file.isOpen()) {
        m_file.write(QJsonDocument(entry.toJson()).toJson(QJsonDocument::Compact) + '\n');
        m_file.flush();
    }
    emit added(entry);
}

void TrafficLog::addMessage(LogEntry::Kind kind, const Message &message, const QString &note)
{
    LogEntry entry;
    entry.kind = kind;
    entry.seq = message.seq;
    entry.addressCode = message.addressCode;
    entry.category = message.category;
    entry.command = message.command;
    for (const ParamList &block : message.blocks) {
        QStringList described;
        for (const Param &param : block)
            described << param.describe();
        entry.blocks.append(described);
    }
    entry.note = note;
    add(entry);
}

void TrafficLog::addNote(LogEntry::Kind kind, const QString &note, int category, int command)
{
    LogEntry entry;
    entry.kind = kind;
    entry.category = category;
    entry.command = command;
    entry.note = note;
    add(entry);
}

void TrafficLog::setMaxEntries(int count)
{
    m_maxEntries = count;
    dropOldest();
}

void TrafficLog::setMaxBytes(qint64 bytes)
{
    m_maxBytes = bytes;
    dropOldest();
}

void TrafficLog::dropOldest()
{
    // At least one entry always remains, even when it alone exceeds m_maxBytes or m_maxEntries is
    // 0. The size is recomputed from the stored entry, which matches what add counted.
    while (m_entries.size() > 1 && (m_entries.size() > m_maxEntries || m_bytes > m_maxBytes)) {
        m_bytes -= m_entries.first().approximateBytes();
        m_entries.removeFirst();
    }
}

QList<LogEntry> TrafficLog::entriesOf(LogEntry::Kind kind) const
{
    QList<LogEntry> found;
    for (const LogEntry &entry : m_entries)
        if (entry.kind == kind)
            found.append(entry);
    return found;
}

bool TrafficLog::writeTo(const QString &path)
{
    // Any earlier file is closed first. If the new file fails to open, isOpen stays false and add
    // writes no lines.
    m_file.close();
    m_file.setFileName(path);
    return m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text);
}

} // namespace devsim
