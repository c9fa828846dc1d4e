// The device folder of the real process and what may damage it from outside:
// a descriptor declaring more scenes than scene numbers reach, and a memory
// folder replaced by a link to a copy elsewhere.

#include "pagesOnlineFixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

namespace {

QString storeCommand(int no)
{
    return QStringLiteral(R"(<cmd cmd="store_preset" no="%1" option="0" scheduler="1" label="P"/>)")
        .arg(no);
}

// Every file below the folder, with its size.
QMap<QString, qint64> filesBelow(const QString &folder)
{
    QMap<QString, qint64> files;
    QDirIterator entries(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QFileInfo file = entries.nextFileInfo();
        files.insert(QDir(folder).relativeFilePath(file.filePath()), file.size());
    }
    return files;
}

class DeviceFolderProcess : public PagesOnline
{
protected:
    QString storeResult(int no)
    {
        const QList<QJsonObject> frames
            = exchange(storeCommand(no), QStringLiteral("store_preset_reply"));
        return frames.isEmpty() ? QString() : frames.last().value("result").toString();
    }
};

TEST_F(DeviceFolderProcess, aHugeSceneCountInTheDescriptorStartsWithTheLargestTable)
{
    // The editor's folder as handed over, its descriptor damaged.
    const QString editorCopy = work.filePath(QStringLiteral("editor"));
    QDirIterator files(QStringLiteral(QAD_EDITOR_DIR), QDir::Files | QDir::Hidden,
        QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        const QString copy
            = editorCopy + "/" + QDir(QStringLiteral(QAD_EDITOR_DIR)).relativeFilePath(file);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(copy).path()));
        ASSERT_TRUE(QFile::copy(file, copy));
    }
    QFile descriptor(editorCopy + QStringLiteral("/QAD2470.dev"));
    ASSERT_TRUE(descriptor.open(QIODevice::ReadWrite));
    QByteArray text = descriptor.readAll();
    ASSERT_TRUE(text.contains("<Scns num=\"100\"/>"));
    text.replace("<Scns num=\"100\"/>", "<Scns num=\"4000000000\"/>");
    ASSERT_TRUE(descriptor.resize(0) && descriptor.write(text) == text.size());
    descriptor.close();

    editorsim::EditorSimulator::Options started = options(41392, processId);
    started.arguments.extFileDir = editorCopy;
    started.environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    start(started);
    ASSERT_FALSE(HasFatalFailure());
    openPage();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(storeResult(254), "ok") << stderrText();
    EXPECT_EQ(storeResult(255), "ng");
    EXPECT_FALSE(errorLinesStartingWith(
        QStringLiteral("deviceDescriptor::getSceneCount() scene count 4000000000 above 255"))
                     .isEmpty());
    closeAndWait();
}

TEST_F(DeviceFolderProcess, aMemoryFolderReplacedByALinkTakesNoPresetOutside)
{
    startProcess(41393);
    ASSERT_FALSE(HasFatalFailure());
    openPage();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(storeResult(2), "ok") << stderrText();

    // Memory 0's folder moved out and a link to it left in its place.
    const QString memoryFolder = work.filePath(QStringLiteral("work/") + processId + "/0");
    const QString outside = work.filePath(QStringLiteral("outside"));
    ASSERT_TRUE(QDir().rename(memoryFolder, outside));
    ASSERT_TRUE(QFile::link(outside, memoryFolder));
    const QMap<QString, qint64> before = filesBelow(outside);
    ASSERT_FALSE(before.isEmpty());

    EXPECT_EQ(storeResult(3), "ng");
    EXPECT_EQ(filesBelow(outside), before);
    closeAndWait();
    EXPECT_EQ(filesBelow(outside), before);
    EXPECT_FALSE(QFileInfo::exists(work.filePath(QStringLiteral("work/") + processId)));
}

} // namespace
