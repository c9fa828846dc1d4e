/*
 * Checks deviceDescriptor's attribute vocabulary, its single-value lookups and its loading from
 * file. deviceDescAttrCount and deviceDescAttrName give the fixed names of each numbered kind, and
 * collectAttributes fills a map with those names from one element. getAttribute finds one value by
 * kind, attribute name and up to two keys. load accepts plain or CScramble-encoded XML; a parse
 * failure empties the document, while a file that cannot be read leaves it as it was.
 */
#include "deviceDescriptor.h"
#include "fileHelpers.h"
#include "scramble.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(DeviceDescVocabulary, namesAndCountsOfEveryKind)
{
    const QMap<int, QStringList> expected{
        {0, {"_version", "_model", "_type", "_dante"}},
        {2, {"id", "storage", "type", "initialize"}},
        {3, {"type", "file", "uid", "cpt", "name"}},
        {4, {"address", "type"}},
        {5, {"inputs", "outputs"}},
        {6, {"num"}},
        {7, {"num"}},
        {9, {"type", "mem"}},
        {10, {"num"}},
        {12, {"id", "address"}},
        {14, {"id", "type", "address"}},
        {16, {"address", "type"}},
        {18, {"dev", "version"}},
        {21, {"src", "name", "dst"}},
    };
    // Scanning -1 through 23 checks that kinds outside the table give a zero count and empty
    // names.
    for (int kind = -1; kind <= 23; ++kind) {
        const QStringList names = expected.value(kind);
        EXPECT_EQ(deviceDescAttrCount(kind), names.size()) << kind;
        // Indexes -1 and names.size() test both ends just outside each kind's range.
        for (int index = -1; index <= names.size(); ++index)
            EXPECT_EQ(deviceDescAttrName(kind, index), names.value(index)) << kind << "/" << index;
    }
    EXPECT_EQ(deviceDescAttrName(3, 4), QString("name"));
    EXPECT_EQ(deviceDescAttrName(3, 5), QString());
    EXPECT_EQ(deviceDescAttrName(1, 0), QString());
}

deviceDescriptor parsed(const QByteArray &xml)
{
    deviceDescriptor d;
    EXPECT_TRUE(d.setContent(xml, false));
    return d;
}

TEST(DeviceDescriptor, collectAttributesFillsEveryNameOfTheKind)
{
    const deviceDescriptor d = parsed("<Dev><PNL/><Cpt uid=\"7\" extra=\"x\"/></Dev>");
    attributeMap map{{"stale", "1"}};
    // collectAttributes replaces the map's contents, so the stale entry is gone.
    EXPECT_TRUE(d.collectAttributes(6, d.elementsByTagName("PNL").item(0).toElement(), map));
    EXPECT_EQ(map, (attributeMap{{"num", ""}}));

    EXPECT_TRUE(d.collectAttributes(3, d.elementsByTagName("Cpt").item(0).toElement(), map));
    EXPECT_EQ(
        map, (attributeMap{{"type", ""}, {"file", ""}, {"uid", "7"}, {"cpt", ""}, {"name", ""}}));

    // A kind with no names returns false and leaves the map empty.
    EXPECT_FALSE(d.collectAttributes(8, d.elementsByTagName("PNL").item(0).toElement(), map));
    EXPECT_TRUE(map.isEmpty());
}

