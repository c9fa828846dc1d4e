#pragma once

#include "process/startArguments.h"

#include <QObject>
#include <QProcess>
#include <QStringList>

namespace editorsim {

// The device process as the editor runs it: started with its five arguments
// and an environment of the caller's choosing; its standard error (where its
// debug output goes) is kept line by line, and its end is noted with the time.
class DeviceProcess : public QObject
{
    Q_OBJECT

public:
    // Lines kept; older ones are dropped, so a chatty process cannot fill memory.
    static constexpr int kMaxLines = 100000;

    explicit DeviceProcess(QObject *parent = nullptr);
    ~DeviceProcess() override;

    bool start(const QString &program, const StartArguments &arguments,
        const QProcessEnvironment &environment, QString *error);
    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }
    bool hasEnded() const { return m_ended; }
    qint64 processId() const { return m_pid; }
    // Valid once ended: a crash gives no exit code worth reading.
    bool crashed() const { return m_process.exitStatus() == QProcess::CrashExit; }
    int exitCode() const { return m_process.exitCode(); }
    qint64 endedAtMs() const { return m_endedAtMs; }
    const QStringList &errorLines() const { return m_lines; }
    void kill();

signals:
    void errorLine(const QString &line);
    void ended();

private:
    void onStandardError();
    void onFinished();

    QProcess m_process;
    QByteArray m_partial;
    QStringList m_lines;
    qint64 m_pid = 0;
    bool m_ended = false;
    qint64 m_endedAtMs = 0;
};

} // namespace editorsim
