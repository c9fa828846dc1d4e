/*
 * Tests workingFolder, which on construction makes a folder named after the device id under a base
 * folder and deletes it on destruction. The constructor takes the id, a base folder (empty selects
 * a default under the user's settings folder) and a third argument passed as null in these tests;
 * isMade, deviceFolder and baseFolder report the outcome, and refusals are logged where a
 * messageLog can catch them. A lock file, named by lockFileName, stays in the device folder while
 * its owner lives, so a second owner of the same id is turned away, and only the first process on
 * the default base clears stale folders there.
 */
#include "workingFolder.h"
#include "fileHelpers.h"
#include "messageLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

class WorkingFolder : public testing::Test
{
protected:
    QTemporaryDir temp;
    QString path(const QString &relative) const { return temp.filePath(relative); }
    bool exists(const QString &relative) const { return QFileInfo::exists(path(relative)); }
    void makeFile(const QString &relative)
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path(relative)).path()));
        ASSERT_TRUE(writeFile(path(relative), "x"));
    }
    // Hidden and system entries are listed too, so lock files and dotfiles count.
    QStringList entries(const QString &relative) const
    {
        return QDir(path(relative))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
};

TEST_F(WorkingFolder, makesAPrivateDeviceFolderAndDeletesItWithoutFollowingLinks)
{
    makeFile("base/sibling/keep.txt");
    makeFile("outside/target.txt");
    QString folder;
    {
        // The device folder is removed when this scope ends.
        workingFolder working("A", path("base"), nullptr);
        ASSERT_TRUE(working.isMade());
        folder = working.deviceFolder();
        EXPECT_EQ(folder, path("base") + "/A");
        EXPECT_EQ(working.baseFolder(), path("base"));

        struct stat info;
        ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &info), 0);
        // Only the permission bits are compared: owner read, write and search, nothing for group
        // or others.
        EXPECT_EQ(info.st_mode & 0777, 0700u);

        makeFile("base/A/marshaller.xml");
        makeFile("base/A/1/sceneTable.xml");
        // The link inside the device folder points outside; deleting the folder must remove the
        // link and leave its target alone.
        ASSERT_TRUE(QFile::link(path("outside"), path("base/A/1/link")));
    }
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_TRUE(exists("base/sibling/keep.txt"));
    EXPECT_TRUE(exists("outside/target.txt"));
}

TEST_F(WorkingFolder, refusedDeviceIdsCreateAndDeleteNothing)
{
    makeFile("base/keep.txt");
    makeFile("base/sub/keep.txt");
    // Empty, dot names, both separators, a drive-like colon, 129 characters and an embedded NUL;
    // the log check below is skipped for the empty id.
    const QString refused[] = {"", ".", "..", "a/b", "a\\b", "c:", QString(129, 'x'),
        QStringLiteral("a") + QChar(0) + "b"};
    for (const QString &id : refused) {
        messageLog log;
        {
            workingFolder working(id, path("base/sub"), nullptr);
            EXPECT_FALSE(working.isMade()) << id.toStdString();
            EXPECT_TRUE(working.deviceFolder().isEmpty());
            EXPECT_TRUE(working.baseFolder().isEmpty());
        }
        // Nothing may appear in or vanish from base or base/sub.
        EXPECT_EQ(entries("base"), QStringList({"keep.txt", "sub"})) << id.toStdString();
        EXPECT_EQ(entries("base/sub"), QStringList({"keep.txt"})) << id.toStdString();
        if (!id.isEmpty()) {
            EXPECT_TRUE(log.contains("workingFolder::workingFolder() device UID refused"));
        }
    }
}

TEST_F(WorkingFolder, aSecondOwnerOfTheSameDeviceTouchesNothing)
{
    workingFolder first("A", path("base"), nullptr);
    ASSERT_TRUE(first.isMade());
    makeFile("base/A/marshaller.xml");
    {
        messageLog log;
        // The same id while the first owner lives is refused with "in use", and the first owner's
        // file stays.
        workingFolder second("A", path("base"), nullptr);
        EXPECT_FALSE(second.isMade());
        EXPECT_TRUE(log.contains("workingFolder::workingFolder() device folder in use"));
    }
    EXPECT_TRUE(exists("base/A/marshaller.xml"));

    // Another device in the same base is independent.
    workingFolder other("B", path("base"), nullptr);
    EXPECT_TRUE(other.isMade());
}

