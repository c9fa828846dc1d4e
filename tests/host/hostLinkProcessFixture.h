#pragma once

// The fixture of the process tests: the device process started with its five
// arguments and a private runtime folder, met by the editor simulator.

#include "codec/controlCommands.h"
#include "codec/frame.h"
#include "codec/keyValueText.h"
#include "editorSimulator.h"
#include "testWaits.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iostream>
#include <string>

inline const int kStartWithin = scaledMs(20000);
inline const int kAnswerWithin = scaledMs(10000);
// The client tries to connect for 5 s before it gives up.
inline const int kEndWithin = scaledMs(20000);

inline const QString kErrorLine
    = QStringLiteral("!!![ERROR] >> reserved error integrator command : ");

inline QString programFolder()
{
    return QCoreApplication::applicationDirPath();
}

inline editorsim::HostMessage command(const QString &name)
{
    return {{QStringLiteral("command"), name}};
}

// A "set_native" message of the editor carrying the sub-command's value map.
inline editorsim::HostMessage native(const editorsim::TextMap &value)
{
    return {{QStringLiteral("command"), QStringLiteral("set_native")},
        {QStringLiteral("id"), QStringLiteral("EDITOR")},
        {QStringLiteral("value"), editorsim::writeKeyValueText(value)}};
}

