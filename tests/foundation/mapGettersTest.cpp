/*
 * Tests the getMap* helpers, which look up a key in a QVariantMap, write the converted value into
 * an output reference and return whether they did. Three behaviours are fixed. The 32-bit and
 * float getters write even when conversion fails, leaving zero, and return false. The 8- and
 * 16-bit getters keep only the low bits and write nothing on failure. The other getters return
 * true for any present key and write whatever the conversion gives. Keys match exactly, so a
 * missing key or one in different case leaves every output as it was.
 */
#include "mapGetters.h"

#include <gtest/gtest.h>

namespace {

// Each key serves one case: "big" 300 is past 8 bits, "wide" 70000 and "wider" 65537 are past 16
// bits, and "text" does not parse as a number.
const QVariantMap sample{
    {"int", 42},     {"text", "abc"},   {"numText", "17"},  {"big", 300},
    {"wide", 70000}, {"wider", 65537},  {"neg", -5},        {"float", 1.5},
    {"time", QTime(1, 2, 3)}, {"list", QVariantList{1, "a"}},
};

TEST(MapGetters, numericMembersReportConversionAndWriteAlways)
{
    // Starting at 7 shows that the getter writes even on failure: after "text" it holds 0, not 7.
    qint32 i = 7;
    EXPECT_TRUE(getMapInt(i, sample, "numText"));
    EXPECT_EQ(i, 17);
    EXPECT_FALSE(getMapInt(i, sample, "text"));
    EXPECT_EQ(i, 0);

    quint32 u = 7;
    EXPECT_FALSE(getMapUInt(u, sample, "text"));
    EXPECT_EQ(u, 0u);

    // Texts too long for 32 bits are refused, not wrapped round.
    const QVariantMap longTexts{{"over", "4294967297"}, {"signedOver", "2147483648"}};
    // 4294967297 is 2^32 + 1 and 2147483648 is 2^31, one past the largest qint32. The signed
    // getter refuses both, while the unsigned one refuses only the first and accepts 2^31.
    EXPECT_FALSE(getMapInt(i, longTexts, "over"));
    EXPECT_FALSE(getMapInt(i, longTexts, "signedOver"));
    EXPECT_FALSE(getMapUInt(u, longTexts, "over"));
    EXPECT_TRUE(getMapUInt(u, longTexts, "signedOver"));
    EXPECT_EQ(u, 2147483648u);

    float f = 7;
    EXPECT_TRUE(getMapFloat(f, sample, "float"));
    EXPECT_FLOAT_EQ(f, 1.5f);
    EXPECT_FALSE(getMapFloat(f, sample, "text"));
    EXPECT_EQ(f, 0.0f);
}

TEST(MapGetters, narrowMembersKeepLowBitsAndWriteOnlyOnSuccess)
{
    quint8 c = 9;
    // Worked low bits: 300 - 256 = 44; 70000 - 65536 = 4464, which fits a qint16; 65537 - 65536 =
    // 1.
    EXPECT_TRUE(getMapUChar(c, sample, "big"));
    EXPECT_EQ(c, 44);
    qint16 s = 9;
    EXPECT_TRUE(getMapShort(s, sample, "wide"));
    EXPECT_EQ(s, 4464);
    quint16 us = 9;
    EXPECT_TRUE(getMapUShort(us, sample, "wider"));
    EXPECT_EQ(us, 1);

    // Reset to 9 so that any write made by a failing call would show.
    c = 9;
    s = 9;
    us = 9;
    EXPECT_FALSE(getMapUChar(c, sample, "text"));
    EXPECT_FALSE(getMapShort(s, sample, "text"));
    EXPECT_FALSE(getMapUShort(us, sample, "text"));
    EXPECT_EQ(c, 9);
    EXPECT_EQ(s, 9);
    EXPECT_EQ(us, 9);
}

TEST(MapGetters, nonNumericMembersAcceptAnyPresentValue)
{
    bool b = false;
    // Any present value counts: 42 converts to true, a list converts to an empty string, an int to
    // an invalid QTime and a non-list to an empty list, and each call still returns true.
    EXPECT_TRUE(getMapBool(b, sample, "int"));
    EXPECT_TRUE(b);

    QString text = "old";
    EXPECT_TRUE(getMapString(text, sample, "int"));
    EXPECT_EQ(text, QString("42"));
    EXPECT_TRUE(getMapString(text, sample, "list"));
    EXPECT_EQ(text, QString());

    QByteArray bytes;
    EXPECT_TRUE(getMapByteArray(bytes, sample, "text"));
    EXPECT_EQ(bytes, QByteArray("abc"));

    QTime time(5, 5);
    EXPECT_TRUE(getMapTime(time, sample, "time"));
    EXPECT_EQ(time, QTime(1, 2, 3));
    EXPECT_TRUE(getMapTime(time, sample, "int"));
    EXPECT_FALSE(time.isValid());

    QVariantList list{"old"};
    EXPECT_TRUE(getMapList(list, sample, "list"));
    EXPECT_EQ(list.size(), 2);
    EXPECT_TRUE(getMapList(list, sample, "int"));
    EXPECT_TRUE(list.isEmpty());
}

TEST(MapGetters, absentOrDifferentlyCasedKeyLeavesEveryOutputUntouched)
{
    qint32 i = 1;
    quint32 u = 2;
    float f = 3;
    bool b = true;
    QString s = "s";
    QByteArray a = "a";
    QTime t(1, 1);
    QVariantList l{1};
    quint8 c = 4;
    qint16 sh = 5;
    quint16 us = 6;
    // The upper-case "INT" shows that lookup is case-sensitive: "int" exists, but "INT" is treated
    // as absent.
    for (const char *key : {"missing", "INT"}) {
        EXPECT_FALSE(getMapInt(i, sample, key));
        EXPECT_FALSE(getMapUInt(u, sample, key));
        EXPECT_FALSE(getMapFloat(f, sample, key));
        EXPECT_FALSE(getMapBool(b, sample, key));
        EXPECT_FALSE(getMapString(s, sample, key));
        EXPECT_FALSE(getMapByteArray(a, sample, key));
        EXPECT_FALSE(getMapTime(t, sample, key));
        EXPECT_FALSE(getMapList(l, sample, key));
        EXPECT_FALSE(getMapUChar(c, sample, key));
        EXPECT_FALSE(getMapShort(sh, sample, key));
        EXPECT_FALSE(getMapUShort(us, sample, key));
    }
    EXPECT_EQ(i, 1);
    EXPECT_EQ(u, 2u);
    EXPECT_EQ(f, 3.0f);
    EXPECT_TRUE(b);
    EXPECT_EQ(s, QString("s"));
    EXPECT_EQ(a, QByteArray("a"));
    EXPECT_EQ(t, QTime(1, 1));
    EXPECT_EQ(l.size(), 1);
    EXPECT_EQ(c, 4);
    EXPECT_EQ(sh, 5);
    EXPECT_EQ(us, 6);
}

} // namespace
