/*
 * Tests the MD5 helpers: the CMD5 init/update/final context, the one-shot md5Buffer, md5Hex and
 * md5Digest, and the file readers and fileMd5Hex, which can first unscramble a CScramble-encoded
 * file. RFC 1321 reference digests are checked both in one shot and fed in chunks of varied size.
 * Table-driven cases then fix which pointer/count pairs give a digest, give nothing while still
 * succeeding, or are refused. They also fix which kinds of file give a digest of the content, a
 * digest of the raw bytes, or none. Outputs are seeded with a marker so each test can see whether
 * a call appended, overwrote or left them alone.
 */
#include "md5.h"
#include "fileHelpers.h"
#include "scramble.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Upper-case hex MD5 of "abc", the digest most cases here expect.
const QString abcDigest = QStringLiteral("900150983CD24FB0D6963F7D28E17F72");

QString hexOf(const QByteArray &digest)
{
    // Digests come back as raw bytes; upper-case hex matches the form of the reference strings.
    return QString::fromLatin1(digest.toHex().toUpper());
}

// ---- happy flows: the RFC 1321 test suite ------------------------------------

struct Vector
{
    const char *input;
    const char *digest;
};

// Lets gtest name a failing case by its input text instead of dumping the struct's bytes.
void PrintTo(const Vector &v, std::ostream *os)
{
    *os << '"' << v.input << '"';
}

class Md5Vectors : public testing::TestWithParam<Vector>
{
};

TEST_P(Md5Vectors, wholeBufferGivesTheReferenceDigest)
{
    // An empty input is passed as a null pointer with count zero. md5Buffer still gives the
    // empty-message digest for that pair, whereas md5Hex and md5Digest append or set nothing for
    // it.
    const QByteArray input(GetParam().input);
    const QByteArray digest
        = md5Buffer(input.isEmpty() ? nullptr : input.constData(), input.size());
    ASSERT_EQ(digest.size(), CMD5::digestSize);
    EXPECT_EQ(hexOf(digest), QString(GetParam().digest));
}

// Block boundaries fall at every place in turn, so buffering across updates is
// exercised as well as the one-shot path.
TEST_P(Md5Vectors, anySplitIntoUpdatesGivesTheSameDigest)
{
    const QByteArray input(GetParam().input);
    // Chunk sizes straddle the 64-byte MD5 block: 63, 64 and 65 put each update boundary before,
    // on and after a block edge, while 1 and 3 split every block.
    for (const int chunk : {1, 3, 63, 64, 65}) {
        SCOPED_TRACE(chunk);
        CMD5::Context context;
        CMD5::init(context);
        // The last update takes only what is left; for example, 80 bytes in chunks of 63 give
        // updates of 63 and 17. An empty input makes no update at all.
        for (qsizetype at = 0; at < input.size(); at += chunk)
            CMD5::update(
                context, input.constData() + at, qMin<qsizetype>(chunk, input.size() - at));
        QByteArray digest;
        CMD5::final(digest, context);
        EXPECT_EQ(hexOf(digest), QString(GetParam().digest));
    }
}

