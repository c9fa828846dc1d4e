// The device folder of the real process and what may damage it from outside:
// a descriptor declaring more scenes than scene numbers reach.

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

} // namespace
