/*
 * Checks deviceDescriptor's list queries, which fill a descItem with one child per matching
 * element. Children are keyed by id, uid, address or file name and carry that element's
 * attributes. Each query first empties the record, including children left over from earlier use.
 * Children sort by key text, and a later element with the same key replaces an earlier one.
 * Single-element queries copy the last matching element, getSceneCount caps the count, and
 * firmware queries read only the first FirmUpdateDesc of a model.
 */
#include "deviceDescriptor.h"

#include <gtest/gtest.h>

namespace {

deviceDescriptor parsed(const QByteArray &xml)
{
    deviceDescriptor d;
    // A parse failure is recorded by EXPECT_TRUE, but the descriptor is still returned.
    EXPECT_TRUE(d.setContent(xml, false));
    return d;
}

// A record handed to a query holds something already: every query empties it.
void prefill(descItem &item)
{
    // Leaves both an attribute and an owned child, so a query that skipped either part of the
    // clearing would show it.
    item.insert("stale", "1");
    auto *child = new descItem;
    child->insert("stale", "1");
    item.addChild("stale", child);
}

using query = bool (deviceDescriptor::*)(descItem &) const;

TEST(DescriptorQueries, everyQueryEmptiesTheRecordAndFailsOnAnEmptyDocument)
{
    const deviceDescriptor d = parsed("<Dev/>");
    const query queries[] = {&deviceDescriptor::getMems, &deviceDescriptor::getCptProtect,
        &deviceDescriptor::getGpiInfo, &deviceDescriptor::getPnlInfo, &deviceDescriptor::getScpInfo,
        &deviceDescriptor::getSceneInfo};
    for (const query q : queries) {
        descItem item;
        prefill(item);
        // On <Dev/> each query finds no element and returns false with the record emptied.
        EXPECT_FALSE((d.*q)(item));
        EXPECT_TRUE(item.isEmpty());
        EXPECT_TRUE(item.children.isEmpty());
    }
    descItem item;
    prefill(item);
    EXPECT_FALSE(d.getMemCpts("0", item));
    EXPECT_TRUE(item.isEmpty() && item.children.isEmpty());
    prefill(item);
    EXPECT_FALSE(d.getFirmUpdateProgFiles("QAD2470", item));
    EXPECT_TRUE(item.isEmpty() && item.children.isEmpty());
    prefill(item);
    EXPECT_FALSE(d.getFirmUpdateCptFiles("QAD2470", item));
    EXPECT_TRUE(item.isEmpty() && item.children.isEmpty());

    // The one query without a refusal.
    prefill(item);
    // getGlobalSafes returns true with no groups at all, leaving an empty record.
    EXPECT_TRUE(d.getGlobalSafes(item));
    EXPECT_TRUE(item.isEmpty() && item.children.isEmpty());
}

TEST(DescriptorQueries, memoriesInKeyTextOrderWithTheirComponents)
{
    const deviceDescriptor d = parsed(R"(<Dev>
 <Mem id="2" storage="scn" type="internal" initialize="p2"><Cpt uid="5" cpt="PEQ_1" file="db"/></Mem>
 <Mem id="10" type="external"/>
 <Mem id="1" type="internal"><Cpt uid="1" cpt="A"/><Cpt uid="10" cpt="B"/><Cpt cpt="no uid"/><Cpt uid="2" cpt="C"/></Mem>
 <Mem type="no id"><Cpt uid="1"/></Mem>
</Dev>)");
    descItem mems;
    prefill(mems);
    ASSERT_TRUE(d.getMems(mems));
    // The top record holds no attributes of its own, only one child per Mem id; the Mem without an
    // id is skipped.
    EXPECT_TRUE(mems.isEmpty());
    EXPECT_EQ(mems.childNames(), (QStringList{"1", "10", "2"}));

    const descItem *two = mems.child("2");
    EXPECT_EQ(*two,
        (attributeMap{
            {"id", "2"}, {"storage", "scn"}, {"type", "internal"}, {"initialize", "p2"}}));
    ASSERT_EQ(two->childNames(), QStringList{"5"});
    // A component record lists every name of its kind, with empty strings where the element lacks
    // the attribute.
    EXPECT_EQ(*two->child("5"),
        (attributeMap{{"type", ""}, {"file", "db"}, {"uid", "5"}, {"cpt", "PEQ_1"}, {"name", ""}}));
    // The Cpt without a uid is dropped, and the rest sort as text: "1", "10", "2".
    EXPECT_EQ(mems.child("1")->childNames(), (QStringList{"1", "10", "2"}));
    EXPECT_TRUE(mems.child("10")->children.isEmpty());
    // A missing attribute reads as an empty string.
    EXPECT_EQ(mems.child("10")->value("storage"), QString(""));
}

TEST(DescriptorQueries, memoriesSharingAnIdGetTheFirstOnesComponents)
{
    const deviceDescriptor d = parsed(R"(<Dev>
 <Mem id="0" type="first"><Cpt uid="1"/></Mem>
 <Mem id="0" type="second"><Cpt uid="2"/></Mem>
</Dev>)");
    descItem mems;
    ASSERT_TRUE(d.getMems(mems));
    ASSERT_EQ(mems.childNames(), QStringList{"0"});
    // The memory's attributes come from the later Mem ("second"), but its components come from the
    // first one only (uid 1).
    EXPECT_EQ(mems.child("0")->value("type"), QString("second"));
    EXPECT_EQ(mems.child("0")->childNames(), QStringList{"1"});

    descItem cpts;
    ASSERT_TRUE(d.getMemCpts("0", cpts));
    EXPECT_EQ(cpts.childNames(), QStringList{"1"});
}

TEST(DescriptorQueries, memoryComponentsFailOnlyWithoutTheMemory)
{
    const deviceDescriptor d = parsed(
        R"(<Dev><Mem id="512" type="external"/><Mem id="0"><x><Cpt uid="1"/></x></Mem></Dev>)");
    descItem cpts;
    // A memory with no components gives true and an empty record; only a missing id fails.
    EXPECT_TRUE(d.getMemCpts("512", cpts));
    EXPECT_TRUE(cpts.children.isEmpty());
    EXPECT_TRUE(cpts.isEmpty());
    // A Cpt nested under another element is not a component of the memory.
    EXPECT_TRUE(d.getMemCpts("0", cpts)); // nested "Cpt" is not a component of the memory
    EXPECT_TRUE(cpts.children.isEmpty());
    EXPECT_FALSE(d.getMemCpts("1", cpts));
}

TEST(DescriptorQueries, globalSafesOfEveryGroupKeyedByAddress)
{
    const deviceDescriptor d = parsed(R"(<Dev>
 <GlobalSafes><Safe address="0/3" type="cpt"/><Safe type="cpt"/><Other address="9/9"/></GlobalSafes>
 <x><GlobalSafes><Safe address="0/1/5" type="elm" extra="x"/></GlobalSafes></x>
 <Safe address="7/7" type="outside a group"/>
</Dev>)");
    descItem safes;
    // Safes come from every GlobalSafes group at any depth. A Safe without an address, another tag
    // and a Safe outside any group are all left out, and extra attributes are dropped.
    ASSERT_TRUE(d.getGlobalSafes(safes));
    EXPECT_EQ(safes.childNames(), (QStringList{"0/1/5", "0/3"}));
    EXPECT_EQ(*safes.child("0/1/5"), (attributeMap{{"address", "0/1/5"}, {"type", "elm"}}));
}

TEST(DescriptorQueries, protectionsNeedTheirGroupAndTheLaterDuplicateWins)
{
    descItem protections;
    // Without a CptProtect group the query fails, even though a CptProc exists.
    EXPECT_FALSE(
        parsed("<Dev><CptProc address=\"0/1\" type=\"a\"/></Dev>").getCptProtect(protections));

    const deviceDescriptor d = parsed(R"(<Dev><CptProtect>
 <CptProc address="0/2" type="first"/><CptProc address="0/2" type="later"/><CptProc address="0/10" type="b"/>
</CptProtect><CptProtect/></Dev>)");
    ASSERT_TRUE(d.getCptProtect(protections));
    EXPECT_EQ(protections.childNames(), (QStringList{"0/10", "0/2"}));
    // The later duplicate address wins, and the empty second CptProtect adds nothing.
    EXPECT_EQ(protections.child("0/2")->value("type"), QString("later"));

    // An empty group alone is enough to return true.
    EXPECT_TRUE(parsed("<Dev><CptProtect/></Dev>").getCptProtect(protections));
    EXPECT_TRUE(protections.children.isEmpty());
}

struct InfoCase
{
    query run;
    const char *tag;
    attributeMap empty;
};

TEST(DescriptorQueries, singleElementInfoTakesTheLastElement)
{
    const InfoCase cases[] = {
        {&deviceDescriptor::getGpiInfo, "GPI", {{"inputs", ""}, {"outputs", ""}}},
        {&deviceDescriptor::getPnlInfo, "PNL", {{"num", ""}}},
        {&deviceDescriptor::getScpInfo, "SCP", {{"num", ""}}},
        {&deviceDescriptor::getSceneInfo, "Scns", {{"num", ""}}},
    };
    for (const InfoCase &c : cases) {
        descItem item;
        const QString tag = c.tag;
        // Each tag on its own gives every name of its kind, all empty.
        EXPECT_TRUE((parsed(QStringLiteral("<Dev><%1/></Dev>").arg(tag).toUtf8()).*c.run)(item));
        EXPECT_EQ(static_cast<const attributeMap &>(item), c.empty) << c.tag;

        const deviceDescriptor two = parsed(
            QStringLiteral("<Dev><%1 num=\"1\" inputs=\"1\" x=\"y\"/><%1 num=\"2\"/></Dev>")
                .arg(tag)
                .toUtf8());
        // With two elements the last one wins: inputs from the first is not carried over.
        EXPECT_TRUE((two.*c.run)(item));
        attributeMap last = c.empty;
        // GPI has no num, so its expected record stays all empty because the last element has
        // neither inputs nor outputs.
        if (last.contains("num"))
            last["num"] = "2";
        EXPECT_EQ(static_cast<const attributeMap &>(item), last) << c.tag;
    }
}

TEST(DescriptorQueries, theSceneCountStopsAtTheLastSceneNumber)
{
    // Values above 255 are cut to 255, even when they exceed 32 or 64 bits. A negative or
    // non-numeric num, a missing num, or no Scns at all fails.
    const struct
    {
        const char *scns;
        bool found;
        quint32 count;
    } rows[] = {
        {"<Scns num=\"0\"/>", true, 0},
        {"<Scns num=\"100\"/>", true, 100},
        {"<Scns num=\"255\"/>", true, 255},
        {"<Scns num=\"256\"/>", true, 255},
        {"<Scns num=\"4000000000\"/>", true, 255},
        {"<Scns num=\"18446744073709551615\"/>", true, 255},
        {"<Scns num=\"-1\"/>", false, 0},
        {"<Scns num=\"x\"/>", false, 0},
        {"<Scns/>", false, 0},
        {"", false, 0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.scns);
        const deviceDescriptor d
            = parsed(QStringLiteral("<Dev>%1</Dev>").arg(QLatin1String(row.scns)).toUtf8());
        // Starting at 7 shows that a failed read sets the count to 0 rather than leaving it.
        quint32 count = 7;
        EXPECT_EQ(d.getSceneCount(count), row.found);
        EXPECT_EQ(count, row.count);
    }
}

// Only the first FirmUpdateDesc for QAD2470 is read. Within it, the second Prog's B.BIN replaces
// the first's, and Files with an empty name or nested under x are dropped.
const char firmXml[] = R"(<FirmUpdate>
 <FirmUpdateDesc dev="RV3P"><Prog/></FirmUpdateDesc>
 <FirmUpdateDesc dev="QAD2470">
  <Prog><File src="p" name="B.BIN" dst="h:\B"/><File name="" src="dropped"/><x><File name="N"/></x></Prog>
  <Prog><File src="q" name="A.BIN"/><File src="later" name="B.BIN" dst="h:\B2"/></Prog>
  <Cpt><File src="c" name="C.BIN" dst="h:\C"/></Cpt>
 </FirmUpdateDesc>
 <FirmUpdateDesc dev="QAD2470"><Prog><File name="SECOND.BIN"/></Prog><Cpt><File name="D.BIN"/></Cpt></FirmUpdateDesc>
</FirmUpdate>)";

