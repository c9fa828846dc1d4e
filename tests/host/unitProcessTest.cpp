// External units appended and removed by the editor against the device
// process: the model announces the unit before the request is answered, a
// unit's files may lie in a folder of its own, and a model name that is a
// path, or a unit whose files are nowhere, is refused.

#include "hostLinkProcessFixture.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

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

// A model name that is a path, a folder without the unit's descriptor, or no
// folder for a model not yet loaded loads nothing: "ng" and no announcement.
TEST_F(UnitProcess, AUnitWhoseFilesAreNowhereIsRefused)
{
    start(41371);
    const QString editorDir = QStringLiteral(QAD_EDITOR_DIR);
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

// The unit's files copied from the sample editor folder into a folder of
// their own, as an editor keeping units apart would hold them.
bool copyUnitFiles(const QString &into)
{
    const QDir editorDir(QStringLiteral(QAD_EDITOR_DIR));
    const QStringList files = editorDir.entryList({QStringLiteral("RV3P*")}, QDir::Files);
    bool copied = files.contains(QStringLiteral("RV3P.dev"));
    for (const QString &file : files)
        copied = QFile::copy(editorDir.filePath(file), QDir(into).filePath(file)) && copied;
    return copied;
}

// The saved "ioDev" elements as "ioDevDevice ioDevModel ioDevAddr".
QStringList savedUnits(const QString &projectFile)
{
    QFile file(projectFile);
    QDomDocument document;
    if (!file.open(QIODevice::ReadOnly) || !document.setContent(file.readAll()))
        return {QStringLiteral("no project")};
    QStringList units;
    const QDomNodeList all = document.elementsByTagName(QStringLiteral("ioDev"));
    for (int i = 0; i < all.size(); ++i) {
        const QDomElement unit = all.item(i).toElement();
        units << QStringList{unit.attribute(QStringLiteral("ioDevDevice")),
            unit.attribute(QStringLiteral("ioDevModel")),
            unit.attribute(QStringLiteral("ioDevAddr"))}
                     .join(QLatin1Char(' '));
    }
    return units;
}

// Appended from its own folder and saved; a process opening the project
// afresh knows the unit only from the folder the editor names in the load,
// binds it again and saves it as before.
TEST_F(UnitProcess, AUnitFromAFolderOfItsOwnSurvivesSaveAndLoad)
{
    QTemporaryDir unitFolder;
    ASSERT_TRUE(copyUnitFiles(unitFolder.path()));
    const QStringList expected{unitId + QStringLiteral(" RV3P 512")};

    start(41372);
    const TextMap append
        = unit(QStringLiteral("append_device"), QStringLiteral("RV3P"), unitFolder.path());
    const QList<TextMap> appended = heardUntilReply(append);
    ASSERT_EQ(appended.size(), 2) << stderrText();
    EXPECT_EQ(appended.at(0).value("command"), "device_appended");
    EXPECT_EQ(appended.at(1), reply(append, QStringLiteral("ok")));
    ASSERT_EQ(resultOf(QStringLiteral("save_project")), "ok");
    ASSERT_EQ(savedUnits(projectFile()), expected);
    QFile saved(projectFile());
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray project = saved.readAll();
    closeAndWait();

    EditorSimulator reopened;
    QString error;
    ASSERT_TRUE(reopened.start(options(41373), &error)) << error.toStdString();
    ASSERT_TRUE(reopened.waitForHello(kStartWithin));
    QFile copy(projectFile());
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly) && copy.write(project) == project.size());
    copy.close();
    const QString extension = writeKeyValueText({{QStringLiteral("id"), unitId},
        {QStringLiteral("native"),
            writeKeyValueText({{QStringLiteral("extFileDir"), unitFolder.path()}})}});
    HostMessage load = command(QStringLiteral("load_project"));
    load.insert(QStringLiteral("extension"), extension);
    ASSERT_TRUE(reopened.send({load, command(QStringLiteral("save_project"))}));
    const auto replyOf = [&](const QString &name) {
        for (const HostMessage &message : reopened.link().messages()) {
            if (message.value(QStringLiteral("command")) == name)
                return message.value(QStringLiteral("result"));
        }
        return QString();
    };
    ASSERT_TRUE(reopened.waitFor(
        [&] { return !replyOf(QStringLiteral("save_project_reply")).isEmpty(); }, kAnswerWithin));
    EXPECT_EQ(replyOf(QStringLiteral("load_project_reply")), "ok");
    EXPECT_EQ(replyOf(QStringLiteral("save_project_reply")), "ok");
    EXPECT_EQ(savedUnits(projectFile()), expected);
    // The unit is bound again: the editor may remove it.
    ASSERT_TRUE(reopened.send(
        {native(unit(QStringLiteral("remove_device"), QStringLiteral("RV3P"), QString()))}));
    ASSERT_TRUE(reopened.waitFor(
        [&] { return !replyOf(QStringLiteral("set_native_reply")).isEmpty(); }, kAnswerWithin));
    EXPECT_EQ(replyOf(QStringLiteral("set_native_reply")), "ok");
    ASSERT_TRUE(reopened.send({command(QStringLiteral("close"))}));
    ASSERT_TRUE(reopened.waitForEnd(kEndWithin));
    EXPECT_EQ(reopened.process().exitCode(), 0);
}

