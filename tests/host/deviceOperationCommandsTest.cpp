// "firmupdate", "get_alert_log" and "set_security": the paths and values
// refused before the hub and answered as failures, the requests that reach
// it, and the progress and replies built from the reports of their
// operations.

#include "messageLog.h"
#include "nativeRequestFixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

const QString password = QStringLiteral("Pw-7f3c");

class DeviceOperationCommands : public NativeRequests
{
protected:
    QTemporaryDir dir;

    void SetUp() override
    {
        NativeRequests::SetUp();
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir(dir.path()).mkdir("updates"));
        QFile file(dir.filePath("plain.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("kept");
        file.close();
        ASSERT_TRUE(QFile::link(dir.filePath("updates"), dir.filePath("updatesLink")));
        ASSERT_TRUE(QFile::link(dir.filePath("plain.txt"), dir.filePath("plainLink")));
        ASSERT_EQ(mkfifo(QFile::encodeName(dir.filePath("fifo")).constData(), 0600), 0);
    }

    // Neither the bytes to the editor nor the debug output hold the password.
    void expectNoPassword(const messageLog &log) const
    {
        for (const QByteArray &bytes : client->sent)
            EXPECT_FALSE(bytes.contains(password.toUtf8())) << bytes.toStdString();
        for (const QString &line : log.lines())
            EXPECT_FALSE(line.contains(password)) << line.toStdString();
    }
};

// A link to a folder is followed; anything but an existing absolute folder
// is refused before the hub and answered as a failed update.
TEST_F(DeviceOperationCommands, firmwareUpdateNeedsAnExistingAbsoluteFolder)
{
    const struct
    {
        const char *name;
        QString path;
        bool accepted;
    } rows[] = {
        {"folder", dir.filePath("updates"), true},
        {"linkToFolder", dir.filePath("updatesLink"), true},
        {"relative", "updates", false},
        {"dotRelative", "./updates", false},
        {"file", dir.filePath("plain.txt"), false},
        {"missing", dir.filePath("none"), false},
        {"empty", "", false},
    };
    hub.reports = false;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        hub.events.clear();
        hub.clear();
        messageLog log;
        client->sent.clear();
        sendNative({{"command", "firmupdate"}, {"path", row.path}});
        if (row.accepted) {
            EXPECT_EQ(hub.events, QStringList{"set cmd_Firmupdate"});
            EXPECT_EQ(hubMaps(), QList<QVariantMap>({{{"upDataPath", row.path}}}));
            EXPECT_TRUE(log.lines().isEmpty());
            EXPECT_TRUE(client->sent.isEmpty());
        } else {
            EXPECT_TRUE(hub.events.isEmpty());
            EXPECT_TRUE(log.contains(nativeError));
            EXPECT_EQ(nativeReplies(),
                QList<textMap>({{{"command", "firmupdate_reply"}, {"<result>", "ng"}}}));
        }
    }
}

// One progress notification per running report, then one reply; an
// aborted update ends without one.
TEST_F(DeviceOperationCommands, firmwareReportsGiveProgressThenOneReply)
{
    const auto running = [](int progress) {
        return QVariantMap{{"result", 1}, {"progress", progress}, {"message", "Write firm"}};
    };
    const struct
    {
        const char *name;
        QVariant end;
        QString result; // empty: no reply
    } rows[] = {
        {"complete", 0, "ok"},
        {"failed", "2147483648", "ng"},
        {"aborted", "2147483649", ""},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        client->sent.clear();
        host->notify("cmd_Firmupdate", {running(0), running(0)});
        host->notify("cmd_Firmupdate", {running(50)});
        host->notify("cmd_Firmupdate", {{{"upDataPath", "/u"}, {"result", row.end}}});
        QStringList expected;
        for (const char *progress : {"0", "0", "50"})
            expected << "native_notify "
                    + stringMapToKeyValueText(
                        {{"command", "firmupdate_progress"}, {"value", progress}});
        if (!row.result.isEmpty())
            expected << "set_native_reply command=firmupdate_reply " + row.result;
        QStringList sent;
        for (const attributeMap &message : sentCommands())
            sent << QStringList{message.value("command"), message.value("value"),
                message.value("result")}
                        .join(' ')
                        .trimmed();
        EXPECT_EQ(sent, expected);
    }
}

