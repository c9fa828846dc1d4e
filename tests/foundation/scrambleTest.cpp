/*
 * Checks the scrambler through its two static calls. Encode puts four bytes in front of every
 * input and varies its output from call to call. Decode returns the original only for bytes that
 * encode produced, and it leaves its output argument unchanged whenever it refuses. The refusal
 * tests cover short input, text-like first bytes, single flipped bits, cut or extended data and
 * random bytes, so a change to the format must keep every one of them failing.
 */
#include "scramble.h"

#include <QRandomGenerator>
#include <QSet>

#include <gtest/gtest.h>

namespace {

// Fills a buffer of the given size from the seeded generator, so every run sees the same bytes;
// bounded(256) yields 0 to 255, covering every byte value.
QByteArray randomBytes(QRandomGenerator &random, int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &b : bytes)
        b = char(random.bounded(256));
    return bytes;
}

TEST(Scramble, decodeInvertsEncodeForEveryLength)
{
    QRandomGenerator random(7);
    // Sizes run from one byte to tens of kilobytes and include values next to powers of two; every
    // one must grow by exactly four bytes.
    for (const int size : {1, 2, 3, 4, 5, 8, 255, 256, 4097, 70000}) {
        const QByteArray plain = randomBytes(random, size);
        const QByteArray scrambled = CScramble::encode(plain);
        ASSERT_EQ(scrambled.size(), size + 4) << size;
        // Only inputs of eight bytes or more must differ from the plain bytes after the four-byte
        // header; shorter ones are not checked for that.
        if (size >= 8) {
            EXPECT_NE(scrambled.mid(4), plain) << size;
        }
        QByteArray back;
        ASSERT_TRUE(CScramble::decode(scrambled, back)) << size;
        EXPECT_EQ(back, plain) << size;
    }
}

TEST(Scramble, modeDoesNotChangeTheResult)
{
    const QByteArray plain("<security password=\"x\"/>");
    const QByteArray scrambled = CScramble::encode(plain);
    // The optional third argument of decode is tried at -1, 0 and 1, and each must give back the
    // same plain bytes.
    for (const int mode : {-1, 0, 1}) {
        QByteArray back;
        ASSERT_TRUE(CScramble::decode(scrambled, back, mode));
        EXPECT_EQ(back, plain);
    }
}

TEST(Scramble, twoEncodesOfTheSameContentGenerallyDiffer)
{
    const QByteArray plain("<Dev _model=\"QAD2470\"/>");
    QSet<QByteArray> outputs;
    for (int i = 0; i < 16; ++i)
        outputs.insert(CScramble::encode(plain));
    // Sixteen encodes of one input must give at least two distinct outputs; sixteen identical
    // results would fail.
    EXPECT_GT(outputs.size(), 1);
}

TEST(Scramble, fourBytesOrFewerAreRefusedAndLeaveTheOutput)
{
    // An empty input still encodes to four bytes, yet decode refuses that, as it refuses every
    // input of four bytes or fewer.
    EXPECT_EQ(CScramble::encode(QByteArray()).size(), 4);
    QByteArray out("untouched");
    EXPECT_FALSE(CScramble::decode(CScramble::encode(QByteArray()), out));
    for (int size = 0; size <= 4; ++size)
        EXPECT_FALSE(CScramble::decode(QByteArray(size, char(0x80)), out)) << size;
    EXPECT_EQ(out, QByteArray("untouched"));
}

class ScrambleRefusesText : public testing::TestWithParam<const char *>
{
};

// Refused whatever follows the first byte, so the readers' fall-back to the raw
// bytes always works for these.
TEST_P(ScrambleRefusesText, byItsFirstByte)
{
    const QByteArray text = QByteArray::fromHex(GetParam());
    QByteArray out("untouched");
    EXPECT_FALSE(CScramble::decode(text, out));
    EXPECT_EQ(out, QByteArray("untouched"));

    // The same first byte in front of a validly scrambled body.
    QByteArray forged = CScramble::encode("<Dev/>");
    // Copies the text's first byte over the first header byte of real scrambled data; decode must
    // still refuse, so the first byte alone decides this.
    forged[0] = text[0];
    EXPECT_FALSE(CScramble::decode(forged, out));
}

INSTANTIATE_TEST_SUITE_P(Table, ScrambleRefusesText,
    testing::Values("3c3f786d6c2076657273696f6e3d22312e30223f3e", // <?xml version="1.0"?>
        "3c4465762f3e", // <Dev/>
        "203c4465762f3e", // blank first
        "0a3c4465762f3e", "0d0a3c4465762f3e", "093c4465762f3e",
        "efbbbf3c4465762f3e", // UTF-8 byte-order mark
        "feff003c00440065", "fffe3c0044006500", // UTF-16 marks
        "0000feff0000003c", "fffe00003c000000", // UTF-32 marks
        "3c003f0078006d006c00")); // UTF-16 text without a mark

TEST(Scramble, changedHeaderIsRefused)
{
    const QByteArray plain("<Dev _model=\"QAD2470\"/>");
    const QByteArray scrambled = CScramble::encode(plain);
    for (int i = 0; i < 3; ++i) {
        // In the first header byte only the low six bits are flipped, while the second and third
        // bytes get all eight; every single flip must make decode fail.
        for (int bit = 0; bit < (i == 0 ? 6 : 8); ++bit) {
            QByteArray changed = scrambled;
            changed[i] = char(changed[i] ^ (1 << bit));
            QByteArray out;
            EXPECT_FALSE(CScramble::decode(changed, out)) << i << "/" << bit;
        }
    }
}

TEST(Scramble, changedContentIsRefused)
{
    const QByteArray plain("<Dev _model=\"QAD2470\"><GPI inputs=\"8\"/></Dev>");
    const QByteArray scrambled = CScramble::encode(plain);
    // Flips the lowest bit of each byte from index 3 to the end, one at a time; every such change
    // must be refused.
    for (int i = 3; i < scrambled.size(); ++i) {
        QByteArray changed = scrambled;
        changed[i] = char(changed[i] ^ 0x01);
        QByteArray out;
        EXPECT_FALSE(CScramble::decode(changed, out)) << i;
    }
    QByteArray out;
    // Dropping the last byte or appending one also fails, so decode depends on the exact length as
    // well as on the bytes.
    EXPECT_FALSE(CScramble::decode(scrambled.left(scrambled.size() - 1), out));
    EXPECT_FALSE(CScramble::decode(scrambled + 'x', out));
}

// Bytes that encode did not produce but that begin like scrambled data pass
// only through the check value; with a fixed seed this is deterministic.
TEST(Scramble, arbitraryBytesAreRefused)
{
    QRandomGenerator random(2470);
    int accepted = 0;
    for (int i = 0; i < 20000; ++i) {
        QByteArray bytes = randomBytes(random, 5 + int(random.bounded(60)));
        // Forces the top two bits of the first byte to 1 and 0 and keeps its low six random;
        // bounded(60) gives lengths of 5 to 64 bytes.
        bytes[0] = char(0x80 | (quint8(bytes[0]) & 0x3F));
        QByteArray out;
        accepted += CScramble::decode(bytes, out) ? 1 : 0;
    }
    // Not one of the 20000 samples may decode.
    EXPECT_EQ(accepted, 0);
}

} // namespace
