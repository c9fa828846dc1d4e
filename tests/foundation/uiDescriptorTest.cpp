/*
 * Tests the UI descriptor in three parts. First, parsing its XML and the queries that fill a
 * descItem record with keyed children. Second, the attribute names each kind collects. Third, the
 * container that loads one descriptor per model from "<model>.dui" files in a folder. The query
 * results are rendered into a key-ordered string, so one table row can state the whole expected
 * record. The container tests write plain or scrambled files into a temporary folder and check
 * sharing across devices, GUID-to-model lookup, retry after a failed load, and refusal of bad
 * arguments and names that leave the folder.
 */
#include "uiDescriptor.h"
#include "fileHelpers.h"
#include "scramble.h"
#include "uiDescContainer.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The children of a record as "key{name=value,...}" in key order.
QString describe(const descItem &item)
{
    // Children and their attributes are walked in the maps' key order, so the string does not
    // depend on document order and can be compared literally.
    QStringList parts;
    for (auto it = item.children.cbegin(); it != item.children.cend(); ++it) {
        QStringList attributes;
        for (auto a = it.value()->cbegin(); a != it.value()->cend(); ++a)
            attributes << a.key() + "=" + a.value();
        parts << it.key() + "{" + attributes.join(",") + "}";
    }
    return parts.join(" ");
}

uiDescriptor parsed(const QByteArray &xml)
{
    uiDescriptor d;
    // An empty XML is not parsed at all, which leaves a default-constructed descriptor for the
    // emptyDocument row; any other text must parse.
    EXPECT_TRUE(xml.isEmpty() || d.setContent(xml)) << xml.constData();
    return d;
}

using query = std::function<bool(const uiDescriptor &, descItem &)>;

// Each query is wrapped in one signature so a single table can hold all of them; filterItems and
// modePairs capture their key pointer by value.
const query prms = [](const uiDescriptor &d, descItem &i) { return d.getPrms(i); };
const query filters = [](const uiDescriptor &d, descItem &i) { return d.getFilters(i); };
query filterItems(const char *startId)
{
    return [=](const uiDescriptor &d, descItem &i) { return d.getFilterItems(startId, i); };
}
query modePairs(const char *type)
{
    return [=](const uiDescriptor &d, descItem &i) { return d.getModePairs(type, i); };
}

// One query row: a label, the document, the query, its expected return value and the expected
// children rendered by describe.
struct queryCase
{
    const char *name;
    QByteArray xml;
    query run;
    bool result;
    QString children;
};

void PrintTo(const queryCase &c, std::ostream *os)
{
    *os << c.name;
}

class UiDescriptorQuery : public testing::TestWithParam<queryCase>
{
};

// Every query empties the record first, whatever it finds.
TEST_P(UiDescriptorQuery, fillsTheRecord)
{
    const queryCase &c = GetParam();
    const uiDescriptor d = parsed(c.xml);
    descItem item;
    // Seeds the record with an attribute and a child. Afterwards it must hold no entries of its
    // own and exactly the query's children, so nothing from an earlier call survives.
    item.insert("stale", "1");
    auto stale = new descItem;
    stale->insert("x", "y");
    ASSERT_TRUE(item.addChild("stale", stale));

    EXPECT_EQ(c.run(d, item), c.result);
    EXPECT_TRUE(item.isEmpty());
    EXPECT_EQ(describe(item), c.children);
}

