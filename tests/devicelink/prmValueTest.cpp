/*
 * Checks the prmValue helpers on their own, without a device: the mapping between type numbers 1
 * to 12 and wire type codes, encodePrmValue's big-endian bytes per type, decodePrmValue's reading
 * of bytes into "val", and appendPrmBlock's layout of address, type code and optional value in a
 * requestBlock. Blocks are compared as bytes through blockBytes. A zero code or type stands for
 * "unknown" in both directions.
 */
#include "exchanges/prmValue.h"
#include "exchanges/requestBlock.h"
#include "sessionTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace prmValue;

namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

QVariantMap address()
{
    // cpt 70000 exceeds 16 bits and is expected as a u32 in the block; each field has a distinct
    // value, so a swapped field would show.
    return {{"mem", 1}, {"cpt", 70000}, {"elm", 2}, {"xPos", 3}, {"yPos", 4}, {"prmNo", 5},
        {"index", 6}};
}

} // namespace

TEST(PrmValueTest, TypeCodesRoundTripAndUnknownCodesGiveZero)
{
    // The codes are listed in type order, so codes[type - 1] is the code of a type.
    const quint16 codes[] = {0x0001, 0x0002, 0x0004, 0x0101, 0x0102, 0x0104, 0x0201, 0x0202, 0x0204,
        0x0404, 0x0301, 0x0408};
    for (quint32 type = 1; type <= 12; ++type) {
        EXPECT_EQ(prmTypeCode(type), codes[type - 1]) << type;
        EXPECT_EQ(prmTypeFromCode(codes[type - 1]), int(type)) << type;
    }
    for (quint32 type : {0u, 13u, 0xFFFFFFFFu})
        EXPECT_EQ(prmTypeCode(type), 0) << type;
    for (quint16 code : {0x0000, 0x0003, 0x0401, 0x0302, 0xFFFF})
        EXPECT_EQ(prmTypeFromCode(code), 0) << code;
}