INSTANTIATE_TEST_SUITE_P(Rfc1321, Md5Vectors,
    testing::Values(Vector{"", "D41D8CD98F00B204E9800998ECF8427E"},
        Vector{"a", "0CC175B9C0F1B6A831C399E269772661"},
        Vector{"abc", "900150983CD24FB0D6963F7D28E17F72"},
        Vector{"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        Vector{"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
        Vector{"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
            "D174AB98D277D9F5A5611C2C9F419D9F"},
        Vector{"1234567890123456789012345678901234567890123456789012345678901234567890"
               "1234567890",
            "57EDF4A22BE3C955AC49DA2E2107B67A"}));

TEST(CMD5, finalLeavesNothingForTheNextDigest)
{
    // The context is reused after final without a new init; the second digest matching "abc" alone
    // shows that final resets the context.
    CMD5::Context context;
    CMD5::init(context);
    CMD5::update(context, "stale", 5);
    QByteArray first;
    CMD5::final(first, context);

    CMD5::update(context, "abc", 3);
    QByteArray second;
    CMD5::final(second, context);
    EXPECT_EQ(hexOf(second), abcDigest);
}

TEST(CMD5, initDiscardsWhatWasAdded)
{
    CMD5::Context context;
    // The update made before init must not carry into the digest taken after init.
    CMD5::update(context, "stale", 5);
    CMD5::init(context);
    CMD5::update(context, "abc", 3);
    QByteArray digest;
    CMD5::final(digest, context);
    EXPECT_EQ(hexOf(digest), abcDigest);
}

TEST(Md5Hex, appendsToWhatTheTextHolds)
{
    QString text = QStringLiteral("md5=");
    // md5Hex appends 32 hex characters rather than replacing the text, so two calls on a cleared
    // text give 64.
    ASSERT_TRUE(md5Hex("abc", 3, text));
    EXPECT_EQ(text, "md5=" + abcDigest);

    text.clear();
    ASSERT_TRUE(md5Hex("abc", 3, text));
    ASSERT_TRUE(md5Hex("abc", 3, text));
    EXPECT_EQ(text.size(), 64);
    EXPECT_EQ(text, abcDigest + abcDigest);
}

// ---- the buffer rules: which inputs give a digest, nothing, or a refusal -------

enum class Outcome { digest, nothing, refused };

// One row of the buffer table: a pointer, a count, and which of the three outcomes md5Hex and
// md5Digest must show.
struct BufferCase
{
    const char *name;
    const char *bytes;
    qsizetype count;
    Outcome outcome;
};

void PrintTo(const BufferCase &c, std::ostream *os)
{
    *os << c.name;
}

class Md5BufferRules : public testing::TestWithParam<BufferCase>
{
};

TEST_P(Md5BufferRules, md5HexAppendsOnlyForBytes)
{
    const BufferCase c = GetParam();
    QString text = QStringLiteral("held");
    // Only a refusal returns false; the nothing case returns true yet leaves the text as "held".
    EXPECT_EQ(md5Hex(c.bytes, c.count, text), c.outcome != Outcome::refused);
    EXPECT_EQ(text, c.outcome == Outcome::digest ? "held" + abcDigest : QString("held"));
}

TEST_P(Md5BufferRules, md5DigestSetsTheDigestOnlyForBytes)
{
    const BufferCase c = GetParam();
    QByteArray digest("untouched");
    EXPECT_EQ(md5Digest(c.bytes, c.count, digest), c.outcome != Outcome::refused);
    if (c.outcome == Outcome::digest)
        EXPECT_EQ(hexOf(digest), abcDigest);
    else
        EXPECT_EQ(digest, QByteArray("untouched"));
}

// A null pointer counts as no bytes only with count zero. Bytes with count zero, null with a
// positive count, and any negative count are all refused.
INSTANTIATE_TEST_SUITE_P(Table, Md5BufferRules,
    testing::Values(BufferCase{"bytesWithCount", "abc", 3, Outcome::digest},
        BufferCase{"noBytesNoCount", nullptr, 0, Outcome::nothing},
        BufferCase{"bytesWithoutCount", "abc", 0, Outcome::refused},
        BufferCase{"countWithoutBytes", nullptr, 3, Outcome::refused},
        BufferCase{"negativeCount", "abc", -1, Outcome::refused},
        BufferCase{"negativeCountWithoutBytes", nullptr, -1, Outcome::refused}),
    [](const testing::TestParamInfo<BufferCase> &info) { return std::string(info.param.name); });

// ---- files, plain and scrambled ----------------------------------------------

enum class FileKind { missing, empty, plain, scrambled, scrambledEmptyContent, folder, pipe };

// What a file's digest is expected to be taken over.
enum class Digest { none, plainContent, rawBytes };

// One file row: the kind of entry made on disk, whether to unscramble, the expected results of the
// read and of fileMd5Hex, and what the digest covers.
struct FileCase
{
    const char *name;
    FileKind kind;
    bool unscramble;
    bool readOk; // readFileBuffer, or readUnscrambledFileBuffer with the flag
    bool hexOk; // fileMd5Hex
    Digest digest;
};

void PrintTo(const FileCase &c, std::ostream *os)
{
    *os << c.name;
}

class Md5Files : public testing::TestWithParam<FileCase>
{
protected:
    // Each test gets a fresh temporary folder, so every case can make its entry under the same
    // name "file".
    QTemporaryDir temp;
    const QByteArray content = "abc";

    // Builds the entry the case names at one fixed path and returns that path; for missing it
    // creates nothing.
    QString make(FileKind kind)
    {
        const QString path = temp.filePath(QStringLiteral("file"));
        switch (kind) {
        case FileKind::missing:
            break;
        case FileKind::empty:
            EXPECT_TRUE(writeFile(path, QByteArray()));
            break;
        case FileKind::plain:
            EXPECT_TRUE(writeFile(path, content));
            break;
        case FileKind::scrambled:
            EXPECT_TRUE(writeFile(path, CScramble::encode(content)));
            break;
        case FileKind::scrambledEmptyContent:
            EXPECT_TRUE(writeFile(path, CScramble::encode(QByteArray())));
            break;
        case FileKind::folder:
            EXPECT_TRUE(QDir().mkpath(path));
            break;
        case FileKind::pipe:
            // Mode 0600 gives the owner read and write only; a nonzero return marks the case as
            // failed.
            EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
            break;
        }
        return path;
    }

    // Reads the bytes on disk unchanged, for cases whose digest covers the scrambled form.
    static QByteArray rawBytes(const QString &path)
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }
};