// Children are keyed by id, start_id or address. Only direct Prm children of each Prms element
// count, from anywhere in the document. A later Prm with the same id replaces the earlier one, and
// attributes outside the kind, such as extra, are dropped. Expected attributes missing from the
// element appear with empty values. Filters collects every Filter once a Filters element exists.
// getFilterItems takes direct Item children of the matching Filter, and getModePairs uses only the
// first Mode of the type.
INSTANTIATE_TEST_SUITE_P(HappyFlows, UiDescriptorQuery,
    testing::Values(
        queryCase{"prmsOfEveryPrmsInOrder",
            R"(<D><Prms><Prm id="b" address="0/1" unit="dB" min="-1" max="1"/></Prms>
               <X><Prms><Prm id="a" address="0/2"/></Prms></X></D>)",
            prms, true,
            "a{address=0/2,id=a,max=,min=,unit=} b{address=0/1,id=b,max=1,min=-1,unit=dB}"},
        queryCase{"laterPrmOfAnIdReplacesTheEarlier",
            R"(<D><Prms><Prm id="a" address="1"/><Prm id="a" address="2" extra="x"/></Prms></D>)",
            prms, true, "a{address=2,id=a,max=,min=,unit=}"},
        queryCase{"onlyDirectPrmChildren",
            R"(<D><Prms><G><Prm id="deep"/></G><Prm id="top"/></Prms><Prm id="out"/></D>)", prms,
            true, "top{address=,id=top,max=,min=,unit=}"},
        queryCase{"emptyPrms", "<D><Prms/></D>", prms, true, ""},
        queryCase{"filtersAnywhereOnceFiltersExists",
            R"(<D><Filters><Filter start_id="0" end_id="3"/></Filters>
               <Other><Filter start_id="4" end_id="5"/></Other></D>)",
            filters, true, "0{end_id=3,start_id=0} 4{end_id=5,start_id=4}"},
        queryCase{"itemsOfTheMatchingFilter",
            R"(<D><Filter start_id="0"><Item type="cpt" address="0/1"/></Filter>
               <Filter start_id="4"><Item type="elm_x" address="0/2/0" start_addr="0" msk_x="1/3"/>
               <Sub><Item address="deep"/></Sub></Filter></D>)",
            filterItems("4"), true, "0/2/0{address=0/2/0,msk_x=1/3,start_addr=0,type=elm_x}"},
        queryCase{"matchingFilterWithoutItems", R"(<D><Filter start_id="4"/></D>)",
            filterItems("4"), true, ""},
        queryCase{"pairsOfTheFirstModeOfAType",
            R"(<D><Mode type="Matrix"><Pair address="0/1" ids="0/1"/><Pair address="0/0" ids="2/3"/></Mode>
               <Mode type="Matrix"><Pair address="9/9" ids="8/9"/></Mode></D>)",
            modePairs("Matrix"), true, "0/0{address=0/0,ids=2/3} 0/1{address=0/1,ids=0/1}"},
        queryCase{"matchingModeWithoutPairs", R"(<D><Mode type="Output"/></D>)",
            modePairs("Output"), true, ""}));

// Queries return false when the needed element is absent. start_id is compared as text, so "00"
// does not match "0", and Mode types are case-sensitive. A Pair without an address is skipped
// while the query still returns true.
INSTANTIATE_TEST_SUITE_P(RainyDayFlows, UiDescriptorQuery,
    testing::Values(queryCase{"noPrms", R"(<D><Prm id="a"/></D>)", prms, false, ""},
        queryCase{
            "filtersWithoutFiltersElement", R"(<D><Filter start_id="0"/></D>)", filters, false, ""},
        queryCase{"filtersElementWithoutFilter", "<D><Filters/></D>", filters, false, ""},
        queryCase{"noFilterWithTheStartId", R"(<D><Filter start_id="0"/></D>)", filterItems("00"),
            false, ""},
        queryCase{"noModeOfTheType", R"(<D><Mode type="matrix"><Pair address="1"/></Mode></D>)",
            modePairs("Matrix"), false, ""},
        queryCase{"pairWithoutAddressIsDropped",
            R"(<D><Mode type="Output"><Pair ids="0/1"/><Pair address="a" ids=""/></Mode></D>)",
            modePairs("Output"), true, "a{address=a,ids=}"},
        queryCase{"emptyDocument", "", prms, false, ""}));

