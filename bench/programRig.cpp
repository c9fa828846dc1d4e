/*
 * Starts the program that sits beside this executable, through the editor simulator, with the
 * temporary runtime folder as XDG_RUNTIME_DIR and all logging turned off, then talks to it through
 * the simulator's list of received messages. nativeRequest and openPage need startProgram to have
 * succeeded first. Each request notes the message count before it sends and looks for its reply
 * only after that point, because the process also sends notifications of its own. On failure, the
 * reason is stored in failure and the method returns false.
 */
#include "programRig.h"

#include <QCoreApplication>

bool programRig::startProgram(const QString &processId, quint16 hostPort)
{
    if (!m_runtime.isValid() || !m_work.isValid())
        return fail("no folders");
    editorsim::EditorSimulator::Options options;
    options.program = QCoreApplication::applicationDirPath() + QStringLiteral("/QAD2470");
    options.arguments = {processId, QStringLiteral("QAD2470"), QStringLiteral(QAD_EDITOR_DIR),
        m_work.filePath(QStringLiteral("work")), hostPort};
    options.environment = QProcessEnvironment::systemEnvironment();
    options.environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
    options.environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*=false"));
    QString error;
    if (!editor.start(options, &error) || !editor.waitForHello(waitMs))
        return fail("the process did not start: " + error);
    return true;
}

editorsim::TextMap programRig::nativeRequest(const editorsim::TextMap &value)
{
    // Messages received before the send; the reply is searched for only after them, so an earlier
    // "set_native_reply" is never taken for this one.
    const int before = int(editor.link().messages().size());
    editor.send({{{"command", "set_native"}, {"id", "EDITOR"},
        {"value", editorsim::writeKeyValueText(value)}}});
    int reply = -1;
    // Waits for one more message at a time. With before=3 it waits for 4 messages; if the fourth
    // is a notification, it waits for 5, until a reply shows up or a wait times out and returns an
    // empty map.
    for (int count = before + 1; reply < 0; ++count) {
        if (!editor.waitForMessages(count, waitMs))
            return {};
        reply = replyFrom(before, QStringLiteral("set_native_reply"));
    }
    return editorsim::readKeyValueText(editor.link().messages().at(reply).value("value"));
}

bool programRig::openPage(const QByteArray &path)
{
    bool number = false;
    const quint16 port
        = nativeRequest({{"command", "get_view_port"}}).value("port").toUShort(&number);
    if (!number)
        return fail("no page server port");
    if (!page.connectTo(port, waitMs) || !page.open(pageclient::pageOpening::random(path), waitMs))
        return fail("no page at " + QString::fromLatin1(path));
    return true;
}

int programRig::replyFrom(int from, const QString &command) const
{
    const QList<editorsim::HostMessage> &messages = editor.link().messages();
    for (int i = from; i < messages.size(); ++i) {
        if (messages.at(i).value("command") == command)
            return i;
    }
    return -1;
}

void programRig::stop()
{
    page.close();
    editor.send({{{"command", "close"}}});
    editor.waitForEnd(waitMs);
}

bool programRig::fail(const QString &why)
{
    failure = why;
    return false;
}
