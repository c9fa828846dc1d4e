#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Collects the debug output while it lives, so a test can check the exact
// lines a failure writes. One at a time; lines from any thread are kept.
class messageLog
{
public:
    messageLog()
    {
        clear();
        m_previous = qInstallMessageHandler(&messageLog::handler);
    }
    ~messageLog() { qInstallMessageHandler(m_previous); }

    messageLog(const messageLog &) = delete;
    messageLog &operator=(const messageLog &) = delete;

    QStringList lines() const
    {
        QMutexLocker locker(&mutex());
        return storage();
    }
    bool contains(const QString &line) const { return lines().contains(line); }
    void clear()
    {
        QMutexLocker locker(&mutex());
        storage().clear();
    }

private:
    static QMutex &mutex()
    {
        static QMutex m;
        return m;
    }
    static QStringList &storage()
    {
        static QStringList s;
        return s;
    }
    static void handler(QtMsgType, const QMessageLogContext &, const QString &message)
    {
        QMutexLocker locker(&mutex());
        storage().append(message);
    }

    QtMessageHandler m_previous = nullptr;
};
