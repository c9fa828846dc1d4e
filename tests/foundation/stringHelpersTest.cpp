/*
 * Pins down the string helpers with tables: cutting at the nth separator, plain split and join,
 * UTF-8 truncation to a byte limit, decoding zero-terminated or length-limited byte fields, and
 * strict reading of decimal text into a quint32. Each row gives an input and its exact expected
 * output, so a new case needs only a new row. The PrintTo overloads give gtest a short readable
 * label for a failing row instead of a raw byte dump.
 */
#include "stringHelpers.h"

#include <gtest/gtest.h>

namespace {

// One splitInTwo row: n picks the separator to cut at, separator is the text searched for, and
// first and second are the two expected halves.
struct SplitInTwoCase
{
    const char *text;
    int n;
    const char *separator;
    const char *first;
    const char *second;
};

// Prints only the text and n, which together identify the row in a failure message.
void PrintTo(const SplitInTwoCase &c, std::ostream *os)
{
    *os << '"' << c.text << "\" n=" << c.n;
}

class SplitInTwo : public testing::TestWithParam<SplitInTwoCase>
{};

TEST_P(SplitInTwo, cutsAtTheNthSeparator)
{
    const SplitInTwoCase c = GetParam();
    const QStringList parts = splitInTwo(c.text, c.n, c.separator);
    // Every row expects exactly two parts, even when the text holds no separator.
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts[0], QString(c.first));
    EXPECT_EQ(parts[1], QString(c.second));
}

// The rows show n counting from 0: n of 1 and n of -2 both cut "a/b/c" at its second slash. An n
// past the last separator leaves the whole text first and an empty second part. A text without the
// separator gives itself and an empty part at n 0, but itself twice at n -1. An empty text gives
// two empty parts.
INSTANTIATE_TEST_SUITE_P(Table, SplitInTwo,
                         testing::Values(SplitInTwoCase{"k=v=w", 0, "=", "k", "v=w"},
                                         SplitInTwoCase{"abc", 0, "=", "abc", ""},
                                         SplitInTwoCase{"a/b/c", 1, "/", "a/b", "c"},
                                         SplitInTwoCase{"a/b/c", -2, "/", "a/b", "c"},
                                         SplitInTwoCase{"a/b/c", 5, "/", "a/b/c", ""},
                                         SplitInTwoCase{"abc", -1, "/", "abc", "abc"},
                                         SplitInTwoCase{"", 0, "=", "", ""}));

TEST(SplitText, keepsEmptyPartsAndCase)
{
    // splitText keeps empty parts, returns one empty part for an empty text, and matches
    // case-sensitively, so "X" does not split on "x".
    EXPECT_EQ(splitText("a,,b", ","), QStringList({"a", "", "b"}));
    EXPECT_EQ(splitText("", ","), QStringList({""}));
    EXPECT_EQ(splitText("aXbxc", "x"), QStringList({"aXb", "c"}));
    // Joining an empty list gives an empty string; empty middle parts still get their separators.
    EXPECT_EQ(joinText({}, ","), QString());
    EXPECT_EQ(joinText({"a", "", "b"}, ","), QString("a,,b"));
    EXPECT_EQ(joinPair("k", "v", "="), QString("k=v"));
}

// One truncation row: the limit in bytes and the exact UTF-8 bytes expected.
struct TruncateCase
{
    QString text;
    int limit;
    QByteArray expected;
};

TEST(Utf8Truncate, resultStaysBelowTheLimit)
{
    const QString threeByte = QString::fromUtf8("\xE3\x81\x82\xE3\x81\x84\xE3\x81\x86"); // 3 x 3 bytes
    // The result must stay strictly below the limit. "abcdef" at 4 keeps three bytes. Three
    // three-byte characters keep two (six bytes) at a limit of 7 and none at a limit of 3. A limit
    // of zero or below returns the whole text unchanged.
    const TruncateCase cases[] = {
        {"abcdef", 4, "abc"},
        {"abc", 0, "abc"},
        {"abc", -3, "abc"},
        {"abc", 1, ""},
        {"abc", 4, "abc"},
        {threeByte, 7, threeByte.left(2).toUtf8()},
        {threeByte, 3, ""},
        {"", 5, ""},
        // A four-byte character is kept whole or left out, never cut in half.
        {QString::fromUtf8("a\xF0\x9F\x98\x80"), 5, "a"},
        {QString::fromUtf8("a\xF0\x9F\x98\x80"), 6, "a\xF0\x9F\x98\x80"},
        // A label of a megabyte is cut as quickly as a short one.
        {QString(1024 * 1024, QLatin1Char('n')), 32, QByteArray(31, 'n')},
    };
    for (const TruncateCase &c : cases)
        EXPECT_EQ(utf8Truncate(c.text, c.limit), c.expected) << c.text.toStdString() << " " << c.limit;
}

