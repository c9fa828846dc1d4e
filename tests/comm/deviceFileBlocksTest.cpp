/*
 * Checks the device's block-structured files and editor lists against bytes spelled out by
 * deviceFileBytes.h. Each block is a 40-byte header followed by its payload; the header is a
 * zero-padded 24-byte name and then four little-endian 32-bit words. appendFileTag writes one
 * header onto a buffer, fileTag::read parses one back at an offset, and recordsFit compares the
 * announced count times size with the bytes that follow. cvtFile_libraryList turns a
 * player-library XML document into such a file plus an item list, and the panel-list converters
 * collect library attributes from XML.
 */
#include "deviceFileBytes.h"
#include "files/cvtFile_libraryList.h"
#include "files/cvtFile_panelLibLists.h"
#include "files/fileTag.h"
#include "xmlHelpers.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// ---- appendFileTag ---------------------------------------------------------

struct tagRow
{
    const char *name;
    bool accepted;
};

class AppendFileTag : public ::testing::TestWithParam<tagRow>
{
};

// The buffer already holds "kept", so success must add exactly one header after it and refusal
// must add nothing. The arguments 1, 100, 19 and 100 fill the four words in order.
TEST_P(AppendFileTag, NameEndsWithAZeroWithinTheFirst24Bytes)
{
    const tagRow row = GetParam();
    QByteArray out("kept");
    ASSERT_EQ(appendFileTag(QString::fromLatin1(row.name), 1, 100, 19, 100, out), row.accepted);
    if (row.accepted)
        EXPECT_EQ(out, QByteArray("kept") + header(row.name, 19, 100));
    else
        EXPECT_EQ(out, QByteArray("kept"));
}

// A name fits only while its terminating zero byte still lands inside the 24-byte field. So 23
// characters is the longest name accepted, and the empty name becomes 24 zero bytes.
INSTANTIATE_TEST_SUITE_P(Names, AppendFileTag,
    ::testing::Values(tagRow{"", true}, tagRow{"END TAG", true},
        tagRow{"ABCDEFGHIJKLMNOPQRSTUVW", true}, // 23 characters: one zero byte
        tagRow{"ABCDEFGHIJKLMNOPQRSTUVWX", false}, // 24: no room for the zero
        tagRow{"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", false}));

// Each value makes its byte order visible in bytes 24 to 39: 0x01020304 comes out as 04 03 02 01,
// and -2 as fe ff ff ff in two's complement.
TEST(AppendFileTag, WordsAreLittleEndianAtTheirOffsets)
{
    QByteArray out;
    ASSERT_TRUE(appendFileTag(QStringLiteral("_X_"), 0x01020304, -2, 0x7fffffff, 0x10, out));
    ASSERT_EQ(out.size(), 40);
    EXPECT_EQ(out.mid(24),
        QByteArray::fromHex("04030201"
                            "feffffff"
                            "ffffff7f"
                            "10000000"));
}

// ---- fileTag::read and recordsFit --------------------------------------------

struct fitRow
{
    const char *label;
    qint32 count;
    qint32 size;
    int bytesAfterHeader;
    bool fits;
};

class FileTagRecords : public ::testing::TestWithParam<fitRow>
{
};

// Four lead bytes sit before the header, so read must honour the offset, and recordsFit sees only
// the bytes after the header at that offset.
TEST_P(FileTagRecords, AnnouncedLengthIsCheckedAgainstTheBytesPresent)
{
    const fitRow row = GetParam();
    const QByteArray file = QByteArray("lead") + header("_DEV_CFG_", row.count, row.size)
        + QByteArray(row.bytesAfterHeader, 'r');
    fileTag tag;
    ASSERT_TRUE(fileTag::read(file, 4, tag));
    EXPECT_EQ(tag.name, QStringLiteral("_DEV_CFG_"));
    EXPECT_EQ(tag.word24, 1);
    EXPECT_EQ(tag.word28, 100);
    EXPECT_EQ(tag.count, row.count);
    EXPECT_EQ(tag.size, row.size);
    EXPECT_EQ(tag.recordsFit(file, 4), row.fits);
}