// The place for the log must pass the output-path check; nothing else
// reaches the hub, nothing there is touched, and the editor is told of the
// failure with its path.
TEST_F(DeviceOperationCommands, alertLogNeedsAPathThatCanTakeTheFile)
{
    const struct
    {
        const char *name;
        QString path;
        bool accepted;
    } rows[] = {
        {"newFile", dir.filePath("log.csv"), true},
        {"existingFile", dir.filePath("plain.txt"), true},
        {"relative", "log.csv", false},
        {"empty", "", false},
        {"missingFolder", dir.filePath("none/log.csv"), false},
        {"link", dir.filePath("plainLink"), false},
        {"fifo", dir.filePath("fifo"), false},
        {"folder", dir.filePath("updates"), false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        hub.events.clear();
        hub.clear();
        messageLog log;
        client->sent.clear();
        sendNative({{"command", "get_alert_log"}, {"path", row.path}});
        if (row.accepted) {
            EXPECT_EQ(hub.events, QStringList{"get cmd_GetAlertLog"});
            EXPECT_EQ(hubMaps(), QList<QVariantMap>({{{"path", row.path}}}));
            EXPECT_TRUE(client->sent.isEmpty());
        } else {
            EXPECT_TRUE(hub.events.isEmpty());
            EXPECT_TRUE(log.contains(nativeError));
            EXPECT_EQ(nativeReplies(),
                QList<textMap>({{{"command", "get_alert_log_reply"}, {"path", row.path},
                    {"<result>", "ng"}}}));
        }
    }
    QFile kept(dir.filePath("plain.txt"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "kept");
    EXPECT_FALSE(QFile::exists(dir.filePath("log.csv")));
}

TEST_F(DeviceOperationCommands, alertLogReportsGiveThePathBack)
{
    const struct
    {
        const char *name;
        QVariantMap report;
        QString result; // empty: none
    } rows[] = {
        {"complete", {{"path", "/tmp/a.csv"}}, "ok"},
        {"failed", {{"path", "/tmp/a.csv"}, {"result", "2147483648"}}, "ng"},
        {"aborted", {{"path", "/tmp/a.csv"}, {"result", "2147483649"}}, ""},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        client->sent.clear();
        pages.clear();
        host->notify("cmd_GetAlertLog", {row.report});
        const QList<textMap> expected = row.result.isEmpty()
            ? QList<textMap>()
            : QList<textMap>{{{"command", "get_alert_log_reply"}, {"path", "/tmp/a.csv"},
                {"<result>", row.result}}};
        EXPECT_EQ(nativeReplies(), expected);
        EXPECT_EQ(pages.names, QStringList{"cmd_GetAlertLog"});
    }
}

// The password reaches the hub's map only; the reply of the operation,
// whose report echoes the request, carries "enable" alone.
TEST_F(DeviceOperationCommands, securityPasswordGoesToTheHubOnly)
{
    messageLog log;
    sendNative({{"command", "set_security"}, {"enable", "1"}, {"value", password}});
    EXPECT_EQ(hub.events, QStringList{"set cmd_SecurityInfo"});
    EXPECT_EQ(hubMaps(), QList<QVariantMap>({{{"enabled", "1"}, {"password", password}}}));
    EXPECT_EQ(nativeReplies(),
        QList<textMap>({{{"command", "set_security_reply"}, {"enable", "1"}, {"<result>", "ok"}}}));
    expectNoPassword(log);
}

// Only the texts both sides read alike pass; any other is answered as a
// failure with the flag as sent, and the refusal keeps the password out of
// the reply and the debug output as well.
TEST_F(DeviceOperationCommands, securityFlagMustBeOnOrOff)
{
    const struct
    {
        const char *enable;
        bool accepted;
    } rows[] = {
        {"0", true},
        {"1", true},
        {"true", true},
        {"FALSE", true},
        {"True", true},
        {"yes", false},
        {"", false},
        {"2", false},
        {" 1", false},
        {"on", false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.enable);
        hub.events.clear();
        client->sent.clear();
        messageLog log;
        sendNative({{"command", "set_security"}, {"enable", row.enable}, {"value", password}});
        EXPECT_EQ(hub.events.size(), row.accepted ? 1 : 0);
        EXPECT_EQ(nativeReplies(),
            QList<textMap>({{{"command", "set_security_reply"}, {"enable", row.enable},
                {"<result>", row.accepted ? "ok" : "ng"}}}));
        EXPECT_EQ(log.contains(nativeError), !row.accepted);
        expectNoPassword(log);
    }
}

// Reads by the pages report the password; the editor is told the setting
// only. A request the hub refuses, or one without its keys, answers nothing.
TEST_F(DeviceOperationCommands, securityReportsNeverCarryThePassword)
{
    messageLog log;
    host->notify("cmd_SecurityInfo", {{{"password", password}, {"enabled", true}}});
    host->notify("cmd_SecurityInfo",
        {{{"password", password}, {"enabled", false}, {"result", "2147483648"}}});
    host->notify("cmd_SecurityInfo", {{{"password", password}, {"enabled", false}, {"result", 1}}});
    EXPECT_EQ(nativeReplies(),
        QList<textMap>({{{"command", "set_security_reply"}, {"enable", "true"}, {"<result>", "ok"}},
            {{"command", "set_security_reply"}, {"enable", "false"}, {"<result>", "ng"}}}));
    EXPECT_EQ(pages.names, QStringList(3, "cmd_SecurityInfo"));

    // The hub's refusal is answered as failed; requests missing a key are not.
    client->sent.clear();
    hub.accepts = false;
    sendNative({{"command", "set_security"}, {"enable", "1"}, {"value", password}});
    hub.accepts = true;
    sendNative({{"command", "set_security"}, {"value", password}});
    sendNative({{"command", "set_security"}, {"enable", "1"}});
    EXPECT_EQ(hub.events.size(), 1);
    expectOneFailure("set_security_reply");
    expectNoPassword(log);
}

} // namespace
