/*
 * Tests the file helpers inside a fresh temporary folder per test. It covers whole-file reads and
 * writes, the refusal of FIFOs, devices, folders and links, kept and new file modes, the
 * plain-tree check, path splitting, folder creation, recursive listing and removal, and the name
 * rules. The FileHelpers fixture maps relative names into its QTemporaryDir, and makeFile creates
 * any parent folders before writing. OwnedFolder builds a tree reached through a linked base and
 * registers base/dev as owned in SetUp, then unregisters it in TearDown, so its tests see the
 * helpers refuse changes made through links inside that folder. Several tests use fork, mkfifo,
 * lstat and rlimit, so they need a POSIX system.
 */
#include "fileHelpers.h"
#include "fifoReleaser.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class FileHelpers : public testing::Test
{
protected:
    // Removed together with the fixture, so each test starts from an empty folder.
    QTemporaryDir temp;
    QString path(const QString &relative) const { return temp.filePath(relative); }

    // Parent folders are made first, so nested names such as "a/b/c.txt" work; an ASSERT inside
    // this void helper returns only from the helper, not from the calling test.
    void makeFile(const QString &relative, const QByteArray &data = "x")
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path(relative)).path()));
        ASSERT_TRUE(writeFile(path(relative), data));
    }
    // Maps absolute paths back to names relative to the temporary folder, so expectations do not
    // depend on where that folder lies.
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
    // The length 3 must be given because the data holds a NUL; the C-string constructor would stop
    // at the first zero byte.
    EXPECT_TRUE(writeFile(path("a.bin"), QByteArray("\0\1\2", 3)));
    QByteArray data;
    EXPECT_TRUE(readFile(data, path("a.bin")));
    EXPECT_EQ(data, QByteArray("\0\1\2", 3));

    // Writing empty data still leaves an existing, empty file.
    EXPECT_TRUE(writeFile(path("a.bin"), QByteArray()));
    EXPECT_TRUE(readFile(data, path("a.bin")));
    EXPECT_TRUE(data.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(path("a.bin")));

    // A failed read leaves the caller's buffer as it was.
    data = "keep";
    EXPECT_FALSE(readFile(data, path("missing.bin")));
    EXPECT_EQ(data, QByteArray("keep"));

    EXPECT_TRUE(removeFile(path("a.bin")));
    // The second removal fails because the file is already gone.
    EXPECT_FALSE(removeFile(path("a.bin")));
}

TEST_F(FileHelpers, writeUnderARegularFileFails)
{
    makeFile("plain");
    // "plain" is a regular file, so it cannot serve as the folder for child.xml.
    EXPECT_FALSE(writeFile(path("plain/child.xml"), "data"));
}