// Values wider than their type keep only the low bytes: 300 = 0x012C becomes 2c as type 1.
// Negative values use two's complement, a numeric string converts like a number, and types 10 and
// 12 are IEEE floats of 4 and 8 bytes. Texts are UTF-8 plus a zero terminator, so "" becomes 00.
TEST(PrmValueTest, ValuesEncodeBigEndianByType)
{
    struct Case
    {
        quint32 type;
        QVariant val;
        const char *bytes;
    };
    const Case cases[] = {
        {1, -1, "ff"},
        {1, 300, "2c"},
        {2, -2, "fffe"},
        {3, -2, "fffffffe"},
        {4, 300, "2c"},
        {5, 258, "0102"},
        {6, 258, "00000102"},
        {6, "258", "00000102"},
        {7, 0x7F, "7f"},
        {8, 0x1234, "1234"},
        {9, -1, "ffffffff"},
        {10, 1.5, "3fc00000"},
        {12, -2.0, "c000000000000000"},
        {11, "abc", "61626300"},
        {11, "", "00"},
        {11, QString::fromUtf8("\xc3\xa9"), "c3a900"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(
            testing::Message() << "type " << c.type << " " << c.val.toString().toStdString());
        QByteArray bytes;
        ASSERT_TRUE(encodePrmValue({{"type", c.type}, {"val", c.val}}, true, bytes));
        EXPECT_EQ(bytes.toHex(), QByteArray(c.bytes));
    }
}

TEST(PrmValueTest, TextsAreCutByWholeCharactersToMaxLengthOnlyWhenAsked)
{
    struct Case
    {
        const char *text;
        QVariant maxLength;
        bool textLimit;
        const char *bytes;
    };
    // maxLength counts bytes including the terminator: 3 leaves "ab" plus 00, while absent, 0 or
    // at least the full size leave the text whole. With textLimit false nothing is cut.
    const Case cases[] = {
        {"abc", {}, true, "61626300"},
        {"abc", 0, true, "61626300"},
        {"abc", 4, true, "61626300"},
        {"abc", 3, true, "616200"},
        {"abc", 1, true, "00"},
        {"abc", 3, false, "61626300"}, // the list write never cuts
        // "aé": the two-byte character would straddle the limit, so it goes whole.
        {"a\xc3\xa9", 3, true, "6100"},
        {"a\xc3\xa9", 4, true, "61c3a900"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " max " << c.maxLength.toString().toStdString()
                                        << (c.textLimit ? " limited" : " unlimited"));
        QVariantMap map{{"type", 11}, {"val", QString::fromUtf8(c.text)}};
        if (c.maxLength.isValid())
            map.insert("maxLength", c.maxLength);
        QByteArray bytes;
        ASSERT_TRUE(encodePrmValue(map, c.textLimit, bytes));
        EXPECT_EQ(bytes.toHex(), QByteArray(c.bytes));
    }
}

TEST(PrmValueTest, RequestsWithoutAUsableTypeOrValueEncodeNothing)
{
    // A missing value, a missing type, type 0, type 13 or a non-numeric type string are each
    // refused.
    const QVariantMap cases[] = {
        {{"val", 1}},
        {{"type", 3}},
        {{"type", 0}, {"val", 1}},
        {{"type", 13}, {"val", 1}},
        {{"type", "three"}, {"val", 1}},
    };
    for (const QVariantMap &map : cases) {
        QByteArray bytes;
        EXPECT_FALSE(encodePrmValue(map, true, bytes));
    }
}

TEST(PrmValueTest, ValuesDecodeByTypeAndShortValuesReadAsZero)
{
    struct Case
    {
        int type;
        const char *bytes;
        QVariant val;
    };
    // Signed types sign-extend into qint32 and unsigned ones zero-extend into quint32; type 10
    // yields a float, not a double. Text stops at the first zero or at the end of the bytes. Input
    // shorter than the type's width decodes as zero and still succeeds.
    const Case cases[] = {
        {1, "ff", qint32(-1)},
        {2, "fffe", qint32(-2)},
        {3, "80000000", qint32(INT32_MIN)},
        {4, "ff", quint32(255)},
        {5, "ffff", quint32(65535)},
        {6, "ffffffff", quint32(0xFFFFFFFF)},
        {7, "80", qint32(-128)},
        {8, "8000", qint32(-32768)},
        {9, "00000102", qint32(258)},
        {10, "3fc00000", 1.5f},
        {12, "c000000000000000", -2.0},
        {11, "61626300ff", QString("abc")},
        {11, "616263", QString("abc")},
        {3, "0102", qint32(0)}, // shorter than its width
        {6, "", quint32(0)},
        {12, "3fc0", 0.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " bytes " << c.bytes);
        QVariantMap map;
        ASSERT_TRUE(decodePrmValue(map, c.type, hex(c.bytes)));
        // The QVariant type is checked as well as its value, so a float returned where a double is
        // expected fails.
        EXPECT_EQ(map.value("val").typeId(), c.val.typeId());
        EXPECT_EQ(map.value("val"), c.val);
    }
    // Unknown types return false and leave an existing val unchanged.
    QVariantMap untouched{{"val", 7}};
    EXPECT_FALSE(decodePrmValue(untouched, 0, hex("01")));
    EXPECT_FALSE(decodePrmValue(untouched, 13, hex("01")));
    EXPECT_EQ(untouched.value("val"), 7);
}

TEST(PrmValueTest, TheBlockCarriesTheAddressTheTypeCodeAndTheValue)
{
    QVariantMap map = address();
    map.insert("mem", 0x10001); // only its low 16 bits travel
    map.insert("type", 6);
    map.insert("val", 258);
    requestBlock block;
    // mem 0x10001 must appear as u16(1), and 258 as the four bytes 00000102 after the code 0x0104.
    ASSERT_TRUE(appendPrmBlock(block, map, true, true));
    requestBlock expected;
    expected.u16(1).u32(70000).u16(2).u16(3).u16(4).u16(5).u32(6).u16(0x0104).bytes(
        hex("00000102"));
    EXPECT_EQ(blockBytes(block).toHex(), blockBytes(expected).toHex());

    requestBlock read;
    // With the third argument false, no value is appended: 7 address fields plus the type code
    // make 8 parameters.
    ASSERT_TRUE(appendPrmBlock(read, map, false, true));
    EXPECT_EQ(read.parameters().size(), 8);
}

TEST(PrmValueTest, ABlockWithAMissingOrUnconvertibleKeyIsRefused)
{
    QVariantMap complete = address();
    complete.insert("type", 3);
    complete.insert("val", 1);
    // Each address field and the type are refused whether missing or given as the non-numeric
    // string "x".
    for (const char *key : {"mem", "cpt", "elm", "xPos", "yPos", "prmNo", "index", "type"}) {
        SCOPED_TRACE(key);
        QVariantMap missing = complete;
        missing.remove(key);
        requestBlock block;
        EXPECT_FALSE(appendPrmBlock(block, missing, false, true));
        QVariantMap garbled = complete;
        garbled.insert(key, "x");
        requestBlock other;
        EXPECT_FALSE(appendPrmBlock(other, garbled, false, true));
    }
    QVariantMap noValue = complete;
    noValue.remove("val");
    requestBlock block;
    // A missing val is accepted only when the third argument is false, as for a read; with it true
    // the block is refused.
    EXPECT_TRUE(appendPrmBlock(block, noValue, false, true));
    requestBlock write;
    EXPECT_FALSE(appendPrmBlock(write, noValue, true, true));
}