TEST_F(WorkingFolder, aFolderLeftByACrashedRunIsEmptiedAndOwned)
{
    makeFile("base/A/marshaller.xml");
    makeFile("base/A/.hidden");
    makeFile("base/A/pnl/lib.xml");
    makeFile("outside/target.txt");
    ASSERT_TRUE(QFile::link(path("outside"), path("base/A/link")));
    // Owner rwx plus others read and search (0705), so the check below shows the mode is reset to
    // 0700.
    ASSERT_TRUE(QFile::setPermissions(path("base/A"),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
            | QFile::ExeOther));
    {
        workingFolder working("A", path("base"), nullptr);
        ASSERT_TRUE(working.isMade());
        // The leftover file, the hidden file, the subfolder and the link are gone; only the lock
        // file remains.
        EXPECT_EQ(entries("base/A"), QStringList({workingFolder::lockFileName()}));
        struct stat info;
        ASSERT_EQ(::stat(QFile::encodeName(path("base/A")).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
    }
    EXPECT_FALSE(exists("base/A"));
    EXPECT_TRUE(exists("outside/target.txt"));
}

TEST_F(WorkingFolder, aLinkInPlaceOfTheDeviceFolderIsRefused)
{
    makeFile("outside/target.txt");
    ASSERT_TRUE(QDir().mkpath(path("base")));
    // A link stands where the device folder would go; it is refused, left in place, and nothing is
    // created behind it.
    ASSERT_TRUE(QFile::link(path("outside"), path("base/A")));
    {
        messageLog log;
        workingFolder working("A", path("base"), nullptr);
        EXPECT_FALSE(working.isMade());
        EXPECT_TRUE(log.contains("workingFolder::workingFolder() create device folder error"));
    }
    EXPECT_TRUE(QFileInfo(path("base/A")).isSymLink());
    EXPECT_EQ(entries("outside"), QStringList({"target.txt"}));
}

// The default base lies under the user's settings folder, here a temporary one.
class DefaultBase : public WorkingFolder
{
protected:
    // These names and the user-scope INI path place the default base at
    // config/<organisation>/<application> in the temporary tree; TearDown restores the names.
    void SetUp() override
    {
        savedName = QCoreApplication::applicationName();
        savedOrganisation = QCoreApplication::organizationName();
        QCoreApplication::setApplicationName("QAD2470");
        QCoreApplication::setOrganizationName("Ostrel");
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, path("config"));
    }
    void TearDown() override
    {
        QCoreApplication::setApplicationName(savedName);
        QCoreApplication::setOrganizationName(savedOrganisation);
    }
    QString base() const { return path("config/Ostrel/QAD2470"); }

    QString savedName;
    QString savedOrganisation;
};

TEST_F(DefaultBase, theFirstProcessClearsStaleFoldersLaterOnesDoNot)
{
    makeFile("config/Ostrel/QAD2470/old1/marshaller.xml");
    makeFile("config/Ostrel/QAD2470/old2/1/sceneTable.xml");
    makeFile("config/Ostrel/QAD2470/loose.txt");
    {
        workingFolder first("A", QString(), nullptr);
        ASSERT_TRUE(first.isMade());
        EXPECT_EQ(first.baseFolder(), base());
        EXPECT_EQ(first.deviceFolder(), base() + "/A");
        // The first owner cleared old1 and old2 but kept the loose file, and its lock file now
        // sits in the base.
        EXPECT_EQ(entries("config/Ostrel/QAD2470"),
            QStringList({"A", "loose.txt", workingFolder::lockFileName()}));

        makeFile("config/Ostrel/QAD2470/old3/marshaller.xml");
        workingFolder second("B", QString(), nullptr);
        ASSERT_TRUE(second.isMade());
        EXPECT_TRUE(exists("config/Ostrel/QAD2470/old3/marshaller.xml"));
    }
    // The base keeps its lock file after both owners end; the next owner, finding no live holder,
    // clears old3 as the first again.
    EXPECT_EQ(entries("config/Ostrel/QAD2470"),
        QStringList({"loose.txt", "old3", workingFolder::lockFileName()}));

    // With every process gone, the next one is first again.
    workingFolder next("C", QString(), nullptr);
    EXPECT_FALSE(exists("config/Ostrel/QAD2470/old3"));
}

TEST_F(DefaultBase, aFolderInUseIsNeverClearedAsStale)
{
    // A process that got its device folder while the first one cleared.
    workingFolder running("A", base(), nullptr);
    ASSERT_TRUE(running.isMade());
    makeFile("config/Ostrel/QAD2470/A/marshaller.xml");
    workingFolder first("B", QString(), nullptr);
    ASSERT_TRUE(first.isMade());
    EXPECT_TRUE(exists("config/Ostrel/QAD2470/A/marshaller.xml"));
}

TEST_F(DefaultBase, anUnusableApplicationNameClearsNothing)
{
    makeFile("config/Ostrel/old/marshaller.xml");
    makeFile("config/Ostrel/QAD2470/old/marshaller.xml");
    // (An empty name is never seen: Qt then falls back to the program file's name.)
    for (const QString &name :
        {QStringLiteral(".."), QStringLiteral("a/b"), QStringLiteral("a:b")}) {
        QCoreApplication::setApplicationName(name);
        messageLog log;
        workingFolder working("A", QString(), nullptr);
        EXPECT_FALSE(working.isMade());
        EXPECT_TRUE(log.contains("workingFolder::workingFolder() application name refused"));
        EXPECT_TRUE(exists("config/Ostrel/old/marshaller.xml"));
        EXPECT_TRUE(exists("config/Ostrel/QAD2470/old/marshaller.xml"));
    }
}

} // namespace