// Duplicates, nesting and repeated descriptions are placed so that each lookup shows which element
// it picks.
const char lookupXml[] = R"(<Root>
 <Dev _model="QAD2470" _version="2"/>
 <Dev _model="second"/>
 <GPI inputs="8" outputs="4"/>
 <GPI inputs="2"/>
 <PNL num="8"/><SCP/><Scns num="100"/>
 <Mem id="1" type="internal"><Cpt uid="1" name="first"/><x><Cpt uid="9" name="nested"/></x></Mem>
 <Mem id="1" type="second"><Cpt uid="7" name="only in second"/></Mem>
 <Mem id="10"><!-- c --><Cpt uid="1" name="ten"/></Mem>
 <Mem type="no id"/>
 <Slot type="io" mem="512"/>
 <DCA id="a" address="0/5" type="t"/>
 <GlobalSafes><Safe address="0/1" type="cpt"/></GlobalSafes>
 <CptProtect><CptProc address="0/1" type="p"/></CptProtect>
 <FirmUpdateDesc dev="QAD2470" version="1">
  <Prog><File name="A" src="s1"/></Prog>
  <Prog><File name="B" src="s2"/><File name="A" src="later"/></Prog>
  <Cpt><File name="C" src="s3"/></Cpt>
 </FirmUpdateDesc>
 <FirmUpdateDesc dev="QAD2470"><Prog><File name="Z" src="s4"/></Prog></FirmUpdateDesc>
</Root>)";

struct LookupCase
{
    int kind;
    const char *name;
    const char *firstKey;
    const char *secondKey;
    bool found;
    const char *value;
};

// Gives gtest a readable label for a failing parameter.
void PrintTo(const LookupCase &c, std::ostream *os)
{
    *os << "kind " << c.kind << " " << c.name << " [" << c.firstKey << "," << c.secondKey << "]";
}

class DescriptorLookup : public testing::TestWithParam<LookupCase>
{
};

TEST_P(DescriptorLookup, followsTheKindsRule)
{
    const LookupCase c = GetParam();
    const deviceDescriptor d = parsed(lookupXml);
    QString value = QStringLiteral("untouched");
    // On failure, value must keep its earlier text.
    EXPECT_EQ(d.getAttribute(c.kind, c.name, value, c.firstKey, c.secondKey), c.found);
    EXPECT_EQ(value, QString(c.found ? c.value : "untouched"));
}

// Kinds without keys read the first element of their tag, where a missing attribute gives an empty
// string and true. Keyed kinds match exactly and case-sensitively, and an empty key matches an
// element lacking that attribute. Component lookups search only the direct children of the first
// matching memory. File lookups read the first description and take the first File with the name.
// Kinds 4, 16 and 21, and those outside the table, find nothing here.
INSTANTIATE_TEST_SUITE_P(Table, DescriptorLookup,
    testing::Values(
        // First element of the tag; keys do not matter.
        LookupCase{0, "_model", "", "", true, "QAD2470"},
        LookupCase{0, "_dante", "x", "y", true, ""}, LookupCase{5, "inputs", "", "", true, "8"},
        LookupCase{5, "anything", "", "", true, ""}, LookupCase{6, "num", "", "", true, "8"},
        LookupCase{7, "num", "", "", true, ""}, LookupCase{10, "num", "", "", true, "100"},
        // Keyed lookups, exact and case-sensitive.
        LookupCase{2, "type", "1", "", true, "internal"}, LookupCase{2, "type", "10", "", true, ""},
        LookupCase{2, "type", "", "", true, "no id"}, LookupCase{2, "type", "2", "", false, ""},
        LookupCase{3, "name", "1", "1", true, "first"},
        LookupCase{3, "name", "10", "1", true, "ten"},
        LookupCase{3, "name", "1", "9", false, ""}, // not a direct child
        LookupCase{3, "name", "1", "7", false, ""}, // only the first "Mem" 1 is searched
        LookupCase{9, "type", "512", "", true, "io"}, LookupCase{9, "type", "0", "", false, ""},
        LookupCase{12, "id", "0/5", "", true, "a"}, LookupCase{14, "type", "0/5", "", true, "t"},
        LookupCase{12, "id", "a", "", false, ""},
        LookupCase{18, "version", "QAD2470", "", true, "1"},
        LookupCase{18, "version", "qad2470", "", false, ""},
        LookupCase{19, "src", "QAD2470", "A", true, "s1"},
        LookupCase{19, "src", "QAD2470", "B", true, "s2"},
        LookupCase{19, "src", "QAD2470", "C", false, ""},
        LookupCase{19, "src", "QAD2470", "Z", false, ""}, // second description not read
        LookupCase{20, "src", "QAD2470", "C", true, "s3"},
        LookupCase{20, "src", "QAD2470", "A", false, ""},
        // Read through the list queries only, or no lookup at all.
        LookupCase{4, "type", "0/1", "", false, ""}, LookupCase{16, "type", "0/1", "", false, ""},
        LookupCase{21, "src", "A", "", false, ""}, LookupCase{1, "x", "", "", false, ""},
        LookupCase{8, "x", "", "", false, ""}, LookupCase{99, "x", "", "", false, ""}));