// The unit's own folder whose "RV3P.dev" holds the amplifier's descriptor:
// appended, the unit is refused and leaves no trace; named by a project, the
// load is refused and changes nothing.
TEST_F(UnitProcess, AUnitFolderHoldingAnotherModelsDescriptorIsRefused)
{
    QTemporaryDir mixed;
    ASSERT_TRUE(copyUnitFiles(mixed.path()));
    const QString descriptor = QDir(mixed.path()).filePath(QStringLiteral("RV3P.dev"));
    ASSERT_TRUE(QFile::remove(descriptor));
    ASSERT_TRUE(QFile::copy(QStringLiteral(QAD_EDITOR_DIR "/QAD2470.dev"), descriptor));
    const QString unitFolder = work.filePath(QStringLiteral("work/") + unitId);

    start(41374);
    const TextMap append
        = unit(QStringLiteral("append_device"), QStringLiteral("RV3P"), mixed.path());
    EXPECT_EQ(heardUntilReply(append), QList<TextMap>{reply(append, QStringLiteral("ng"))});
    ASSERT_EQ(resultOf(QStringLiteral("save_project")), "ok");
    EXPECT_EQ(savedUnits(projectFile()), QStringList());
    EXPECT_FALSE(QFileInfo::exists(unitFolder));

    // The saved project with the unit added, as a save would have named it.
    QDomDocument document;
    {
        QFile project(projectFile());
        ASSERT_TRUE(project.open(QIODevice::ReadWrite));
        ASSERT_TRUE(document.setContent(project.readAll()));
        QDomElement ioDev = document.createElement(QStringLiteral("ioDev"));
        ioDev.setAttribute(QStringLiteral("ioDevDevice"), unitId);
        ioDev.setAttribute(QStringLiteral("ioDevModel"), QStringLiteral("RV3P"));
        ioDev.setAttribute(QStringLiteral("ioDevAddr"), QStringLiteral("512"));
        document.elementsByTagName(QStringLiteral("mems")).item(0).appendChild(ioDev);
        const QByteArray bytes = document.toByteArray(1);
        ASSERT_TRUE(project.resize(0) && project.seek(0));
        ASSERT_EQ(project.write(bytes), bytes.size());
    }
    HostMessage load = command(QStringLiteral("load_project"));
    load.insert(QStringLiteral("extension"),
        writeKeyValueText({{QStringLiteral("id"), unitId},
            {QStringLiteral("native"),
                writeKeyValueText({{QStringLiteral("extFileDir"), mixed.path()}})}}));
    // Unchanged since the save, the project is not modified: the marker behind
    // the load answers "ng".
    const int before = int(editor.link().messages().size());
    const auto replies = [&] {
        QList<HostMessage> found;
        for (const HostMessage &message : editor.link().messages().mid(before)) {
            if (message.value(QStringLiteral("command")).endsWith(QLatin1String("_reply")))
                found << message;
        }
        return found;
    };
    ASSERT_TRUE(editor.send({load, command(QStringLiteral("get_project_modified"))}));
    ASSERT_TRUE(editor.waitFor([&] { return replies().size() >= 2; }, kAnswerWithin))
        << stderrText();
    EXPECT_EQ(replies(),
        (QList<HostMessage>{{{"command", "load_project_reply"}, {"id", "QAD-T1"}, {"result", "ng"}},
            {{"command", "get_project_modified_reply"}, {"id", "QAD-T1"}, {"result", "ng"}}}));
    ASSERT_EQ(resultOf(QStringLiteral("save_project")), "ok");
    EXPECT_EQ(savedUnits(projectFile()), QStringList());
    EXPECT_FALSE(QFileInfo::exists(unitFolder));
    closeAndWait();
}

} // namespace