// The rows expect count times size not to wrap in 32 bits. For example 0x10000 times 0x10000 is
// 2^32, which would wrap to 0 and match an empty tail. 19 times 100 needs 1900 bytes, so 1899
// fails by one, and a negative count or size is refused even with bytes present.
INSTANTIATE_TEST_SUITE_P(Lengths, FileTagRecords,
    ::testing::Values(fitRow{"exact", 1, 20, 20, true}, fitRow{"more follows", 1, 20, 60, true},
        fitRow{"one byte short", 1, 20, 19, false}, fitRow{"no records", 1, 0, 0, true},
        fitRow{"nineteen slots", 19, 100, 1899, false},
        fitRow{"product beyond 32 bits", 0x7fffffff, 0x7fffffff, 64, false},
        fitRow{"product wrapping to 0 in 32 bits", 0x10000, 0x10000, 0, false},
        fitRow{"negative count", -1, 20, 64, false}, fitRow{"negative size", 1, -20, 64, false}),
    rowName<fitRow>);

// A header needs 40 bytes from the offset. Cutting one byte, or starting one byte in, leaves 39; a
// negative offset is refused as well.
TEST(FileTagRead, FewerThan40BytesAtTheOffsetIsRefused)
{
    const QByteArray file = header("_VENUE_", 1, 0);
    fileTag tag;
    EXPECT_TRUE(fileTag::read(file, 0, tag));
    EXPECT_FALSE(fileTag::read(file.left(39), 0, tag));
    EXPECT_FALSE(fileTag::read(file, 1, tag));
    EXPECT_FALSE(fileTag::read(file, -1, tag));
}

// ---- cvtFile_libraryList -----------------------------------------------------

struct listedItem
{
    QString id;
    QString deleteKey;
};

struct libraryRow
{
    const char *label;
    const char *document;
    QList<block> itemBlocks;
    QList<listedItem> listed;
};

// Reads the list back and fails on any other root, on any child that is not an item, or on an item
// without exactly the two attributes id and deleteKey.
QList<listedItem> parseList(const QByteArray &bytes)
{
    QList<listedItem> items;
    const QDomElement root = domFromBytes(bytes).documentElement();
    EXPECT_EQ(root.tagName(), QStringLiteral("vMemMp3Player"));
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        EXPECT_EQ(e.tagName(), QStringLiteral("item"));
        EXPECT_EQ(e.attributes().count(), 2);
        items.append({e.attribute("id"), e.attribute("deleteKey")});
    }
    return items;
}

class LibraryList : public ::testing::TestWithParam<libraryRow>
{
};

// The _LIB_FILE_ size word counts everything after its header. That is a _LIB_DAT_ block whose
// count is the number of item blocks, one block per item with its decoded data as payload, and an
// END TAG block.
TEST_P(LibraryList, BuildsTheFileAndTheListInIdOrder)
{
    const libraryRow row = GetParam();
    QByteArray file;
    QByteArray list;
    ASSERT_TRUE(cvtFile_libraryList().toDevice(row.document, file, list));

    const QByteArray body = blocks({{"_LIB_DAT_", qint32(row.itemBlocks.size()), 0, {}}})
        + blocks(row.itemBlocks) + blocks({{"END TAG", 1, 0, {}}});
    EXPECT_EQ(file, header("_LIB_FILE_", 1, qint32(body.size())) + body);

    const QList<listedItem> items = parseList(list);
    ASSERT_EQ(items.size(), row.listed.size());
    for (int i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(items[i].id, row.listed[i].id);
        EXPECT_EQ(items[i].deleteKey, row.listed[i].deleteKey);
    }
    EXPECT_FALSE(list.startsWith("<?xml"));
}

