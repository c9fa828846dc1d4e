#pragma once

#include "link/hostLinkServer.h"
#include "process/deviceProcess.h"

#include <functional>
#include <QObject>

namespace editorsim {

// The editor with one device process: listens where the process will look
// (under the runtime dir of the environment given to the process), starts the
// process and talks to it. The wait operations run the event loop until their
// condition holds, the process has ended or the time is up.
class EditorSimulator : public QObject
{
    Q_OBJECT

public:
    struct Options
    {
        QString program;
        StartArguments arguments;
        // The process's whole environment; its XDG_RUNTIME_DIR (or its
        // absence) also decides where the editor's end listens.
        QProcessEnvironment environment;
        bool listen = true; // false: nobody waits for the process
    };

    explicit EditorSimulator(QObject *parent = nullptr);

    bool start(const Options &options, QString *error);

    HostLinkServer &link() { return m_link; }
    const HostLinkServer &link() const { return m_link; }
    DeviceProcess &process() { return m_process; }
    const DeviceProcess &process() const { return m_process; }

    // One document holding the messages, in order.
    bool send(const QList<HostMessage> &messages) { return m_link.sendDocument(messages); }

    bool waitFor(const std::function<bool()> &condition, int timeoutMs);
    bool waitForHello(int timeoutMs);
    // Until `count` messages in all have come in on channel 0.
    bool waitForMessages(int count, int timeoutMs);
    bool waitForEnd(int timeoutMs);

private:
    HostLinkServer m_link;
    DeviceProcess m_process;
};

} // namespace editorsim
