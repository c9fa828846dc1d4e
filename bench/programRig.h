#pragma once

#include "codec/keyValueText.h"
#include "editorSimulator.h"
#include "pageConnection.h"

#include <QString>
#include <QTemporaryDir>

// The real program started by the editor simulator, as the editor starts it,
// with its own runtime and working folders; one page may be opened on its
// page server. What the benchmarks that drive the whole process share.
class programRig
{
    // First, so that they go last: the program may still write there while
    // the simulator ends it.
    QTemporaryDir m_runtime;
    QTemporaryDir m_work;

public:
    static constexpr int waitMs = 20000;

    QString failure;
    editorsim::EditorSimulator editor;
    pageclient::pageConnection page;

    // Starts the program for `processId` with its host link on `hostPort`.
    bool startProgram(const QString &processId, quint16 hostPort);
    // A "set_native" request and its reply's value; empty when none came.
    editorsim::TextMap nativeRequest(const editorsim::TextMap &value);
    // Asks for the page server's port and opens a page at `path` on it.
    bool openPage(const QByteArray &path);
    // The first message from `from` on whose command is `command`, or -1:
    // the process also sends notifications of its own meanwhile.
    int replyFrom(int from, const QString &command) const;
    void stop();

protected:
    bool fail(const QString &why);
};