// A write cut short by the file-size limit must leave the previous content.
TEST_F(FileHelpers, failedWriteLeavesTheOldFileWhole)
{
    makeFile("project.xml", "old content");
    // The child process takes the file-size limit and ignores SIGXFSZ without touching the test
    // process; with the signal ignored, the oversized write gets an error instead of killing the
    // child.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        // A 1024-byte limit against a 64 KiB write, so the write cannot finish.
        const rlimit limit{1024, 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        // Exit code 0 means writeFile reported the failure and 1 means it claimed success; _exit
        // skips destructors, so the forked child does not remove the parent's temporary folder.
        _exit(writeFile(path("project.xml"), QByteArray(64 * 1024, 'n')) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the short write was reported as success";

    QByteArray data;
    ASSERT_TRUE(readFile(data, path("project.xml")));
    EXPECT_EQ(data, QByteArray("old content"));
    // Only project.xml is listed, hidden entries included, so the failed write left no other file
    // beside it.
    EXPECT_EQ(QDir(temp.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"project.xml"});
}

// What a reader meets under a name that is no regular file within the cap:
// each is refused at once and leaves the caller's bytes alone. A FIFO with
// no writer used to block the reader for good, a link to a device to read
// until memory ran out.
TEST_F(FileHelpers, readRefusesAnythingButARegularFileWithinItsCap)
{
    makeFile("outside.txt", "outside");
    makeFile("sixteen.bin", QByteArray(16, 's'));
    makeFile("seventeen.bin", QByteArray(17, 's'));
    ASSERT_TRUE(QDir().mkdir(path("folder")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("fifo")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(path("fifo"), path("fifoLink")));
    // A link to an endless character device, so a reader that followed it without the regular-file
    // check would never reach an end.
    ASSERT_TRUE(QFile::link("/dev/zero", path("zero")));
    ASSERT_TRUE(QFile::link(path("outside.txt"), path("linked.txt")));
    const fifoReleaser releaser(path("fifo"));

    // Each row gives an entry, the size cap passed to readFile and the link policy; seventeen.bin
    // is one byte over its cap of 16, and linked.txt is refused only because its row refuses
    // links.
    const struct
    {
        const char *name;
        qint64 cap;
        FileLinks links;
    } refused[] = {
        {"fifo", maxReadFileSize, FileLinks::Follow},
        {"fifoLink", maxReadFileSize, FileLinks::Follow},
        {"zero", maxReadFileSize, FileLinks::Follow},
        {"folder", maxReadFileSize, FileLinks::Follow},
        {"seventeen.bin", 16, FileLinks::Follow},
        {"linked.txt", maxReadFileSize, FileLinks::Refuse},
        {"missing", maxReadFileSize, FileLinks::Follow},
    };
    for (const auto &row : refused) {
        SCOPED_TRACE(row.name);
        QByteArray data = "keep";
        EXPECT_FALSE(readFile(data, path(row.name), row.cap, row.links));
        EXPECT_EQ(data, QByteArray("keep"));
    }

    QByteArray data;
    // Exactly 16 bytes against a cap of 16 is accepted, so the cap is inclusive.
    EXPECT_TRUE(readFile(data, path("sixteen.bin"), 16));
    EXPECT_EQ(data, QByteArray(16, 's'));
    // With Follow, the same link that was refused above reads its target's content.
    EXPECT_TRUE(readFile(data, path("linked.txt"), maxReadFileSize, FileLinks::Follow));
    EXPECT_EQ(data, QByteArray("outside"));
}

// A write never goes through what stands under the name: the file a link
// leads to (or would create) stays as it was, and the link stays a link.
TEST_F(FileHelpers, writeRefusesAnythingButARegularFile)
{
    makeFile("outside.txt", "outside");
    ASSERT_TRUE(QDir().mkdir(path("folder")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("fifo")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(path("outside.txt"), path("linked.txt")));
    // dangling.txt points at created.txt, which does not exist; the write must not create it
    // through the link.
    ASSERT_TRUE(QFile::link(path("created.txt"), path("dangling.txt")));
    for (const char *name : {"linked.txt", "dangling.txt", "folder", "fifo"}) {
        SCOPED_TRACE(name);
        const QFileInfo before(path(name));
        EXPECT_FALSE(writeFile(path(name), "written"));
        // Comparing the link state before and after shows the entry was not replaced by a regular
        // file.
        EXPECT_EQ(QFileInfo(path(name)).isSymLink(), before.isSymLink());
    }
    QByteArray data;
    ASSERT_TRUE(readFile(data, path("outside.txt")));
    EXPECT_EQ(data, QByteArray("outside"));
    EXPECT_FALSE(entryExists(path("created.txt")));
    // Files, Hidden and System list outside.txt, the two links and the FIFO but not the folder:
    // four entries, so the writes created nothing.
    EXPECT_EQ(QDir(temp.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 4);
}

TEST_F(FileHelpers, aReplacedFileKeepsItsModeAndANewOneIsPrivate)
{
    makeFile("shared.txt", "old");
    // A mode set on the existing file must survive the file being replaced.
    ASSERT_EQ(::chmod(QFile::encodeName(path("shared.txt")).constData(), 0640), 0);
    ASSERT_TRUE(writeFile(path("shared.txt"), "new"));
    // new.txt did not exist before, so it must come out as 0600, readable and writable by the
    // owner only.
    ASSERT_TRUE(writeFile(path("new.txt"), "new"));
    const struct
    {
        const char *name;
        mode_t mode;
    } rows[] = {{"shared.txt", 0640}, {"new.txt", 0600}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        struct stat info;
        // lstat reads the entry itself; masking with 07777 drops the file-type bits and keeps the
        // permission, setuid, setgid and sticky bits.
        ASSERT_EQ(::lstat(QFile::encodeName(path(row.name)).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, row.mode);
    }
}

TEST_F(FileHelpers, entryExistsSeesADanglingLink)
{
    ASSERT_TRUE(QFile::link(path("nowhere"), path("dangling")));
    // entryExists looks at the link itself, so a link to a missing target exists while the target
    // does not; an empty path gives false.
    EXPECT_TRUE(entryExists(path("dangling")));
    EXPECT_FALSE(entryExists(path("nowhere")));
    EXPECT_FALSE(entryExists(QString()));
}

TEST_F(FileHelpers, aPlainTreeHoldsOnlyFoldersAndRegularFiles)
{
    // Each row adds one kind of entry to a fresh tree and states whether isPlainTree still accepts
    // it: a hidden regular file is accepted, while each link and the FIFO are refused.
    const struct
    {
        const char *name;
        std::function<void(const QString &)> add;
        bool plain;
    } rows[] = {
        {"files and folders", [](const QString &) {}, true},
        {"hidden file", [](const QString &top) { ASSERT_TRUE(writeFile(top + "/0/.h", "h")); },
            true},
        {"link to a file",
            [&](const QString &top) {
                ASSERT_TRUE(QFile::link(path("outside.txt"), top + "/0/cur.pst"));
            },
            false},
        {"link to a folder",
            [&](const QString &top) { ASSERT_TRUE(QFile::link(temp.path(), top + "/0/up")); },
            false},
        {"dangling link",
            [&](const QString &top) { ASSERT_TRUE(QFile::link(path("nowhere"), top + "/x")); },
            false},
        {"fifo deep down",
            [](const QString &top) {
                ASSERT_EQ(::mkfifo(QFile::encodeName(top + "/0/1/p").constData(), 0600), 0);
            },
            false},
    };
    makeFile("outside.txt");
    int index = 0;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets its own top folder (tree0, tree1, and so on), so what one row adds cannot
        // affect another.
        const QString top = QStringLiteral("tree%1").arg(index++);
        makeFile(top + "/a.xml");
        makeFile(top + "/0/1/b.pst");
        row.add(path(top));
        EXPECT_EQ(isPlainTree(path(top)), row.plain);
    }
    // tree0 itself is plain, but a top reached through a link is refused, as are a regular file
    // and a missing path.
    ASSERT_TRUE(QFile::link(path("tree0"), path("linkedTree")));
    EXPECT_FALSE(isPlainTree(path("linkedTree")));
    EXPECT_FALSE(isPlainTree(path("outside.txt")));
    EXPECT_FALSE(isPlainTree(path("missing")));
}

TEST(SplitFolderAndFileName, table)
{
    struct Case
    {
        const char *path;
        const char *folder;
        const char *file;
    };
    // folder receives only the last folder's name, not the whole path. A last part with an inner
    // dot is taken as the file ("set.2"), one without a dot or ending in a dot as the folder. "C:"
    // gives no folder, and empty input empties both outputs; each call must overwrite "stale".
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
    // Only "a" exists, so b and c are both made; the second call on an existing path also
    // succeeds.
    EXPECT_TRUE(createFolderPath(path("a/b/c")));
    EXPECT_TRUE(QFileInfo(path("a/b/c")).isDir());
    EXPECT_TRUE(createFolderPath(path("a/b/c")));

    makeFile("file");
    // A regular file in the way makes the call fail.
    EXPECT_FALSE(createFolderPath(path("file/sub")));
}

TEST_F(FileHelpers, privateFolderIsMadeOwnerOnlyAndNeverThroughALink)
{
    bool created = false;
    // created reports whether this call made the folder.
    EXPECT_TRUE(createPrivateFolder(path("own"), &created));
    EXPECT_TRUE(created);
    struct stat info;
    ASSERT_EQ(::stat(QFile::encodeName(path("own")).constData(), &info), 0);
    // The 0777 mask compares only the permission bits, which must be 0700.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // A folder already there is taken as it is.
    ASSERT_TRUE(QDir().mkdir(path("shared")));
    EXPECT_TRUE(createPrivateFolder(path("shared"), &created));
    EXPECT_FALSE(created);

    ASSERT_TRUE(QDir().mkdir(path("elsewhere")));
    ASSERT_TRUE(QFile::link(path("elsewhere"), path("linked")));
    ASSERT_TRUE(QFile::link(path("nowhere"), path("broken")));
    makeFile("file");
    // The refused cases are a link to a folder, a dangling link, a regular file, a path whose
    // parent is missing, and an empty path; the empty case passes QString() rather than a path
    // built inside the temporary folder.
    for (const char *refused : {"linked", "broken", "file", "missing/sub", ""}) {
        SCOPED_TRACE(refused);
        EXPECT_FALSE(createPrivateFolder(*refused ? path(refused) : QString()));
    }
    // The dangling link's target was not created through it.
    EXPECT_FALSE(QFileInfo::exists(path("nowhere")));
}

// An owned folder reached through a linked base, holding a memory folder
// replaced by a link to a copy outside and a sub-folder linked the same way.
class OwnedFolder : public FileHelpers
{
protected:
    // base links to realBase, realBase/dev/0 links to outside, and realBase/dev/1/linked links to
    // outside/sub, while realBase/dev/1/sub is a real folder; the owned folder base/dev is reached
    // through the linked base.
    void SetUp() override
    {
        makeFile("outside/kept.pst", "outside");
        makeFile("outside/sub/kept.pst", "outside");
        makeFile("realBase/dev/1/sub/kept.pst", "inside");
        ASSERT_TRUE(QFile::link(path("realBase"), path("base")));
        ASSERT_TRUE(QFile::link(path("outside"), path("realBase/dev/0")));
        ASSERT_TRUE(QFile::link(path("outside/sub"), path("realBase/dev/1/linked")));
        addOwnedFolder(path("base/dev"));
    }
    // Unregisters what SetUp registered; every addOwnedFolder here is paired with a
    // removeOwnedFolder on the same path.
    void TearDown() override { removeOwnedFolder(path("base/dev")); }

    // Every entry of a folder outside with its content.
    QMap<QString, QByteArray> outside(const QString &folder = "outside") const
    {
        // Maps each file's relative path to its content and marks each top-level folder with a
        // trailing "/", so comparing two snapshots shows any file added, removed or changed and
        // any top-level folder added or removed.
        QMap<QString, QByteArray> entries;
        QStringList files;
        listFilesRecursive(path(folder), files);
        for (const QString &file : files) {
            QByteArray data;
            readFile(data, file);
            entries.insert(QDir(path(folder)).relativeFilePath(file), data);
        }
        const QStringList folders = QDir(path(folder)).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString &folder : folders)
            entries.insert(folder + "/", {});
        return entries;
    }
};

TEST_F(OwnedFolder, changesThroughALinkedFolderInsideAreRefusedAndTouchNothingOutside)
{
    const QMap<QString, QByteArray> before = outside();
    const struct
    {
        const char *name;
        std::function<bool()> change;
    } rows[] = {
        {"write", [&] { return writeFile(path("base/dev/0/new.pst"), "x"); }},
        {"write replacing", [&] { return writeFile(path("base/dev/0/kept.pst"), "x"); }},
        {"write deeper", [&] { return writeFile(path("base/dev/1/linked/new.pst"), "x"); }},
        {"remove", [&] { return removeFile(path("base/dev/0/kept.pst")); }},
        {"rename out of it",
            [&] { return renameFile(path("base/dev/0/kept.pst"), path("base/dev/1/k.pst")); }},
        {"rename into it",
            [&] { return renameFile(path("base/dev/1/sub/kept.pst"), path("base/dev/0/k.pst")); }},
        {"folder path", [&] { return createFolderPath(path("base/dev/0/new")); }},
        {"private folder", [&] { return createPrivateFolder(path("base/dev/1/linked/new")); }},
        {"folder tree", [&] { return removeFolderTree(path("base/dev/0/sub")); }},
    };
    // Each change goes through dev/0 or dev/1/linked, both links inside the owned folder; it must
    // fail and leave the outside snapshot equal after every row.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(row.change());
        EXPECT_EQ(outside(), before);
    }
    QByteArray kept;
    // The real file under dev/1/sub is still whole after the refused "rename into it".
    EXPECT_TRUE(readFile(kept, path("base/dev/1/sub/kept.pst")));
    EXPECT_EQ(kept, "inside");
}

// The system steps back from where a link leads: "3/.." inside the owned
// folder is the folder "away" holding the link's target.
TEST_F(OwnedFolder, stepsBackOverALinkedFolderInsideAreRefusedAndTouchNothingOutside)
{
    makeFile("away/victim.pst", "away");
    makeFile("away/victims/kept.pst", "away");
    ASSERT_TRUE(QDir().mkpath(path("away/inner")));
    // dev/3 links to away/inner, so "3/.." walked by the system is away, not dev.
    ASSERT_TRUE(QFile::link(path("away/inner"), path("realBase/dev/3")));
    const QMap<QString, QByteArray> before = outside("away");
    const struct
    {
        const char *name;
        std::function<bool()> change;
    } rows[] = {
        {"write", [&] { return writeFile(path("base/dev/3/../new.pst"), "x"); }},
        {"write replacing", [&] { return writeFile(path("base/dev/3/../victim.pst"), "x"); }},
        {"write after a dot", [&] { return writeFile(path("base/dev/3/./../new.pst"), "x"); }},
        {"write through a real folder too",
            [&] { return writeFile(path("base/dev/1/../3/../new.pst"), "x"); }},
        {"remove", [&] { return removeFile(path("base/dev/3/../victim.pst")); }},
        {"rename out of it",
            [&] { return renameFile(path("base/dev/3/../victim.pst"), path("base/dev/1/v.pst")); }},
        {"rename into it",
            [&] {
                return renameFile(path("base/dev/1/sub/kept.pst"), path("base/dev/3/../k.pst"));
            }},
        {"folder path", [&] { return createFolderPath(path("base/dev/3/../made")); }},
        {"private folder", [&] { return createPrivateFolder(path("base/dev/3/../made")); }},
        {"folder tree", [&] { return removeFolderTree(path("base/dev/3/../victims")); }},
        {"folder tree ending in ..", [&] { return removeFolderTree(path("base/dev/3/..")); }},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(row.change());
        EXPECT_EQ(outside("away"), before);
    }
    QByteArray kept;
    EXPECT_TRUE(readFile(kept, path("base/dev/1/sub/kept.pst")));
    EXPECT_EQ(kept, "inside");
}

// A step back over a real folder stays where the text says; above the owned
// folder a step back over a link goes where the link leads, as the system
// goes.
TEST_F(OwnedFolder, stepsBackOverRealFoldersInsideAndLinksAboveAreTakenAsTheSystemWalksThem)
{
    // sub is a real folder, so "sub/./.." is dev/1, and the file lands in realBase/dev/1.
    EXPECT_TRUE(writeFile(path("base/dev/1/sub/./../new.pst"), "x"));
    EXPECT_TRUE(QFileInfo::exists(path("realBase/dev/1/new.pst")));
    EXPECT_TRUE(createFolderPath(path("base/dev/1/sub/../made/deeper")));
    EXPECT_TRUE(QFileInfo(path("realBase/dev/1/made/deeper")).isDir());
    // The step back over base, which lies above the owned folder, goes to the link target's
    // parent, the temporary folder, so the path still reaches realBase/dev/1.
    EXPECT_TRUE(removeFile(path("base/../base/dev/1/new.pst")));
    EXPECT_FALSE(QFileInfo::exists(path("realBase/dev/1/new.pst")));

    ASSERT_TRUE(QDir().mkpath(path("away/inner")));
    // up links to away/inner outside any owned folder, so "up/.." follows the link and the write
    // lands in away.
    ASSERT_TRUE(QFile::link(path("away/inner"), path("up")));
    EXPECT_TRUE(writeFile(path("up/../beside.pst"), "x"));
    EXPECT_TRUE(QFileInfo::exists(path("away/beside.pst")));
}

TEST_F(OwnedFolder, realFoldersInsideAndLinksAboveTheOwnedFolderAreWrittenAsBefore)
{
    // dev/2 does not exist after SetUp, so every step below works on real folders made inside the
    // owned folder.
    EXPECT_TRUE(createFolderPath(path("base/dev/2/a")));
    EXPECT_TRUE(createPrivateFolder(path("base/dev/2/b")));
    EXPECT_TRUE(writeFile(path("base/dev/2/a/new.pst"), "x"));
    EXPECT_TRUE(renameFile(path("base/dev/2/a/new.pst"), path("base/dev/2/b/new.pst")));
    EXPECT_TRUE(removeFile(path("base/dev/2/b/new.pst")));
    EXPECT_TRUE(removeFolderTree(path("base/dev/2")));
    // Outside the owned folder links are followed as before.
    EXPECT_TRUE(writeFile(path("base/beside.txt"), "x"));
    // A link in the owned folder's own place is refused too.
    removeOwnedFolder(path("base/dev"));
    // dev/0 is itself a link, so an owned folder registered at that place refuses the write;
    // base/dev is registered again afterwards so TearDown removes what it expects.
    addOwnedFolder(path("base/dev/0"));
    EXPECT_FALSE(writeFile(path("base/dev/0/new.pst"), "x"));
    removeOwnedFolder(path("base/dev/0"));
    addOwnedFolder(path("base/dev"));
}

TEST_F(FileHelpers, listingPutsSubTreesFirstInCaseInsensitiveOrder)
{
    makeFile("top.txt");
    makeFile("b/inB.txt");
    makeFile("A/inA.txt");
    makeFile("A/c/inC.txt");
    makeFile(".hidden/h.txt");
    // The listing appends to the list, so the entry that was already there stays first.
    QStringList files{"earlier"};
    EXPECT_TRUE(listFilesRecursive(temp.path(), files));
    EXPECT_EQ(files.takeFirst(), QString("earlier"));
    // A folder's sub-trees come before its own files, and "A" sorts before "b" regardless of case;
    // the file under .hidden is not listed.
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
    // Links to folders are never entered, so neither outside's file nor the loop appears, while a
    // link to a file is listed as itself.
    EXPECT_EQ(relativeList(files), QStringList({"tree/fileLink", "tree/real.txt"}));
}

TEST_F(FileHelpers, removeFolderTree)
{
    // A missing tree counts as removed.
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
    // A link back to dev itself; removal deletes it without entering it, so there is no endless
    // descent.
    ASSERT_TRUE(QFile::link(path("dev"), path("dev/loop")));

    EXPECT_TRUE(removeFolderTree(path("dev")));
    EXPECT_FALSE(QFileInfo::exists(path("dev")));
    EXPECT_TRUE(QFileInfo::exists(path("keep/precious.txt")));

    ASSERT_TRUE(QFile::link(path("keep"), path("linkedTop")));
    // Removing a link to a folder succeeds and leaves the folder it points to with its content.
    EXPECT_TRUE(removeFolderTree(path("linkedTop")));
    EXPECT_TRUE(QFileInfo::exists(path("keep/precious.txt")));
}

// A FIFO anywhere in the tree used to stop the removal, leaving the device
// folder behind at the end of the process.
TEST_F(FileHelpers, removeFolderTreeRemovesFifos)
{
    makeFile("dev/0/own.txt");
    for (const char *fifo : {"dev/pipe", "dev/0/pipe"})
        ASSERT_EQ(::mkfifo(QFile::encodeName(path(fifo)).constData(), 0600), 0) << fifo;
    // FIFOs are removed as entries, at the top and deeper down.
    EXPECT_TRUE(removeFolderTree(path("dev")));
    EXPECT_FALSE(entryExists(path("dev")));
}

TEST_F(FileHelpers, hiddenEntriesLeaveTheTreeStandingAndFail)
{
    makeFile("dev/.hidden");
    makeFile("dev/visible.txt");
    // The hidden entry is kept, so the folder stays and the call fails, yet the visible file is
    // already gone.
    EXPECT_FALSE(removeFolderTree(path("dev")));
    EXPECT_FALSE(QFileInfo::exists(path("dev/visible.txt")));
    EXPECT_TRUE(QFileInfo::exists(path("dev/.hidden")));
}

TEST(NameRule, table)
{
    // Separators, a colon, a NUL, "." and "..", and the empty name are refused; 128 characters are
    // accepted and 129 refused.
    for (const char *good : {"a", "ABC-123", "{0f8fad5b-d9cb-469f-a165-70867728950e}", "name.xml"})
        EXPECT_TRUE(isSafeFileName(good)) << good;
    for (const QString &bad : {QString(), QString("."), QString(".."), QString("a/b"),
             QString("a\\b"), QString("c:"), QString("a") + QChar(0), QString(129, 'x')})
        EXPECT_FALSE(isSafeFileName(bad)) << bad.toStdString();
    EXPECT_TRUE(isSafeFileName(QString(128, 'x')));

    EXPECT_TRUE(isBracedUuid("{0f8fad5b-d9cb-469f-a165-70867728950e}"));
    // A braced UUID must have both braces and the full grouped hexadecimal content; the bare form,
    // path text in braces, empty braces and the empty string all fail.
    for (const char *bad : {"0f8fad5b-d9cb-469f-a165-70867728950e", "{../x}", "{}", ""})
        EXPECT_FALSE(isBracedUuid(bad)) << bad;
}

} // namespace