// Items are ordered by numeric id, so 12 follows 3, and equal ids keep document order. Block names
// pad the id to four digits (7 becomes 0007), while the list drops leading zeros. Only item
// elements directly under the root are taken, and a missing deleteKey is listed as empty.
INSTANTIATE_TEST_SUITE_P(Libraries, LibraryList,
    ::testing::Values(libraryRow{"no items", "<vMemMp3Player/>", {}, {}},
        libraryRow{"three data bytes",
            R"(<vMemMp3Player><item id="7" deleteKey="k" data="AQID"/></vMemMp3Player>)",
            {{"_LIB_DAT0007_", 1, 3, QByteArray::fromHex("010203")}}, {{"7", "k"}}},
        libraryRow{"ids 12 and 3",
            R"(<vMemMp3Player><item id="12" deleteKey="b" data="Ag=="/><item id="3" deleteKey="a" data="AQ=="/></vMemMp3Player>)",
            {{"_LIB_DAT0003_", 1, 1, QByteArray::fromHex("01")},
                {"_LIB_DAT0012_", 1, 1, QByteArray::fromHex("02")}},
            {{"3", "a"}, {"12", "b"}}},
        libraryRow{"leading zeros",
            R"(<vMemMp3Player><item id="0012" deleteKey="z"/></vMemMp3Player>)",
            {{"_LIB_DAT0012_", 1, 0, {}}}, {{"12", "z"}}},
        libraryRow{"no data and no deleteKey",
            R"(<vMemMp3Player><item id="65535"/></vMemMp3Player>)", {{"_LIB_DAT65535_", 1, 0, {}}},
            {{"65535", ""}}},
        libraryRow{"other and nested elements",
            R"(<vMemMp3Player><song id="1"/><group><item id="2"/></group><item id="4" data="AQ=="/></vMemMp3Player>)",
            {{"_LIB_DAT0004_", 1, 1, QByteArray::fromHex("01")}}, {{"4", ""}}},
        libraryRow{"equal ids keep document order",
            R"(<vMemMp3Player><item id="5" deleteKey="first" data="AQ=="/><item id="1"/><item id="5" deleteKey="second" data="Ag=="/></vMemMp3Player>)",
            {{"_LIB_DAT0001_", 1, 0, {}}, {"_LIB_DAT0005_", 1, 1, QByteArray::fromHex("01")},
                {"_LIB_DAT0005_", 1, 1, QByteArray::fromHex("02")}},
            {{"1", ""}, {"5", "first"}, {"5", "second"}}},
        libraryRow{"foreign characters in the data are skipped",
            R"(<vMemMp3Player><item id="9" data="A Q!I*D"/></vMemMp3Player>)",
            {{"_LIB_DAT0009_", 1, 3, QByteArray::fromHex("010203")}}, {{"9", ""}}}),
    rowName<libraryRow>);

// The file header, the empty _LIB_DAT_ block and END TAG make 120 bytes. The size word at byte 36,
// the last header word, counts the 80 bytes after the first header.
TEST(LibraryList, EmptyLibraryIs120BytesWithTheSizeWord80)
{
    QByteArray file;
    QByteArray list;
    ASSERT_TRUE(cvtFile_libraryList().toDevice("<vMemMp3Player/>", file, list));
    EXPECT_EQ(file.size(), 120);
    EXPECT_EQ(qFromLittleEndian<qint32>(file.constData() + 36), 80);
}

// The item adds a 40-byte header and 3 payload bytes, so the body is 40 + 43 + 40 = 123 bytes and
// the file 163.
TEST(LibraryList, ThreeByteEntryGivesA43ByteBlockAndSizeWord123)
{
    QByteArray file;
    QByteArray list;
    ASSERT_TRUE(cvtFile_libraryList().toDevice(
        R"(<vMemMp3Player><item id="1" data="AQID"/></vMemMp3Player>)", file, list));
    EXPECT_EQ(qFromLittleEndian<qint32>(file.constData() + 36), 123);
    EXPECT_EQ(file.size(), 40 + 40 + 43 + 40);
}

TEST(LibraryList, SameContentGivesTheSameListBytesIndentedByOneSpace)
{
    const QByteArray document
        = R"(<vMemMp3Player><item deleteKey="d" id="2"/><item id="1" deleteKey="c"/></vMemMp3Player>)";
    QByteArray file;
    QByteArray first;
    QByteArray second;
    ASSERT_TRUE(cvtFile_libraryList().toDevice(document, file, first));
    ASSERT_TRUE(cvtFile_libraryList().toDevice(document, file, second));
    EXPECT_EQ(first, second);
    EXPECT_TRUE(first.contains("\n <item ")) << first.constData();
}