TEST_P(Md5Files, readBufferFollowsTheRules)
{
    const FileCase c = GetParam();
    const QString path = make(c.kind);
    QByteArray buffer("untouched");
    const bool ok
        = c.unscramble ? readUnscrambledFileBuffer(path, buffer) : readFileBuffer(path, buffer);
    EXPECT_EQ(ok, c.readOk);
    // A failed read must leave the marker in place; a successful one holds either the decoded
    // content or the raw bytes.
    if (!c.readOk)
        EXPECT_EQ(buffer, QByteArray("untouched"));
    else if (c.digest == Digest::plainContent)
        EXPECT_EQ(buffer, content);
    else
        EXPECT_EQ(buffer, rawBytes(path));
}

TEST_P(Md5Files, fileMd5HexFollowsTheRules)
{
    const FileCase c = GetParam();
    const QString path = make(c.kind);
    QString text = QStringLiteral("held");
    EXPECT_EQ(fileMd5Hex(path, text, c.unscramble), c.hexOk);
    // Digest::none means fileMd5Hex appended nothing, whether it returned true, as for a missing
    // file, or false.
    switch (c.digest) {
    case Digest::none:
        EXPECT_EQ(text, QString("held"));
        break;
    case Digest::plainContent:
        EXPECT_EQ(text, "held" + abcDigest);
        break;
    case Digest::rawBytes: {
        const QByteArray raw = rawBytes(path);
        EXPECT_EQ(text, "held" + hexOf(md5Buffer(raw.constData(), raw.size())));
        break;
    }
    }
}

// A missing file reads false but hashes true with nothing appended. An empty file and scrambled
// empty content both fail. A scrambled file read without unscrambling hashes its raw bytes.
INSTANTIATE_TEST_SUITE_P(Table, Md5Files,
    testing::Values(
        // No file: a digest that matches nothing, not a failure.
        FileCase{"missing", FileKind::missing, false, false, true, Digest::none},
        FileCase{"missingUnscrambled", FileKind::missing, true, false, true, Digest::none},
        FileCase{"empty", FileKind::empty, false, false, false, Digest::none},
        FileCase{"emptyUnscrambled", FileKind::empty, true, false, false, Digest::none},
        FileCase{"plain", FileKind::plain, false, true, true, Digest::plainContent},
        // No fall-back to the raw bytes when the content must unscramble.
        FileCase{"plainUnscrambled", FileKind::plain, true, false, false, Digest::none},
        FileCase{"scrambled", FileKind::scrambled, false, true, true, Digest::rawBytes},
        FileCase{
            "scrambledUnscrambled", FileKind::scrambled, true, true, true, Digest::plainContent},
        FileCase{"scrambledEmptyContentUnscrambled", FileKind::scrambledEmptyContent, true, false,
            false, Digest::none},
        FileCase{"folder", FileKind::folder, false, false, false, Digest::none},
        FileCase{"folderUnscrambled", FileKind::folder, true, false, false, Digest::none},
        // A pipe with no writer would block an open for reading forever.
        FileCase{"pipe", FileKind::pipe, false, false, false, Digest::none},
        FileCase{"pipeUnscrambled", FileKind::pipe, true, false, false, Digest::none}),
    [](const testing::TestParamInfo<FileCase> &info) { return std::string(info.param.name); });

TEST(Md5ScrambledFiles, digestOfTheContentStaysAcrossRescrambling)
{
    // Encoding is randomized, so two encodes of one content give different bytes. With
    // unscrambling, both files hash to the content's digest; without it, they hash to different
    // digests.
    QTemporaryDir temp;
    const QByteArray content("<pnlLib libID=\"a\" name=\"Lobby\"/>");
    const QString first = temp.filePath("first.ce3");
    const QString second = temp.filePath("second.ce3");
    const QByteArray firstBytes = CScramble::encode(content);
    QByteArray secondBytes = CScramble::encode(content);
    // Two encodes differ in all but a few draws; draw again until they do.
    for (int i = 0; i < 64 && secondBytes == firstBytes; ++i)
        secondBytes = CScramble::encode(content);
    ASSERT_NE(secondBytes, firstBytes);
    ASSERT_TRUE(writeFile(first, firstBytes));
    ASSERT_TRUE(writeFile(second, secondBytes));

    QString firstHex;
    QString secondHex;
    ASSERT_TRUE(fileMd5Hex(first, firstHex, true));
    ASSERT_TRUE(fileMd5Hex(second, secondHex, true));
    EXPECT_EQ(firstHex, secondHex);
    EXPECT_EQ(firstHex, hexOf(md5Buffer(content.constData(), content.size())));

    QString firstRawHex;
    QString secondRawHex;
    ASSERT_TRUE(fileMd5Hex(first, firstRawHex, false));
    ASSERT_TRUE(fileMd5Hex(second, secondRawHex, false));
    EXPECT_NE(firstRawHex, secondRawHex);
}

} // namespace