class HostLinkProcess : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(runtime.isValid());
        ASSERT_TRUE(work.isValid());
    }

    // A failed test shows the process's standard error whole, once the
    // process has ended: a sanitizer's report or an abort explains itself there.
    void TearDown() override
    {
        if (editor.process().isRunning()) {
            editor.link().closeLink();
            if (!editor.waitForEnd(kEndWithin))
                editor.process().kill();
        }
        if (HasFailure())
            std::cerr << "Standard error of the device process:\n" << stderrText() << std::endl;
    }

    editorsim::EditorSimulator::Options options(
        quint16 port, const QString &id = QStringLiteral("QAD-T1"))
    {
        editorsim::EditorSimulator::Options options;
        options.program = programFolder() + QStringLiteral("/QAD2470");
        options.arguments = {id, QStringLiteral("QAD2470"), QStringLiteral(QAD_EDITOR_DIR),
            work.filePath(QStringLiteral("work")), port};
        options.environment = QProcessEnvironment::systemEnvironment();
        options.environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        // The debug lines bare, and none of them turned off by the caller's rules.
        options.environment.insert(
            QStringLiteral("QT_MESSAGE_PATTERN"), QStringLiteral("%{message}"));
        options.environment.remove(QStringLiteral("QT_LOGGING_RULES"));
        return options;
    }

    void start(const editorsim::EditorSimulator::Options &options)
    {
        QString error;
        ASSERT_TRUE(editor.start(options, &error)) << error.toStdString();
        ASSERT_TRUE(editor.waitForHello(kStartWithin)) << stderrText();
    }

    void start(quint16 port) { start(options(port)); }

    // Ends the process through "close" and waits for it, so that every line
    // of its standard error has been read.
    void closeAndWait()
    {
        ASSERT_TRUE(editor.send({command(QStringLiteral("close"))}));
        ASSERT_TRUE(editor.waitForEnd(kEndWithin)) << stderrText();
        EXPECT_FALSE(editor.process().crashed());
        EXPECT_EQ(editor.process().exitCode(), 0);
    }

    // Sends `message` with "get_project_modified" behind it, then ends the
    // process: the editor hears only the second's answer, so the first got
    // none. Callers wrap it in ASSERT_NO_FATAL_FAILURE.
    void sendUnansweredThenClose(const editorsim::HostMessage &message)
    {
        ASSERT_TRUE(editor.send({message, command(QStringLiteral("get_project_modified"))}));
        ASSERT_TRUE(editor.waitForMessages(1, kAnswerWithin)) << stderrText();
        closeAndWait();
        EXPECT_EQ(editor.link().messages(),
            (QList<editorsim::HostMessage>{
                {{"command", "get_project_modified_reply"}, {"id", "QAD-T1"}, {"result", "ng"}}}));
    }

    QStringList errorLinesStartingWith(const QString &start) const
    {
        QStringList found;
        for (const QString &line : editor.process().errorLines()) {
            if (line.startsWith(start))
                found << line;
        }
        return found;
    }

    std::string stderrText() const
    {
        return editor.process().errorLines().join(QLatin1Char('\n')).toStdString();
    }

    // The value maps of the native replies so far, "result" beside them.
    QList<editorsim::TextMap> nativeReplies() const
    {
        QList<editorsim::TextMap> replies;
        for (const editorsim::HostMessage &message : editor.link().messages()) {
            if (message.value(QStringLiteral("command")) != QLatin1String("set_native_reply"))
                continue;
            editorsim::TextMap value
                = editorsim::readKeyValueText(message.value(QStringLiteral("value")));
            value.insert(QStringLiteral("<id>"), message.value(QStringLiteral("id")));
            value.insert(QStringLiteral("<result>"), message.value(QStringLiteral("result")));
            replies << value;
        }
        return replies;
    }

    bool waitForNativeReplies(int count)
    {
        return editor.waitFor([&] { return nativeReplies().size() >= count; }, kAnswerWithin);
    }

    // Sends the requests with "get_view_port" behind them and waits for its
    // reply: whatever the requests were answered has come by then.
    QList<editorsim::TextMap> repliesTo(const QList<editorsim::TextMap> &values)
    {
        const int before = int(nativeReplies().size());
        QList<editorsim::HostMessage> messages;
        for (const editorsim::TextMap &value : values)
            messages << native(value);
        messages << native({{"command", "get_view_port"}});
        EXPECT_TRUE(editor.send(messages));
        EXPECT_TRUE(editor.waitFor(
            [&] {
                const QList<editorsim::TextMap> replies = nativeReplies();
                return replies.size() > before
                    && replies.last().value("command") == QLatin1String("get_view_port_reply");
            },
            kAnswerWithin))
            << stderrText();
        QList<editorsim::TextMap> replies = nativeReplies().mid(before);
        if (!replies.isEmpty())
            replies.removeLast();
        return replies;
    }

    // Sends one request and waits for its reply, the only one it gets: an
    // operation's running reports are not answered.
    editorsim::TextMap replyTo(const editorsim::TextMap &value)
    {
        const int before = int(nativeReplies().size());
        EXPECT_TRUE(editor.send({native(value)}));
        EXPECT_TRUE(waitForNativeReplies(before + 1)) << stderrText();
        EXPECT_EQ(nativeReplies().size(), before + 1);
        return nativeReplies().value(before);
    }

    // Sends the editor's command and answers its reply's result ("" when
    // none came); the editor may hear of the command's changes on the way.
    QString resultOf(const QString &name)
    {
        const int before = int(editor.link().messages().size());
        const QString reply = name + QStringLiteral("_reply");
        const auto replied = [&] {
            const QList<editorsim::HostMessage> messages = editor.link().messages().mid(before);
            for (const editorsim::HostMessage &message : messages) {
                if (message.value(QStringLiteral("command")) == reply)
                    return message.value(QStringLiteral("result"));
            }
            return QString();
        };
        EXPECT_TRUE(editor.send({command(name)}));
        EXPECT_TRUE(editor.waitFor([&] { return !replied().isEmpty(); }, kAnswerWithin))
            << stderrText();
        return replied();
    }

    // The project file of the process of that id in the working folder.
    QString projectFile(const QString &id = QStringLiteral("QAD-T1")) const
    {
        return work.filePath(QStringLiteral("work/%1/marshaller.xml").arg(id));
    }

    QList<editorsim::ReceivedFrame> documentFrames() const
    {
        QList<editorsim::ReceivedFrame> found;
        for (const editorsim::ReceivedFrame &frame : editor.link().frames()) {
            if (frame.channel == quint8(editorsim::Channel::Documents))
                found << frame;
        }
        return found;
    }

    QTemporaryDir runtime;
    QTemporaryDir work;
    editorsim::EditorSimulator editor;
};
