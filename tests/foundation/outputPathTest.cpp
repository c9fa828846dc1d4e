/*
 * Tests isOutputFilePath and writeOutputFile against a table of paths prepared in a temporary
 * folder, which always holds a target.csv reading "before". Only an absolute path naming a new or
 * existing plain file in an existing folder is accepted, and both functions must agree. An
 * accepted write must leave exactly the written bytes. Afterwards the folder must list the same
 * entries plus any new file, which also checks links, their targets and any leftover temporary
 * file.
 */
#include "outputPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <sys/stat.h>

namespace {

const QByteArray before = "before";
const QByteArray written = "written";

// What is at the named place before the write, and what must be there after.
struct OutputRow
{
    const char *label;
    // Prepares the folder and answers the path handed to the write.
    std::function<QString(const QTemporaryDir &)> prepare;
    // Whether both functions must accept the path.
    bool accepted;
};

void PrintTo(const OutputRow &row, std::ostream *out)
{
    *out << row.label;
}

QString plain(const QTemporaryDir &temp, const QString &name)
{
    return temp.filePath(name);
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    // Gives empty bytes when the file cannot be opened, so a missing file compares as empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool makeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    // Succeeds only if every byte was written.
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

class OutputPath : public ::testing::TestWithParam<OutputRow>
{
};

TEST_P(OutputPath, writesOnlyToAPlainFileInAnExistingFolder)
{
    const OutputRow &row = GetParam();
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    ASSERT_TRUE(makeFile(temp.filePath("target.csv"), before));
    const QString path = row.prepare(temp);
    const QDir folder(temp.path());
    const auto entries
        = [&] { return folder.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot); };
    QStringList expected = entries();
    // An accepted new file joins the expected listing; an existing one is not added twice.
    if (row.accepted && !expected.contains(QFileInfo(path).fileName()))
        expected.append(QFileInfo(path).fileName());

    EXPECT_EQ(isOutputFilePath(path), row.accepted);
    EXPECT_EQ(writeOutputFile(path, written), row.accepted);
    if (row.accepted) {
        EXPECT_EQ(contentOf(path), written);
    }
    // Whatever a link points to stays as it was, and no temporary file is left.
    const bool targetWritten = row.accepted && QFileInfo(path).fileName() == "target.csv";
    EXPECT_EQ(contentOf(temp.filePath("target.csv")), targetWritten ? written : before);
    expected.sort();
    EXPECT_EQ(entries(), expected);
}

const OutputRow rows[] = {
    {"newFile", [](const QTemporaryDir &t) { return plain(t, "out.csv"); }, true},
    {"existingFileTruncated", [](const QTemporaryDir &t) { return plain(t, "target.csv"); }, true},
    {"empty", [](const QTemporaryDir &) { return QString(); }, false},
    {"relative", [](const QTemporaryDir &) { return QStringLiteral("out.csv"); }, false},
    {"relativeWithDots",
        [](const QTemporaryDir &t) {
            // Names the temporary path relative to the working folder, so even a relative path
            // that reaches a real place is refused.
            return QDir::current().relativeFilePath(t.filePath("out.csv"));
        },
        false},
    {"folderMissing", [](const QTemporaryDir &t) { return plain(t, "missing/out.csv"); }, false},
    {"endsInSlash",
        [](const QTemporaryDir &t) {
            QDir(t.path()).mkdir("sub");
            return plain(t, "sub/");
        },
        false},
    {"folder",
        [](const QTemporaryDir &t) {
            QDir(t.path()).mkdir("sub");
            return plain(t, "sub");
        },
        false},
    {"dotDot", [](const QTemporaryDir &t) { return plain(t, ".."); }, false},
    {"fifo",
        [](const QTemporaryDir &t) {
            const QString path = plain(t, "out.csv");
            ::mkfifo(QFile::encodeName(path).constData(), 0600);
            return path;
        },
        false},
    {"linkToFile",
        [](const QTemporaryDir &t) {
            QFile::link(t.filePath("target.csv"), t.filePath("out.csv"));
            return plain(t, "out.csv");
        },
        false},
    {"danglingLink",
        [](const QTemporaryDir &t) {
            QFile::link(t.filePath("nowhere.csv"), t.filePath("out.csv"));
            return plain(t, "out.csv");
        },
        false},
    {"withNul", [](const QTemporaryDir &t) { return plain(t, QString("out") + QChar(0) + ".csv"); },
        false},
};

INSTANTIATE_TEST_SUITE_P(Paths, OutputPath, ::testing::ValuesIn(rows),
    [](const ::testing::TestParamInfo<OutputRow> &info) { return std::string(info.param.label); });

// A write through a dangling link fails, leaves the link in place and creates nothing at the
// link's target name.
TEST(OutputPathLinks, aDanglingLinkNeverCreatesItsTarget)
{
    QTemporaryDir temp;
    ASSERT_TRUE(QFile::link(temp.filePath("nowhere.csv"), temp.filePath("out.csv")));
    EXPECT_FALSE(writeOutputFile(temp.filePath("out.csv"), written));
    EXPECT_FALSE(QFileInfo::exists(temp.filePath("nowhere.csv")));
    EXPECT_TRUE(QFileInfo(temp.filePath("out.csv")).isSymLink());
}

} // namespace
