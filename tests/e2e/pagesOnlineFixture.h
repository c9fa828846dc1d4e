#pragma once

// The real process met by its three peers: the editor simulator starts it and
// sets the network information, the page client opens the WebSocket under
// "online", and the device simulator plays the amplifier.

#include "../host/hostLinkProcessFixture.h"
#include "device/deviceSimulator.h"
#include "pageConnection.h"
#include "pageMarker.h"

#include "device/parameterStore.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>

inline const QString processId = QStringLiteral("QAD-P1");
inline const QString compoundError
    = QStringLiteral("Synchronizing to or from a device has failed.");
inline const QString currentPstPath = QStringLiteral(R"(CURRENT:\0000\CURRENT.PST)");

// A venue configuration with this process's device, Base64 as the page sends it.
inline QString venueStructure()
{
    return QString::fromLatin1(QStringLiteral(R"(<Configuration venueNo="1"><device deviceID="%1" )"
                                              R"(unitID="1" type="QAD2470" qlixNo="4" )"
                                              R"(label="Stage left"/></Configuration>)")
                                   .arg(processId)
                                   .toUtf8()
                                   .toBase64());
}

inline QJsonObject parsed(const QString &frame)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(frame.toUtf8(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << frame.toStdString();
    EXPECT_TRUE(document.isObject()) << frame.toStdString();
    return document.object();
}

class PagesOnline : public HostLinkProcess
{
protected:
    devsim::DeviceSimulator sim;
    pageclient::pageConnection page;

    void SetUp() override
    {
        HostLinkProcess::SetUp();
        ASSERT_TRUE(sim.listen());
        // An empty current preset: the synchronisation keeps the model as it is.
        ASSERT_TRUE(sim.state().files.write(currentPstPath, {}));
    }

    void TearDown() override
    {
        page.close();
        HostLinkProcess::TearDown();
    }

    // The process in English, whatever the machine's language.
    void startProcess(quint16 linkPort)
    {
        editorsim::EditorSimulator::Options started = options(linkPort, processId);
        started.environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        start(started);
    }

    void setNetworkInfo()
    {
        ASSERT_TRUE(editor.send({native({{"command", "set_network_info"}, {"pcip", "127.0.0.1"},
            {"pcmac", "00:11:22:33:44:55"}, {"ip", "127.0.0.1"}, {"mac", "66:77:88:99:AA:BB"},
            {"port", QString::number(sim.port())}, {"protocol_ver", "1"}})}));
        ASSERT_TRUE(waitForNativeReplies(int(nativeReplies().size()) + 1)) << stderrText();
        EXPECT_EQ(nativeReplies().last().value(QStringLiteral("<result>")), QStringLiteral("ok"));
    }

    // Sends one message and waits for the first message from then on with
    // the reply's command; that message, empty when none came.
    editorsim::HostMessage askEditor(const editorsim::HostMessage &message, const QString &reply)
    {
        const int from = int(editor.link().messages().size());
        EXPECT_TRUE(editor.send({message}));
        return editorReply(from, reply);
    }

    // Waits for the first message from the editor's message `from` on with
    // the reply's command; that message, empty when none came.
    editorsim::HostMessage editorReply(int from, const QString &reply)
    {
        editorsim::HostMessage found;
        EXPECT_TRUE(editor.waitFor(
            [&] {
                const QList<editorsim::HostMessage> &all = editor.link().messages();
                for (int i = from; i < all.size(); ++i) {
                    if (all.at(i).value(QStringLiteral("command")) == reply) {
                        found = all.at(i);
                        return true;
                    }
                }
                return false;
            },
            kAnswerWithin))
            << reply.toStdString() << "\n"
            << stderrText();
        return found;
    }

    // Asks the editor's way for the page server's port and opens the page
    // of the key there (the synchronisation page unless told).
    void openPage(const QByteArray &key = "online") { openPage(page, key); }
    void openPage(pageclient::pageConnection &into, const QByteArray &key)
    {
        const int before = int(nativeReplies().size());
        ASSERT_TRUE(editor.send({native({{"command", "get_view_port"}})}));
        ASSERT_TRUE(waitForNativeReplies(before + 1)) << stderrText();
        bool number = false;
        const quint16 port = nativeReplies().last().value(QStringLiteral("port")).toUShort(&number);
        ASSERT_TRUE(number && port != 0);
        ASSERT_TRUE(into.connectTo(port));
        ASSERT_TRUE(into.open(pageclient::pageOpening::random("/ws/" + key)));
    }

    // Sends a command and waits for the frame holding `until`; every frame
    // that came meanwhile, parsed.
    QList<QJsonObject> exchange(const QString &command, const QString &until)
    {
        const int from = int(page.frames().size());
        EXPECT_TRUE(page.sendFrame(command));
        const bool answered = QTest::qWaitFor(
            [&] {
                const QStringList frames = page.frames().mid(from);
                return std::any_of(frames.cbegin(), frames.cend(),
                    [&](const QString &frame) { return frame.contains(until); });
            },
            kAnswerWithin);
        EXPECT_TRUE(answered) << until.toStdString() << "\n" << stderrText();
        QList<QJsonObject> objects;
        for (const QString &frame : page.frames().mid(from))
            objects << parsed(frame);
        return objects;
    }

    // Sends a command on `on` and answers its reply, the first frame whose
    // "cmd" is the command's name with "_reply"; other frames may come first.
    static QJsonObject answer(pageclient::pageConnection &on, const QString &command)
    {
        const QRegularExpression name(QStringLiteral(R"re(cmd="([^"]+)")re"));
        const QString reply = name.match(command).captured(1) + QStringLiteral("_reply");
        const int from = int(on.frames().size());
        EXPECT_TRUE(on.sendFrame(command));
        QJsonObject found;
        const bool answered = QTest::qWaitFor(
            [&] {
                const QStringList frames = on.frames().mid(from);
                for (const QString &frame : frames) {
                    const QJsonObject object = QJsonDocument::fromJson(frame.toUtf8()).object();
                    if (object.value("cmd").toString() == reply) {
                        found = object;
                        return true;
                    }
                }
                return false;
            },
            kAnswerWithin);
        EXPECT_TRUE(answered) << reply.toStdString();
        return found;
    }

    // Network information, the page, and the device taken online to it.
    void goOnline(quint16 linkPort)
    {
        startProcess(linkPort);
        setNetworkInfo();
        takeOnline();
    }

    // The page opened and the device taken online from it, the model sent
    // to the device or ("from dev") read from it.
    void takeOnline(const QString &direction = QStringLiteral("to dev"))
    {
        openPage();
        ASSERT_FALSE(HasFatalFailure());
        synchronise(direction);
    }

    // The device taken online from the page already open.
    void synchronise(const QString &direction = QStringLiteral("to dev"))
    {
        const QList<QJsonObject> online
            = exchange(QStringLiteral(R"(<cmd cmd="online" direction="%1" structure="%2"/>)")
                           .arg(direction, venueStructure()),
                QStringLiteral("online_reply"));
        ASSERT_FALSE(online.isEmpty());
        ASSERT_EQ(online.last().value("result").toString(), "ok") << stderrText();
    }

    // Messages the device received, of one request or (category -1) of any.
    int received(int category = -1, int command = -1)
    {
        int count = 0;
        for (const devsim::LogEntry &entry : sim.log().entries())
            count += entry.kind == devsim::LogEntry::MessageIn
                && (category < 0 || entry.is(category, command));
        return count;
    }

    // The parameter writes the device received from log entry `from` on: of
    // component `cpt` and element `elm` and, where given (not -1), of that
    // x position and parameter number.
    QList<devsim::LogEntry> parameterWrites(
        int from, quint32 cpt, int elm, int xPos = -1, int prmNo = -1)
    {
        QList<devsim::LogEntry> found;
        const QList<devsim::LogEntry> &entries = sim.log().entries();
        for (int i = from; i < entries.size(); ++i) {
            const devsim::LogEntry &entry = entries.at(i);
            if (entry.kind != devsim::LogEntry::MessageIn || !entry.is(1, 0)
                || entry.blocks.isEmpty() || entry.blocks.first().size() != 9)
                continue;
            const QStringList &block = entry.blocks.first();
            if (block.at(1) == QStringLiteral("u32:%1").arg(cpt)
                && block.at(2) == QStringLiteral("u16:%1").arg(elm)
                && (xPos < 0 || block.at(3) == QStringLiteral("u16:%1").arg(xPos))
                && (prmNo < 0 || block.at(5) == QStringLiteral("u16:%1").arg(prmNo)))
                found << entry;
        }
        return found;
    }

    // Whether the device acknowledged a parameter write of its log.
    bool acknowledged(const devsim::LogEntry &write)
    {
        for (const devsim::LogEntry &entry : sim.log().entries()) {
            if (entry.kind == devsim::LogEntry::MessageOut && entry.seq == write.seq
                && entry.is(1, 0))
                return true;
        }
        return false;
    }

    // The items of the "prm_changed" messages among `messages`, without the
    // process id and the component's address.
    static QStringList changedItems(const QList<editorsim::HostMessage> &messages)
    {
        QStringList changed;
        for (const editorsim::HostMessage &m : messages) {
            if (m.value(QStringLiteral("command")) == QLatin1String("prm_changed"))
                changed << m.value(QStringLiteral("id")).section('/', 3);
        }
        return changed;
    }
};
