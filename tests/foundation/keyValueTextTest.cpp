/*
 * Tests the text form of key=value pairs separated by commas, where a value wrapped in < and > may
 * hold commas and equals signs. The read table fixes how such text is parsed, odd inputs included.
 * The write tests fix the wrapping and the key order, and the round trips show which maps come
 * back unchanged after writing and reading.
 */
#include "keyValueText.h"

#include <gtest/gtest.h>

namespace {

using StringMap = QMap<QString, QString>;

struct ReadCase
{
    const char *text;
    StringMap expected;
};

// Lets gtest print a case as its input text in names and failure messages instead of raw bytes.
void PrintTo(const ReadCase &c, std::ostream *os)
{
    *os << '"' << c.text << '"';
}

class KeyValueTextRead : public testing::TestWithParam<ReadCase>
{};

TEST_P(KeyValueTextRead, readsAsPeersExpect)
{
    EXPECT_EQ(keyValueTextToStringMap(GetParam().text), GetParam().expected) << GetParam().text;
}

// Text without any '=' gives an empty map, yet a bare key after a pair gets an empty value. An
// empty entry or a trailing comma after a plain value adds the key "", and a trailing comma after
// a wrapped value does not. Brackets inside a plain value are dropped. After a stray '>' the rest
// of the text stays in x, the last duplicate key wins, and nested brackets are kept.
INSTANTIATE_TEST_SUITE_P(
    Table, KeyValueTextRead,
    testing::Values(ReadCase{"", {}}, ReadCase{"abc", {}}, ReadCase{"a,b", {}},
                    ReadCase{"a=1,b=<x=y>", {{"a", "1"}, {"b", "x=y"}}},
                    ReadCase{"v=<1,2>,w=3", {{"v", "1,2"}, {"w", "3"}}},
                    ReadCase{"a=1,b", {{"a", "1"}, {"b", ""}}},
                    ReadCase{"a=1,,b=2", {{"", ""}, {"a", "1"}, {"b", "2"}}},
                    ReadCase{"a=1,", {{"", ""}, {"a", "1"}}},
                    ReadCase{"a=<x,y>,", {{"a", "x,y"}}},
                    ReadCase{"k=a=b", {{"k", "a=b"}}},
                    ReadCase{"k=a<b>c", {{"k", "abc"}}},
                    ReadCase{"x=a>b,y=<c>", {{"x", "a>b,y=c"}}},
                    ReadCase{"a=1,a=2", {{"a", "2"}}},
                    ReadCase{"x=<a<b>c>,y=2", {{"x", "a<b>c"}, {"y", "2"}}}));

struct WriteCase
{
    StringMap map;
    const char *expected;
};

TEST(KeyValueTextWrite, wrapsValuesAndSortsKeys)
{
    // Keys come out in sorted order. A value holding ',' or '=' is wrapped, while one already in
    // brackets is not wrapped again, and a key holding '=' is written unchanged.
    const WriteCase cases[] = {
        {{}, ""},
        {{{"a", "1"}, {"b", "x=y"}}, "a=1,b=<x=y>"},
        {{{"b", "2"}, {"a", "1"}}, "a=1,b=2"},
        {{{"v", "1,2"}}, "v=<1,2>"},
        {{{"v", "<a>"}}, "v=<a>"},
        {{{"k=1", "v"}}, "k=1=v"},
    };
    for (const WriteCase &c : cases)
        EXPECT_EQ(stringMapToKeyValueText(c.map), QString(c.expected)) << c.expected;
}

TEST(KeyValueTextWrite, plainValuesSurviveARoundTrip)
{
    const StringMap map{{"a", "1"}, {"b", "x=y"}, {"c", "1,2"}, {"d", ""}};
    EXPECT_EQ(keyValueTextToStringMap(stringMapToKeyValueText(map)), map);
}

TEST(KeyValueTextWrite, lossyValuesDoNotSurvive)
{
    // Each of these writes text that reads back as a different map: brackets inside a value are
    // lost, and "k=1=v" splits at the first '='.
    EXPECT_EQ(keyValueTextToStringMap(stringMapToKeyValueText({{"v", "<a>"}})), StringMap({{"v", "a"}}));
    EXPECT_EQ(keyValueTextToStringMap(stringMapToKeyValueText({{"v", "a<b>c"}})),
              StringMap({{"v", "abc"}}));
    EXPECT_NE(keyValueTextToStringMap(stringMapToKeyValueText({{"k=1", "v"}})),
              StringMap({{"k=1", "v"}}));
}

TEST(KeyValueTextVariant, convertsValuesToText)
{
    const QVariantMap map{{"n", 42}, {"b", true}, {"s", "x,y"}, {"l", QVariantList{1, 2}}};
    // A bool is written as "true" and a list as an empty value, with keys sorted.
    EXPECT_EQ(variantMapToKeyValueText(map), QString("b=true,l=,n=42,s=<x,y>"));

    const QVariantMap read = keyValueTextToVariantMap("n=42,s=<x,y>");
    EXPECT_EQ(read, QVariantMap({{"n", QString("42")}, {"s", QString("x,y")}}));
    // Read values are always strings, even where the text looks numeric.
    EXPECT_EQ(read.value("n").typeId(), QMetaType::QString);
}

} // namespace
