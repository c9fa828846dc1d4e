#include "fileHelpers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class FileHelpers : public testing::Test
{
protected:
    QTemporaryDir temp;
    QString path(const QString &relative) const { return temp.filePath(relative); }

    void makeFile(const QString &relative, const QByteArray &data = "x")
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path(relative)).path()));
        ASSERT_TRUE(writeFile(path(relative), data));
    }
    QStringList relativeList(const QStringList &paths) const
    {
        QStringList out;
        for (const QString &p : paths)
            out << QDir(temp.path()).relativeFilePath(p);
        return out;
    }
};

TEST_F(FileHelpers, writeAndReadWholeFiles)
{
    EXPECT_TRUE(writeFile(path("a.bin"), QByteArray("\0\1\2", 3)));
    QByteArray data;
    EXPECT_TRUE(readFile(data, path("a.bin")));
    EXPECT_EQ(data, QByteArray("\0\1\2", 3));

    EXPECT_TRUE(writeFile(path("a.bin"), QByteArray()));
    EXPECT_TRUE(readFile(data, path("a.bin")));
    EXPECT_TRUE(data.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(path("a.bin")));

    data = "keep";
    EXPECT_FALSE(readFile(data, path("missing.bin")));
    EXPECT_EQ(data, QByteArray("keep"));

    EXPECT_TRUE(removeFile(path("a.bin")));
    EXPECT_FALSE(removeFile(path("a.bin")));
}

TEST_F(FileHelpers, writeUnderARegularFileFails)
{
    makeFile("plain");
    EXPECT_FALSE(writeFile(path("plain/child.xml"), "data"));
}