TEST(FromUtf8, stopsAtZeroAndAtTheField)
{
    // fromUtf8Bytes stops at the first zero byte, so "ab\0cd" reads as "ab".
    EXPECT_EQ(fromUtf8Bytes(QByteArray("ab\0cd", 5)), QString("ab"));
    EXPECT_EQ(fromUtf8Bytes(QByteArray("abcd")), QString("abcd"));

    const QByteArray full(40, 'x');
    // fromUtf8Limited reads at most the limit in bytes and stops earlier at a zero byte; a limit
    // of 0 reads the whole field.
    EXPECT_EQ(fromUtf8Limited(full, 40), QString(40, 'x'));
    EXPECT_EQ(fromUtf8Limited(QByteArray("ab\0cd", 5), 40), QString("ab"));
    EXPECT_EQ(fromUtf8Limited(QByteArray("abcdef"), 3), QString("abc"));
    EXPECT_EQ(fromUtf8Limited(QByteArray("abc"), 0), QString("abc"));

    // A limit larger than the field never reads past its end.
    EXPECT_EQ(fromUtf8Limited(QByteArray("abc"), 4096), QString("abc"));

    // A multi-byte character cut by the limit decodes to a replacement character.
    const QByteArray cut = QByteArray("a") + QByteArray("\xE3\x81\x82");
    // The limit of 2 keeps "a" and only the first byte of the three-byte sequence, which must
    // decode to one replacement character.
    const QString decoded = fromUtf8Limited(cut, 2);
    ASSERT_EQ(decoded.size(), 2);
    EXPECT_EQ(decoded.at(0), QChar('a'));
    EXPECT_EQ(decoded.at(1), QChar(QChar::ReplacementCharacter));
}

// One decimal row; value is the expected result only when accepted is true.
struct decimalCase
{
    const char *text;
    bool accepted;
    quint32 value; // meaningful when accepted
};

void PrintTo(const decimalCase &c, std::ostream *os)
{
    *os << '"' << c.text << '"';
}

class DecimalNumber : public testing::TestWithParam<decimalCase>
{};

TEST_P(DecimalNumber, takesPlainDigitsOnly)
{
    const decimalCase c = GetParam();
    // 77 serves as a sentinel: on refusal readDecimalNumber must leave value as it was.
    const quint32 untouched = 77;
    quint32 value = untouched;
    EXPECT_EQ(readDecimalNumber(QString::fromUtf8(c.text), value), c.accepted);
    EXPECT_EQ(value, c.accepted ? c.value : untouched);
    // isDecimalNumber must agree with readDecimalNumber on every row.
    EXPECT_EQ(isDecimalNumber(QString::fromUtf8(c.text)), c.accepted);
}

// Leading zeros are allowed in any amount, even past ten digits, as long as the value fits;
// 4294967295, the largest quint32, is the upper bound.
INSTANTIATE_TEST_SUITE_P(Accepted, DecimalNumber,
    testing::Values(decimalCase{"0", true, 0}, decimalCase{"1", true, 1},
        decimalCase{"99", true, 99}, decimalCase{"20012", true, 20012},
        decimalCase{"4294967295", true, 4294967295u}, decimalCase{"01", true, 1},
        decimalCase{"00", true, 0}, decimalCase{"08", true, 8}, decimalCase{"020012", true, 20012},
        decimalCase{"00000000000000000001", true, 1},
        decimalCase{"0004294967295", true, 4294967295u}));

// Refused: empty text, any whitespace or sign, an exponent, a hex prefix, a decimal point,
// non-ASCII digits, and any value above 4294967295, with or without leading zeros.
INSTANTIATE_TEST_SUITE_P(Refused, DecimalNumber,
    testing::Values(decimalCase{"", false, 0}, decimalCase{" 1 ", false, 0},
        decimalCase{" 1", false, 0}, decimalCase{"1 ", false, 0},
        decimalCase{"+20012", false, 0}, decimalCase{"-1", false, 0},
        decimalCase{"+0", false, 0}, decimalCase{"1e3", false, 0},
        decimalCase{"0x10", false, 0}, decimalCase{"1.0", false, 0},
        decimalCase{"4294967296", false, 0}, decimalCase{"99999999999999999999", false, 0},
        decimalCase{"\xd9\xa1", false, 0}, // a digit of another script
        decimalCase{"\xef\xbc\x91", false, 0}, // a full-width digit
        decimalCase{"1\t", false, 0}, decimalCase{"\n1", false, 0},
        decimalCase{"04294967296", false, 0}));

// A number's written forms name one thing; what is no number stays as it is,
// for the reader to refuse.
TEST(CanonicalDecimal, givesANumberOneFormAndLeavesOtherTextsAlone)
{
    // canonicalDecimal strips leading zeros and keeps one "0" for an all-zero text. It returns
    // every other text unchanged, including digits too large for a quint32, so the reader still
    // sees and refuses them.
    for (const auto &[text, canonical] :
        {std::pair{"7", "7"}, {"007", "7"}, {"0", "0"}, {"000", "0"}, {"020012", "20012"},
            {"", ""}, {"+7", "+7"}, {" 7", " 7"}, {"x7", "x7"}, {"4294967296", "4294967296"}}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(canonicalDecimal(QString::fromLatin1(text)), QString::fromLatin1(canonical));
    }
}

} // namespace