TEST(DescriptorLookup, emptyDocumentFindsNothing)
{
    const deviceDescriptor d;
    QString value;
    // A default document has no root, so every lookup kind fails.
    for (const int kind : {0, 2, 3, 5, 6, 7, 9, 10, 12, 14, 18, 19, 20})
        EXPECT_FALSE(d.getAttribute(kind, "x", value, "", "")) << kind;
}

class DescriptorLoad : public testing::Test
{
protected:
    QTemporaryDir temp;
    QString write(const QString &name, const QByteArray &bytes)
    {
        // Returns the path so that load can be called on it directly.
        const QString path = temp.filePath(name);
        EXPECT_TRUE(writeFile(path, bytes));
        return path;
    }
};

TEST_F(DescriptorLoad, plainAndScrambledCopiesGiveTheSameDocument)
{
    deviceDescriptor plain;
    deviceDescriptor scrambled;
    ASSERT_TRUE(plain.load(write("plain.dev", lookupXml)));
    ASSERT_TRUE(scrambled.load(write("scrambled.dev", CScramble::encode(lookupXml))));
    // Equal serialized text shows the decoded copy parses to the same document as the plain one.
    EXPECT_EQ(plain.toString(), scrambled.toString());
    QString model;
    EXPECT_TRUE(scrambled.getAttribute(0, "_model", model));
    EXPECT_EQ(model, QString("QAD2470"));
}

TEST_F(DescriptorLoad, bytesNeitherXmlNorScrambledFail)
{
    // The failing inputs are raw non-XML bytes, plain text, scrambled non-XML, no bytes, and a
    // scrambled file cut short.
    const QByteArray cases[] = {
        QByteArray("\x80\x01\x02\x03\x04\x05 not xml", 15),
        QByteArray("no xml at all"),
        CScramble::encode("not xml inside"),
        QByteArray(),
        CScramble::encode(lookupXml).left(40),
    };
    int n = 0;
    for (const QByteArray &bytes : cases) {
        deviceDescriptor d;
        EXPECT_FALSE(d.load(write(QStringLiteral("bad%1.dev").arg(n++), bytes))) << n;
        // A failed load leaves no root element.
        EXPECT_TRUE(d.documentElement().isNull()) << n;
    }
}

TEST_F(DescriptorLoad, unparsableFileEmptiesALoadedDocument)
{
    deviceDescriptor d;
    ASSERT_TRUE(d.load(write("good.dev", lookupXml)));
    // A file that reads but does not parse drops the document loaded before.
    EXPECT_FALSE(d.load(write("bad.dev", "<Dev><Mem></Dev>")));
    QString value;
    EXPECT_FALSE(d.getAttribute(0, "_model", value));
}

TEST_F(DescriptorLoad, unreadableFileLeavesTheDocument)
{
    deviceDescriptor d;
    ASSERT_TRUE(d.load(write("good.dev", lookupXml)));
    // A missing file and a folder path fail before parsing, so the earlier document stays.
    EXPECT_FALSE(d.load(temp.filePath("missing.dev")));
    EXPECT_FALSE(d.load(temp.path()));
    QString value;
    EXPECT_TRUE(d.getAttribute(0, "_model", value));
    EXPECT_EQ(value, QString("QAD2470"));
}

} // namespace