TEST(DescriptorQueries, firmwareFilesOfTheFirstMatchingDescription)
{
    const deviceDescriptor d = parsed(firmXml);
    descItem files;
    ASSERT_TRUE(d.getFirmUpdateProgFiles("QAD2470", files));
    EXPECT_EQ(files.childNames(), (QStringList{"A.BIN", "B.BIN"}));
    EXPECT_EQ(*files.child("B.BIN"),
        (attributeMap{{"src", "later"}, {"name", "B.BIN"}, {"dst", "h:\\B2"}}));
    // A missing dst comes back as an empty string.
    EXPECT_EQ(*files.child("A.BIN"), (attributeMap{{"src", "q"}, {"name", "A.BIN"}, {"dst", ""}}));

    ASSERT_TRUE(d.getFirmUpdateCptFiles("QAD2470", files));
    EXPECT_EQ(files.childNames(), QStringList{"C.BIN"});

    // A Prog without any File fails; model matching is case-sensitive, and an empty model finds
    // nothing.
    EXPECT_FALSE(d.getFirmUpdateProgFiles("RV3P", files)); // "Prog" without "File"
    EXPECT_FALSE(d.getFirmUpdateCptFiles("RV3P", files));
    EXPECT_FALSE(d.getFirmUpdateProgFiles("qad2470", files));
    EXPECT_FALSE(d.getFirmUpdateProgFiles("", files));
    // Every failed query leaves the record empty.
    EXPECT_TRUE(files.children.isEmpty());
}

TEST(DescriptorQueries, firmwareFilesNeedTheGroupTagInTheDocument)
{
    descItem files;
    // Prog files need a Prog group under the description, while the Cpt files here are found.
    EXPECT_FALSE(
        parsed(R"(<F><FirmUpdateDesc dev="M"><Cpt><File name="a"/></Cpt></FirmUpdateDesc></F>)")
            .getFirmUpdateProgFiles("M", files));
    EXPECT_TRUE(
        parsed(R"(<F><FirmUpdateDesc dev="M"><Cpt><File name="a"/></Cpt></FirmUpdateDesc></F>)")
            .getFirmUpdateCptFiles("M", files));
    // A Prog outside any FirmUpdateDesc does not match even an empty model.
    EXPECT_FALSE(
        parsed(R"(<F><Prog><File name="a"/></Prog></F>)").getFirmUpdateProgFiles("", files));
}

} // namespace