// A write cut short by the file-size limit must leave the previous content.
TEST_F(FileHelpers, failedWriteLeavesTheOldFileWhole)
{
    makeFile("project.xml", "old content");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{1024, 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        _exit(writeFile(path("project.xml"), QByteArray(64 * 1024, 'n')) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the short write was reported as success";

    QByteArray data;
    ASSERT_TRUE(readFile(data, path("project.xml")));
    EXPECT_EQ(data, QByteArray("old content"));
    EXPECT_EQ(QDir(temp.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"project.xml"});
}

TEST(SplitFolderAndFileName, table)
{
    struct Case
    {
        const char *path;
        const char *folder;
        const char *file;
    };
    const Case cases[] = {
        {"/work/pnl/lib.xml", "pnl", "lib.xml"},
        {"/work/pnl", "pnl", ""},
        {"lib.xml", "", "lib.xml"},
        {"/lib.xml", "", "lib.xml"},
        {"C:/lib.xml", "", "lib.xml"},
        {"/work/set.2", "work", "set.2"},
        {"/work/name.", "name.", ""},
        {"", "", ""},
    };
    for (const Case &c : cases) {
        QString folder = "stale";
        QString file = "stale";
        EXPECT_TRUE(splitFolderAndFileName(c.path, folder, file));
        EXPECT_EQ(folder, QString(c.folder)) << c.path;
        EXPECT_EQ(file, QString(c.file)) << c.path;
    }
}

TEST_F(FileHelpers, createFolderPathMakesOneLevelAtATime)
{
    ASSERT_TRUE(QDir().mkdir(path("a")));
    EXPECT_TRUE(createFolderPath(path("a/b/c")));
    EXPECT_TRUE(QFileInfo(path("a/b/c")).isDir());
    EXPECT_TRUE(createFolderPath(path("a/b/c")));

    makeFile("file");
    EXPECT_FALSE(createFolderPath(path("file/sub")));
}

TEST_F(FileHelpers, privateFolderIsMadeOwnerOnlyAndNeverThroughALink)
{
    bool created = false;
    EXPECT_TRUE(createPrivateFolder(path("own"), &created));
    EXPECT_TRUE(created);
    struct stat info;
    ASSERT_EQ(::stat(QFile::encodeName(path("own")).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // A folder already there is taken as it is.
    ASSERT_TRUE(QDir().mkdir(path("shared")));
    EXPECT_TRUE(createPrivateFolder(path("shared"), &created));
    EXPECT_FALSE(created);

    ASSERT_TRUE(QDir().mkdir(path("elsewhere")));
    ASSERT_TRUE(QFile::link(path("elsewhere"), path("linked")));
    ASSERT_TRUE(QFile::link(path("nowhere"), path("broken")));
    makeFile("file");
    for (const char *refused : {"linked", "broken", "file", "missing/sub", ""}) {
        SCOPED_TRACE(refused);
        EXPECT_FALSE(createPrivateFolder(*refused ? path(refused) : QString()));
    }
    EXPECT_FALSE(QFileInfo::exists(path("nowhere")));
}

TEST_F(FileHelpers, listingPutsSubTreesFirstInCaseInsensitiveOrder)
{
    makeFile("top.txt");
    makeFile("b/inB.txt");
    makeFile("A/inA.txt");
    makeFile("A/c/inC.txt");
    makeFile(".hidden/h.txt");
    QStringList files{"earlier"};
    EXPECT_TRUE(listFilesRecursive(temp.path(), files));
    EXPECT_EQ(files.takeFirst(), QString("earlier"));
    EXPECT_EQ(
        relativeList(files), QStringList({"A/c/inC.txt", "A/inA.txt", "b/inB.txt", "top.txt"}));
}

TEST_F(FileHelpers, listingNeverEntersLinks)
{
    makeFile("tree/real.txt");
    makeFile("outside/secret.txt");
    ASSERT_TRUE(QFile::link(path("outside"), path("tree/toOutside")));
    ASSERT_TRUE(QFile::link(path("tree"), path("tree/loop")));
    ASSERT_TRUE(QFile::link(path("tree/real.txt"), path("tree/fileLink")));
    QStringList files;
    EXPECT_TRUE(listFilesRecursive(path("tree"), files));
    EXPECT_EQ(relativeList(files), QStringList({"tree/fileLink", "tree/real.txt"}));
}

TEST_F(FileHelpers, removeFolderTree)
{
    EXPECT_TRUE(removeFolderTree(path("missing")));

    makeFile("A/a.txt");
    makeFile("A/B/b.txt");
    makeFile("A/B/C/c.txt");
    EXPECT_TRUE(removeFolderTree(path("A")));
    EXPECT_FALSE(QFileInfo::exists(path("A")));
}

TEST_F(FileHelpers, removeFolderTreeRemovesLinksWithoutFollowingThem)
{
    makeFile("keep/precious.txt");
    makeFile("dev/own.txt");
    ASSERT_TRUE(QFile::link(path("keep"), path("dev/folderLink")));
    ASSERT_TRUE(QFile::link(path("keep/precious.txt"), path("dev/fileLink")));
    ASSERT_TRUE(QFile::link(path("nowhere"), path("dev/broken")));
    ASSERT_TRUE(QFile::link(path("dev"), path("dev/loop")));

    EXPECT_TRUE(removeFolderTree(path("dev")));
    EXPECT_FALSE(QFileInfo::exists(path("dev")));
    EXPECT_TRUE(QFileInfo::exists(path("keep/precious.txt")));

    ASSERT_TRUE(QFile::link(path("keep"), path("linkedTop")));
    EXPECT_TRUE(removeFolderTree(path("linkedTop")));
    EXPECT_TRUE(QFileInfo::exists(path("keep/precious.txt")));
}

TEST_F(FileHelpers, hiddenEntriesLeaveTheTreeStandingAndFail)
{
    makeFile("dev/.hidden");
    makeFile("dev/visible.txt");
    EXPECT_FALSE(removeFolderTree(path("dev")));
    EXPECT_FALSE(QFileInfo::exists(path("dev/visible.txt")));
    EXPECT_TRUE(QFileInfo::exists(path("dev/.hidden")));
}

TEST(NameRule, table)
{
    for (const char *good : {"a", "ABC-123", "{0f8fad5b-d9cb-469f-a165-70867728950e}", "name.xml"})
        EXPECT_TRUE(isSafeFileName(good)) << good;
    for (const QString &bad : {QString(), QString("."), QString(".."), QString("a/b"),
             QString("a\\b"), QString("c:"), QString("a") + QChar(0), QString(129, 'x')})
        EXPECT_FALSE(isSafeFileName(bad)) << bad.toStdString();
    EXPECT_TRUE(isSafeFileName(QString(128, 'x')));

    EXPECT_TRUE(isBracedUuid("{0f8fad5b-d9cb-469f-a165-70867728950e}"));
    for (const char *bad : {"0f8fad5b-d9cb-469f-a165-70867728950e", "{../x}", "{}", ""})
        EXPECT_FALSE(isBracedUuid(bad)) << bad;
}

} // namespace
