/*
 * Runs the device program with stdin and stdout bound to the null device and collects its standard
 * error as lines. onStandardError appends bytes to m_partial and cuts out each complete line,
 * keeping at most kMaxLines. onFinished drains what is left and keeps an unterminated tail as a
 * last line. It then stamps the end time and sets m_ended before emitting ended, so hasEnded is
 * already true for listeners.
 */
#include "process/deviceProcess.h"

#include "link/clock.h"

namespace editorsim {

namespace {

// Cap on the unterminated tail: past 1 MiB without a newline, the buffered bytes are discarded.
constexpr int kMaxPartialLine = 1024 * 1024;

} // namespace

DeviceProcess::DeviceProcess(QObject *parent)
    : QObject(parent)
{
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.setStandardInputFile(QProcess::nullDevice());
    m_process.setStandardOutputFile(QProcess::nullDevice());
    connect(&m_process, &QProcess::readyReadStandardError, this, &DeviceProcess::onStandardError);
    connect(&m_process, &QProcess::finished, this, &DeviceProcess::onFinished);
}

DeviceProcess::~DeviceProcess()
{
    kill();
}

bool DeviceProcess::start(const QString &program, const StartArguments &arguments,
    const QProcessEnvironment &environment, QString *error)
{
    m_process.setProcessEnvironment(environment);
    m_process.start(program, arguments.toList());
    // Blocks up to ten seconds; on failure, m_pid stays 0.
    if (!m_process.waitForStarted(10000)) {
        *error = m_process.errorString();
        return false;
    }
    m_pid = m_process.processId();
    return true;
}

void DeviceProcess::kill()
{
    // Nothing to kill once the process is not running; this keeps the destructor cheap after a
    // normal end.
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    m_process.waitForFinished(5000);
}

void DeviceProcess::onStandardError()
{
    m_partial += m_process.readAllStandardError();
    qsizetype end;
    while ((end = m_partial.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(m_partial.left(end));
        m_partial.remove(0, end + 1);
        m_lines.append(line);
        if (m_lines.size() > kMaxLines)
            m_lines.removeFirst();
        emit errorLine(line);
    }
    // Only the leftover after the last newline can exceed the cap here.
    if (m_partial.size() > kMaxPartialLine)
        m_partial.clear();
}

void DeviceProcess::onFinished()
{
    // Reads any error output still pending, so the tail below really is the last unterminated
    // text.
    onStandardError();
    if (!m_partial.isEmpty()) {
        m_lines.append(QString::fromUtf8(m_partial));
        emit errorLine(m_lines.last());
        m_partial.clear();
    }
    m_endedAtMs = nowMs();
    m_ended = true;
    emit ended();
}

} // namespace editorsim