struct refusedRow
{
    const char *label;
    const char *document;
};

class LibraryListRefused : public ::testing::TestWithParam<refusedRow>
{
};

// Both outputs start with old text, so a partial write on refusal would show. In the id 65536 row
// a valid item comes first, yet the whole document is refused.
TEST_P(LibraryListRefused, LeavesBothOutputsUnchanged)
{
    QByteArray file("old file");
    QByteArray list("old list");
    EXPECT_FALSE(cvtFile_libraryList().toDevice(GetParam().document, file, list));
    EXPECT_EQ(file, QByteArray("old file"));
    EXPECT_EQ(list, QByteArray("old list"));
}

// An id must be plain decimal within 0..65535. A minus sign, a 0x prefix, letters or a missing id
// refuse the document.
INSTANTIATE_TEST_SUITE_P(BadLibraries, LibraryListRefused,
    ::testing::Values(refusedRow{"empty", ""}, refusedRow{"unparseable", "<vMemMp3Player"},
        refusedRow{"other root", R"(<library><item id="1"/></library>)"},
        refusedRow{
            "id 65536", R"(<vMemMp3Player><item id="1"/><item id="65536"/></vMemMp3Player>)"},
        refusedRow{"id x", R"(<vMemMp3Player><item id="x"/></vMemMp3Player>)"},
        refusedRow{"negative id", R"(<vMemMp3Player><item id="-1"/></vMemMp3Player>)"},
        refusedRow{"hexadecimal id", R"(<vMemMp3Player><item id="0x10"/></vMemMp3Player>)"},
        refusedRow{"missing id", R"(<vMemMp3Player><item data="AQID"/></vMemMp3Player>)"}),
    rowName<refusedRow>);

// ---- panel-library lists -------------------------------------------------------

struct panelListRow
{
    const char *label;
    std::function<bool(const QByteArray &, QList<QVariantMap> &)> parse;
    const char *document;
    QList<QVariantMap> expected;
};

class PanelLibraryList : public ::testing::TestWithParam<panelListRow>
{
};

// The list already holds one entry, so the parser must append after it rather than clear it. Each
// found element becomes a map of its attributes as text.
TEST_P(PanelLibraryList, AppendsEveryLibraryBelowTheRootAsText)
{
    const panelListRow &row = GetParam();
    const QVariantMap earlier{{"libID", "kept"}};
    QList<QVariantMap> libraries{earlier};
    EXPECT_TRUE(row.parse(row.document, libraries));
    EXPECT_EQ(libraries, QList<QVariantMap>{earlier} + row.expected);
}

bool parsePnl(const QByteArray &d, QList<QVariantMap> &l)
{
    return cvtFile_pnlLibList().parse(d, l);
}
bool parseScp(const QByteArray &d, QList<QVariantMap> &l)
{
    return cvtFile_scpLibList().parse(d, l);
}

// pnlLib elements appear directly under the root, inside a group and three levels down, next to
// one scpLib. Each parser must therefore take only its own element name, at every depth.
const char *nestedList = R"(<list>
  <pnlLib libID="1" md5="AA"/>
  <group><pnlLib libID="2" md5="BB" name="hall"/><scpLib libID="3"/></group>
  <deeper><a><b><pnlLib libID="4"/></b></a></deeper>
</list>)";

// An empty or unparseable document still returns true and appends nothing.
INSTANTIATE_TEST_SUITE_P(Lists, PanelLibraryList,
    ::testing::Values(panelListRow{"wall panels at any depth", parsePnl, nestedList,
                          {QVariantMap{{"libID", "1"}, {"md5", "AA"}},
                              QVariantMap{{"libID", "2"}, {"md5", "BB"}, {"name", "hall"}},
                              QVariantMap{{"libID", "4"}}}},
        panelListRow{"smartphone panels", parseScp, nestedList, {QVariantMap{{"libID", "3"}}}},
        panelListRow{"root itself is not a library", parsePnl, R"(<pnlLib libID="9"/>)", {}},
        panelListRow{"empty", parsePnl, "", {}},
        panelListRow{"unparseable", parseScp, "<list><scpLib libID=", {}}),
    rowName<panelListRow>);

} // namespace
