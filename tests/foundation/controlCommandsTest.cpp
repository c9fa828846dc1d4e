/*
 * Checks controlCommands, an XML message of ControlCommand elements under a ControlCommands root.
 * A message is either built empty and filled by append, or parsed from received bytes. Commands
 * are read back by index through at() into an attributeMap. Each parsed row is also compared with
 * receivedCommands, a one-pass reader of the same bytes, so both readers must agree. The row table
 * covers escaped values, other roots, prefixed names, comments, malformed input and document type
 * declarations.
 */
#include "controlCommands.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

TEST(ControlCommands, anEmptyMessageHoldsOnlyTheRootAndTakesCommandsInOrder)
{
    // A default-constructed message already holds its root, so count starts at zero and append
    // works without any parsing.
    controlCommands document;
    EXPECT_EQ(document.documentElement().tagName(), QString("ControlCommands"));
    EXPECT_EQ(document.count(), 0);

    EXPECT_TRUE(document.append({{"command", "a"}, {"id", "1"}}));
    // An empty map still appends a command, whose element then has no attributes, as the check on
    // the last child shows.
    EXPECT_TRUE(document.append({}));
    ASSERT_EQ(document.count(), 2);

    attributeMap first;
    ASSERT_TRUE(document.at(0, first));
    EXPECT_EQ(first, attributeMap({{"command", "a"}, {"id", "1"}}));
    attributeMap second;
    ASSERT_TRUE(document.at(1, second));
    EXPECT_TRUE(second.isEmpty());
    const QDomElement last = document.documentElement().lastChildElement();
    EXPECT_EQ(last.tagName(), QString("ControlCommand"));
    EXPECT_EQ(last.attributes().count(), 0);
}

// What a received message gives: the commands counted and read in document
// order, and whether a command can be appended to it.
struct ReceivedRow
{
    const char *name;
    const char *bytes;
    QList<attributeMap> commands;
    // When false, append returns false and the count stays as parsed, as the check after append
    // expects.
    bool appendable;
};

// Gives gtest a readable label for a row when it prints a failing parameter.
std::ostream &operator<<(std::ostream &out, const ReceivedRow &row)
{
    return out << row.name;
}

class ControlCommandsReceived : public testing::TestWithParam<ReceivedRow>
{
};

TEST_P(ControlCommandsReceived, countsAndReadsTheCommands)
{
    const ReceivedRow &row = GetParam();
    // A refused message must read as zero commands, never as the part read before the fault.
    controlCommands document{QByteArray(row.bytes)};
    ASSERT_EQ(document.count(), row.commands.size());
    for (int index = 0; index < row.commands.size(); ++index) {
        attributeMap read;
        EXPECT_TRUE(document.at(index, read));
        EXPECT_EQ(read, row.commands.at(index)) << index;
    }
    // append is refused on a message with another root or one that failed to parse; each row
    // states which applies.
    EXPECT_EQ(document.append({{"command", "x"}}), row.appendable);
    EXPECT_EQ(document.count(), row.commands.size() + (row.appendable ? 1 : 0));
    // The one-pass reader of the host link gives the same.
    EXPECT_EQ(receivedCommands(row.bytes), row.commands);
}

// A different root still counts ControlCommand elements at any depth in start-tag order (1, nested
// 2, then 3 inside x) but refuses append. Only the unprefixed name counts, so p:ControlCommand is
// skipped while a:b stays an attribute key. A fault refuses the whole message, even commands
// before it, and any DOCTYPE is refused, including one with entities. The lambda names each test
// after its row, so row names must be unique identifiers.
INSTANTIATE_TEST_SUITE_P(Rows, ControlCommandsReceived,
    testing::Values(ReceivedRow{"twoCommands",
                        R"(<ControlCommands><ControlCommand command="a" id="1"/>)"
                        R"(<ControlCommand command="b"/></ControlCommands>)",
                        {{{"command", "a"}, {"id", "1"}}, {{"command", "b"}}}, true},
        ReceivedRow{"escapedValuesComeBackAsText",
            R"(<ControlCommands><ControlCommand v="&amp;&lt;&quot;&#xa;&#xd;&#x9;&gt;"/>)"
            R"(</ControlCommands>)",
            {{{"v", "&<\"\n\r\t>"}}}, true},
        ReceivedRow{"otherRootStillCountsNestedCommandsInDocumentOrder",
            R"(<Other><ControlCommand n="1"><ControlCommand n="2"/></ControlCommand>)"
            R"(<x><ControlCommand n="3"/></x></Other>)",
            {{{"n", "1"}}, {{"n", "2"}}, {{"n", "3"}}}, false},
        ReceivedRow{"rootWithoutCommands", "<ControlCommands/>", {}, true},
        ReceivedRow{"declarationCommentAndPrefixedNames",
            R"(<?xml version="1.0" encoding="UTF-8"?><!-- c --><ControlCommands>)"
            R"(<ControlCommand a:b="1" c="x&#x3c;y"/><p:ControlCommand d="2"/>)"
            R"(</ControlCommands>)",
            {{{"a:b", "1"}, {"c", "x<y"}}}, true},
        ReceivedRow{"commandsBeforeAFaultAreRefusedWithIt",
            R"(<ControlCommands><ControlCommand command="a"/><ControlCommand command="b">)"
            R"(</ControlCommands>)",
            {}, false},
        ReceivedRow{"notWellFormed", "<ControlCommands><ControlCommand command=\"a\">", {}, false},
        ReceivedRow{"noBytes", "", {}, false}, ReceivedRow{"notXml", "\x01\x02 hello", {}, false},
        ReceivedRow{"doctypeIsRefused",
            R"(<!DOCTYPE ControlCommands><ControlCommands>)"
            R"(<ControlCommand command="a"/></ControlCommands>)",
            {}, false},
        ReceivedRow{"doctypeWithEntitiesIsRefusedBeforeExpansion",
            R"(<?xml version="1.0"?><!DOCTYPE d [<!ENTITY a "aaaaaaaaaa">)"
            R"(<!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">]>)"
            R"(<ControlCommands><ControlCommand command="&b;"/></ControlCommands>)",
            {}, false}),
    [](const testing::TestParamInfo<ReceivedRow> &info) { return info.param.name; });

TEST(ControlCommands, readingKeepsTheEntriesTheCommandDoesNotNameAndRefusesOutOfRange)
{
    controlCommands document{QByteArray(R"(<ControlCommands><ControlCommand command="a" id="2"/>)"
                                        R"(</ControlCommands>)")};
    // at() merges into the caller's map: keys the command holds are overwritten ("id" becomes
    // "2"), and keys it does not name ("keep") stay.
    attributeMap map{{"id", "old"}, {"keep", "k"}};
    ASSERT_TRUE(document.at(0, map));
    EXPECT_EQ(map, attributeMap({{"command", "a"}, {"id", "2"}, {"keep", "k"}}));

    // An index below zero or at or past count returns false and leaves the map exactly as it was.
    for (const int index : {-1, 1, 1000}) {
        SCOPED_TRACE(index);
        attributeMap untouched{{"keep", "k"}};
        EXPECT_FALSE(document.at(index, untouched));
        EXPECT_EQ(untouched, attributeMap({{"keep", "k"}}));
    }
}

} // namespace
