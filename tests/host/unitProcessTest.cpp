// External units appended and removed by the editor against the device
// process: the model announces the unit before the request is answered, and
// a unit from anywhere but the editor's own folder is refused.

#include "hostLinkProcessFixture.h"

#include <QDir>

using namespace editorsim;

namespace {

const QString unitId = QStringLiteral("{AAAAAAAA-2222-3333-4444-555555555555}");

class UnitProcess : public HostLinkProcess
{
protected:
    TextMap unit(const QString &command, const QString &type, const QString &folder) const
    {
        TextMap value{
            {"command", command}, {"no", "1"}, {"id", unitId}, {"type", type}, {"address", "512"}};
        if (!folder.isNull())
            value.insert(QStringLiteral("native"),
                writeKeyValueText({{QStringLiteral("extFileDir"), folder}}));
        return value;
    }

    // Sends one request and returns what the editor heard from then until
    // its reply: the events' commands and the reply's value, in order.
    QList<TextMap> heardUntilReply(const TextMap &value)
    {
        const int from = int(editor.link().messages().size());
        const int replies = int(nativeReplies().size());
        EXPECT_TRUE(editor.send({native(value)}));
        EXPECT_TRUE(waitForNativeReplies(replies + 1)) << stderrText();
        QList<TextMap> heard;
        for (const HostMessage &message : editor.link().messages().mid(from)) {
            TextMap text = readKeyValueText(message.value(QStringLiteral("value")));
            if (message.value(QStringLiteral("command")) == QLatin1String("set_native_reply"))
                text.insert(QStringLiteral("<result>"), message.value(QStringLiteral("result")));
            heard << text;
        }
        return heard;
    }

    static TextMap reply(TextMap value, const QString &result)
    {
        value.insert(QStringLiteral("command"), value.value(QStringLiteral("command")) + "_reply");
        value.insert(QStringLiteral("<result>"), result);
        return value;
    }
};

TEST_F(UnitProcess, AppendedAndRemovedUnitsAreAnnouncedBeforeTheReply)
{
    start(41370);
    const QString editorDir = QStringLiteral(QAD_EDITOR_DIR);
    const TextMap append = unit(QStringLiteral("append_device"), QStringLiteral("RV3P"), editorDir);
    const QList<TextMap> appended = heardUntilReply(append);
    ASSERT_EQ(appended.size(), 2) << stderrText();
    EXPECT_EQ(appended.at(0).value("command"), "device_appended");
    EXPECT_EQ(appended.at(0).value("id"), unitId);
    EXPECT_EQ(appended.at(0).value("type"), "RV3P");
    EXPECT_EQ(appended.at(0).value("no"), "1");
    EXPECT_EQ(appended.at(1), reply(append, QStringLiteral("ok")));

    const TextMap remove = unit(QStringLiteral("remove_device"), QStringLiteral("RV3P"), QString());
    const QList<TextMap> removed = heardUntilReply(remove);
    ASSERT_EQ(removed.size(), 2) << stderrText();
    EXPECT_EQ(removed.at(0).value("command"), "device_deleted");
    EXPECT_EQ(removed.at(0).value("id"), unitId);
    EXPECT_EQ(removed.at(1), reply(remove, QStringLiteral("ok")));
    closeAndWait();
    EXPECT_TRUE(errorLinesStartingWith(kErrorLine).isEmpty()) << stderrText();
}

// A model name that is a path, or a descriptor from a folder the process
// was not started with, loads nothing: "ng" and no announcement.
TEST_F(UnitProcess, AUnitFromOutsideTheEditorsFolderIsRefused)
{
    start(41371);
    const QString editorDir = QStringLiteral(QAD_EDITOR_DIR);
    ASSERT_TRUE(QFile::copy(editorDir + QStringLiteral("/RV3P.dev"), work.filePath("RV3P.dev")));
    const TextMap rows[] = {
        unit(QStringLiteral("append_device"), QStringLiteral("../RV3P"), editorDir),
        unit(QStringLiteral("append_device"), QStringLiteral("RV3P"), work.path()),
        unit(QStringLiteral("append_device"), QStringLiteral("RV3P"), QString()),
    };
    for (const TextMap &value : rows) {
        SCOPED_TRACE(
            value.value("type").toStdString() + " from " + value.value("native").toStdString());
        EXPECT_EQ(heardUntilReply(value), QList<TextMap>{reply(value, QStringLiteral("ng"))});
    }
    closeAndWait();
    EXPECT_EQ(errorLinesStartingWith(kErrorLine).size(), 3) << stderrText();
}

} // namespace