TEST(UiDescAttrName, spellsEachKind)
{
    struct row
    {
        int kind;
        QStringList names;
    };
    // Kinds 2, 4, 5, 7 and 8 name their attributes by index in this order; every other kind,
    // including -1, has no names.
    const row rows[] = {{2, {"id", "address", "unit", "min", "max"}}, {4, {"start_id", "end_id"}},
        {5, {"type", "address", "start_addr", "msk_x"}}, {7, {"type"}}, {8, {"address", "ids"}},
        {0, {}}, {1, {}}, {3, {}}, {6, {}}, {9, {}}, {-1, {}}};
    // One element carrying only some of the names, to show which keys collectAttributes produces.
    const uiDescriptor d = parsed(R"(<Any id="i" type="t" address="a"/>)");
    for (const row &r : rows) {
        SCOPED_TRACE(r.kind);
        for (int i = 0; i < r.names.size(); ++i)
            EXPECT_EQ(uiDescAttrName(r.kind, i), r.names[i]);
        // An index one past the last name, or -1, gives an empty string.
        EXPECT_EQ(uiDescAttrName(r.kind, int(r.names.size())), QString());
        EXPECT_EQ(uiDescAttrName(r.kind, -1), QString());

        attributeMap attributes{{"stale", "1"}};
        // collectAttributes returns true only for kinds with names. The map must end with exactly
        // those names as keys, whether or not the element carries them, and the stale entry must
        // be gone.
        EXPECT_EQ(d.collectAttributes(r.kind, d.documentElement(), attributes), !r.names.isEmpty());
        EXPECT_EQ(attributes.keys().size(), r.names.size());
        for (const QString &name : r.names)
            EXPECT_TRUE(attributes.contains(name)) << name.toStdString();
    }
}

// The smallest descriptor used as file content: one Prm with a seven-part address.
const QByteArray amp = R"(<D><Prms><Prm id="p" address="0/1/0/0/0/0/0"/></Prms></D>)";

class UiDescContainer : public testing::Test
{
protected:
    QTemporaryDir temp;
    // temp is declared before container, so the folder exists when the container is constructed
    // with its path.
    uiDescContainer container{temp.path()};

    void write(const QString &name, const QByteArray &bytes)
    {
        ASSERT_TRUE(writeFile(temp.filePath(name), bytes));
    }
};

// Two devices of one model share one descriptor, read from the file once (the
// second device finds it although the file is gone).
TEST_F(UiDescContainer, readsAModelOnceForEveryDevice)
{
    // The file is scrambled, so getDescriptor must also read scrambled files.
    write("QAD2470.dui", CScramble::encode(amp));
    uiDescriptor *first = nullptr;
    ASSERT_TRUE(container.getDescriptor(&first, "QAD2470", "{guid-1}"));
    ASSERT_NE(first, nullptr);
    // The file is removed before the second request, so that request must be served from what the
    // first one loaded.
    ASSERT_TRUE(QFile::remove(temp.filePath("QAD2470.dui")));

    uiDescriptor *second = nullptr;
    ASSERT_TRUE(container.getDescriptor(&second, "QAD2470", "{guid-2}"));
    // The same pointer is returned for both GUIDs, so both devices share one descriptor.
    EXPECT_EQ(second, first);
    descItem item;
    ASSERT_TRUE(second->getPrms(item));
    EXPECT_NE(item.child("p"), nullptr);

    // Each GUID that received the descriptor now maps back to the model name.
    for (const char *guid : {"{guid-1}", "{guid-2}"}) {
        QString model;
        EXPECT_TRUE(container.nameForKey(model, guid));
        EXPECT_EQ(model, QString("QAD2470"));
    }
}

TEST_F(UiDescContainer, nameForKeyOfAnUnknownGuidKeepsTheName)
{
    QString model = "as before";
    // An unknown GUID still returns true and leaves the name argument as it was.
    EXPECT_TRUE(container.nameForKey(model, "{never}"));
    EXPECT_EQ(model, QString("as before"));
}

// A file that does not load caches nothing: the next request reads it again.
TEST_F(UiDescContainer, failedLoadIsTriedAgain)
{
    uiDescriptor *d = nullptr;
    // A missing file fails first, then broken XML fails. d stays null and the GUID is not
    // registered, as the unchanged name shows.
    EXPECT_FALSE(container.getDescriptor(&d, "QAD2470", "g"));
    write("QAD2470.dui", "<D><broken>");
    EXPECT_FALSE(container.getDescriptor(&d, "QAD2470", "g"));
    EXPECT_EQ(d, nullptr);
    QString model = "none";
    container.nameForKey(model, "g");
    EXPECT_EQ(model, QString("none"));

    // Once the file is valid, the same model and GUID load, so neither failure was remembered.
    write("QAD2470.dui", amp);
    EXPECT_TRUE(container.getDescriptor(&d, "QAD2470", "g"));
    EXPECT_NE(d, nullptr);
}

TEST_F(UiDescContainer, refusesMissingArgumentsAndUnsafeNames)
{
    write("QAD2470.dui", amp);
    write("outside.dui", amp);
    // below points one level down, so "../outside" would resolve to outside.dui in the parent
    // folder. The subfolder is created after construction.
    uiDescContainer below(temp.filePath("sub"));
    ASSERT_TRUE(QDir(temp.path()).mkdir("sub"));

    uiDescriptor *d = nullptr;
    // A null output pointer, an empty model or an empty GUID is refused even though the model file
    // exists.
    EXPECT_FALSE(container.getDescriptor(nullptr, "QAD2470", "g"));
    EXPECT_FALSE(container.getDescriptor(&d, "", "g"));
    EXPECT_FALSE(container.getDescriptor(&d, "QAD2470", ""));
    // Names containing "..", ".", either slash or a drive-style colon are refused, so a model name
    // cannot leave the container's folder.
    for (const char *model : {"../outside", "..", ".", "a/b", "a\\b", "c:outside"})
        EXPECT_FALSE(below.getDescriptor(&d, model, "g")) << model;
    EXPECT_EQ(d, nullptr);
}

TEST(UiDescContainerPath, joinsFolderAndModel)
{
    // descriptorPath appends "<model>.dui" with one slash, whether or not the folder path already
    // ends in one.
    EXPECT_EQ(
        uiDescContainer("/x/editor").descriptorPath("QAD2470"), QString("/x/editor/QAD2470.dui"));
    EXPECT_EQ(uiDescContainer("/x/editor/").descriptorPath("RV3P"), QString("/x/editor/RV3P.dui"));
}

// The sample in the editor folder: plain and scrambled give the same document,
// with one level per channel, the pairs of the three blocks and three filters.
TEST(UiDescriptorSample, amplifierDescribesItsPagesPlainAndScrambled)
{
    // QAD_EDITOR_DIR is a compile-time definition pointing at the editor folder that holds the
    // sample.
    const QString path = QStringLiteral(QAD_EDITOR_DIR) + "/QAD2470.dui";
    uiDescriptor plain;
    ASSERT_TRUE(plain.load(path));
    QByteArray bytes;
    ASSERT_TRUE(readFile(bytes, path));
    QTemporaryDir temp;
    // A scrambled copy of the same file is written and loaded; both forms must print to the same
    // text.
    ASSERT_TRUE(writeFile(temp.filePath("QAD2470.dui"), CScramble::encode(bytes)));
    uiDescriptor scrambled;
    ASSERT_TRUE(scrambled.load(temp.filePath("QAD2470.dui")));
    EXPECT_EQ(plain.toString(), scrambled.toString());

    descItem item;
    ASSERT_TRUE(plain.getPrms(item));
    // Four channels times four prefixes; each address must have seven slash-separated parts.
    for (int ch = 0; ch < 4; ++ch) {
        for (const char *prefix : {"inputLevel", "outputLevel", "sendLevel", "sendOn"}) {
            const QString id = prefix + QString::number(ch);
            ASSERT_NE(item.child(id), nullptr) << id.toStdString();
            EXPECT_EQ(item.child(id)->value("address").split('/').size(), 7);
        }
    }
    EXPECT_EQ(item.child("outputLevel2")->value("address"), QString("0/20012/0/2/0/0/0"));
    EXPECT_EQ(item.child("sendLevel1")->value("address"), QString("0/20011/0/Prm1/1/0/0"));

    // The expected pair count for each of the three Mode types.
    const std::pair<const char *, int> blocks[] = {{"ST_Input", 3}, {"Matrix", 4}, {"Output", 4}};
    for (const auto &[type, pairs] : blocks) {
        ASSERT_TRUE(plain.getModePairs(type, item)) << type;
        EXPECT_EQ(item.children.size(), pairs) << type;
    }
    ASSERT_TRUE(plain.getFilters(item));
    EXPECT_EQ(describe(item),
        QString("0{end_id=3,start_id=0} 4{end_id=7,start_id=4} 8{end_id=9,start_id=8}"));
    ASSERT_TRUE(plain.getFilterItems("0", item));
    // The three item addresses of filter 0, in the order childNames returns them.
    EXPECT_EQ(item.childNames(), (QStringList{"0/20012/0", "0/20013/0", "0/60003/0"}));
}

} // namespace
