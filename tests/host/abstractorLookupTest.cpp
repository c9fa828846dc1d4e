// The Abstractor's lookups between parameters and view items, read from table
// files in a temporary folder, with the parameter memory behind its signals.

#include "Abstractor.h"
#include "abstractorTableFixture.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

// Builds the three-part id "memory/component/item" with the memory fixed at 1, so idOf(5,
// "Gain_0_0") gives "1/5/Gain_0_0".
QString idOf(int cpt, const QString &item)
{
    return QStringLiteral("1/%1/%2").arg(cpt).arg(item);
}

// Rows beyond the sample ones: display-text flags, related functions,
// composite items of the "PEQ" component and a view-only item without a
// plain twin.
QStringList lookupRows()
{
    // The sample rows come first and the extra rows are appended. "Time" carries SpaceErase and
    // AddUnit, which the display-text cases check; "Lonely" is view-only and has no plain row of
    // the same name, so a read of it fails.
    QStringList rows = sampleRows();
    rows
        << R"(ItemName="Time" CptName="Level" ElmNo="2" xNum="1" yNum="1" PrmNo="3" PrmIdx="0" PrmType="5" SpaceErase="1" AddUnit="1")"
        << R"(ItemName="Lonely" CptName="Level" ElmNo="2" xNum="1" yNum="1" PrmNo="4" PrmIdx="0" PrmType="5" ViewOnly="viewOnly")";
    // Each function's index in this list is both the row's PrmNo and its name suffix, so "Rel3" is
    // parameter 3 and names "PeqGraph". The related-function test relies on this pairing.
    const QStringList functions{"None", "PeqBw", "DelaySubPrm", "PeqGraph", "Hpf+GateGraph"};
    for (int i = 0; i < functions.size(); ++i)
        rows << QStringLiteral(R"(ItemName="Rel%1" CptName="Mixer" ElmNo="0" xNum="1" yNum="1" )"
                               R"(PrmNo="%1" PrmIdx="0" PrmType="5" RelateFunction="%2")")
                    .arg(i)
                    .arg(functions.at(i));
    // AbstType 100 is the item the read table expects to have no renderer. 101 and 112 are the two
    // ends of the composite families, and 113 lies just past them.
    for (int type : {100, 101, 112, 113})
        rows << QStringLiteral(R"(ItemName="Curve%1" CptName="PEQ" ElmNo="0" xNum="1" yNum="1" )"
                               R"(PrmNo="1" PrmIdx="0" PrmType="5" AbstType="%1")")
                    .arg(type);
    return rows;
}

// With val 25 between min 0 and max 100, items read back as string=25, value=0.25. Flags 0 and
// exbit 0 leave the item visible and unlocked.
QVariantMap levelPrm()
{
    return {{"type", 5}, {"val", 25}, {"str", "25"}, {"unit", "dB"}, {"min", 0}, {"max", 100},
        {"step", 1}, {"flags", 0u}, {"exbit", 0}};
}

class AbstractorLookup : public testing::Test
{
protected:
    memoryStandIn memory;
    QTemporaryDir folder;
    Abstractor abstractor;

    void SetUp() override
    {
        // Besides the sample parameters, component 5 element 2 gets parameters 3 and 4 for the
        // "Time" and "Lonely" rows. Component 7 gets parameters 0 to 4 for the "Rel" rows.
        addSampleParameters(memory);
        memory.addPrm(5, 2, 0, 3, levelPrm());
        memory.addPrm(5, 2, 0, 4, levelPrm());
        for (int prmNo = 0; prmNo < 5; ++prmNo)
            memory.addPrm(7, 0, 0, prmNo, levelPrm());
        // The Abstractor asks for parameter data only through this signal. Without the connection
        // every lookup would find nothing, so it must be made before load or any read.
        QObject::connect(&abstractor, &Abstractor::signalGetMemApiPrmData,
            [this](QVariantMap &map) { memory.answerPrm(map); });
        answerListsFrom(abstractor, memory);
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(writeViewItemTables(folder, lookupRows()));
        // Loading comes last because it needs the table files in the folder. The ASSERTs end the
        // test at once if the folder or the tables cannot be made.
        ASSERT_TRUE(abstractor.load("QAD2470", folder.path()));
    }

    // The parameter as the memory holds it, with `changes` on top.
    QVariantMap prm(int cpt, int elm, int prmNo, const QVariantMap &changes = {}, int x = 0)
    {
        // The memory fills the record from its address first, then `changes` overwrite matching
        // keys. This is how a case swaps in its own text, flags or exbit while keeping the stored
        // rest.
        QVariantMap record{{"mem", 1}, {"cpt", cpt}, {"elm", elm}, {"xPos", x}, {"yPos", 0},
            {"prmNo", prmNo}, {"index", 0}};
        memory.answerPrm(record);
        record.insert(changes);
        return record;
    }
    bool registered(int cpt)
    {
        // Starts as unregistered, so a call that leaves the flag alone counts as not registered.
        bool unregistered = true;
        abstractor.isUnregistered(unregistered, {{"mem", 1}, {"cpt", cpt}});
        return !unregistered;
    }
    bool regist(const QString &memCpt)
    {
        QVariantMap map;
        // A text that does not parse never reaches registComponent, so a malformed text changes no
        // count.
        return Abstractor::parseMemCpt(map, memCpt) && abstractor.registComponent(map);
    }
    bool unregist(const QString &memCpt)
    {
        QVariantMap map;
        return Abstractor::parseMemCpt(map, memCpt) && abstractor.unregistComponent(map);
    }
};

struct readRow
{
    const char *name;
    QString id;
    // Empty: the read fails and appends nothing.
    QStringList ids;
    // As itemTexts writes them.
    QStringList values;
};

void PrintTo(const readRow &row, std::ostream *os)
{
    *os << row.name;
}

class ItemRead : public AbstractorLookup, public testing::WithParamInterface<readRow>
{
};

TEST_P(ItemRead, answersTheItemOfTheParameterAtTheIdsAddressOrFails)
{
    const readRow &row = GetParam();
    // The "before" entries show that getPrm appends to both lists and leaves them as they were
    // when it fails.
    QStringList ids{"before"};
    QList<attributeMap> values{{{"before", ""}}};
    EXPECT_EQ(abstractor.getPrm(ids, values, row.id), !row.ids.isEmpty());
    EXPECT_EQ(ids, QStringList{"before"} + row.ids);
    EXPECT_EQ(itemTexts(values), QStringList{"before="} + row.values);
}

// The expected texts list the keys in alphabetical order, joined by commas.
const QString gain0 = "enable=1,lock=0,string=50,value=0.5,visible=1";
const QString gain1 = "enable=1,lock=0,string=51,value=0.51,visible=1";
const QString name0 = "enable=1,lock=0,string=Mic INFINITY 1,value=0,visible=1";

// The failing rows cover ids with two or four parts, an empty id, a position with no row, a base
// name with no position, and a memory that is not a number. They also cover component 8, whose
// name is unknown, and every composite item of component 6.
INSTANTIATE_TEST_SUITE_P(Rows, ItemRead,
    testing::Values(readRow{"linear", idOf(5, "Gain_0_0"), {idOf(5, "Gain_0_0")}, {gain0}},
        readRow{"secondPosition", idOf(5, "Gain_1_0"), {idOf(5, "Gain_1_0")}, {gain1}},
        readRow{"textUntouchedByTheRowsFlags", idOf(5, "Name_0_0"), {idOf(5, "Name_0_0")}, {name0}},
        readRow{"viewOnlyAnswersUnderThePlainName", idOf(5, "GainView_0_0"), {idOf(5, "Gain_0_0")},
            {gain0}},
        readRow{"viewOnlyWithoutPlainTwin", idOf(5, "Lonely_0_0"), {}, {}},
        readRow{"twoParts", "5/Gain_0_0", {}, {}},
        readRow{"fourParts", idOf(5, "Gain_0_0/x"), {}, {}}, readRow{"empty", "", {}, {}},
        readRow{"unknownItem", idOf(5, "Gain_2_0"), {}, {}},
        readRow{"baseNameWithoutPosition", idOf(5, "Gain"), {}, {}},
        readRow{"memoryNoNumber", "x/5/Gain_0_0", {}, {}},
        readRow{"componentWithoutName", idOf(8, "Gain_0_0"), {}, {}},
        readRow{"compositeWithoutRenderer", idOf(6, "Curve100_0_0"), {}, {}},
        readRow{"compositeFirstFamily", idOf(6, "Curve101_0_0"), {}, {}},
        readRow{"compositeLastFamily", idOf(6, "Curve112_0_0"), {}, {}},
        readRow{"compositeBeyondTheFamilies", idOf(6, "Curve113_0_0"), {}, {}}),
    [](const testing::TestParamInfo<readRow> &info) { return std::string(info.param.name); });

// The row's component is not compared with the component at the id's
// address: reading "Gain" of the "Mixer" component reads that component's
// parameter at Gain's position, which is the "Mixer" row "Rel1".
TEST_F(AbstractorLookup, theIdAddressesTheComponentWhateverTheRowsComponent)
{
    QStringList ids;
    QList<attributeMap> values;
    // The "Mixer" row at Gain's position is "Rel1", so the answer is renamed to it. The first
    // memory request asks for prmNo 1 of component 7 with flags 511.
    EXPECT_TRUE(abstractor.getPrm(ids, values, idOf(7, "Gain_0_0")));
    EXPECT_EQ(ids, QStringList{idOf(7, "Rel1_0_0")});
    ASSERT_EQ(memory.requests.size(), 2); // the parameter, then its step
    EXPECT_EQ(memory.requests.first(),
        (QVariantMap{{"mem", 1}, {"cpt", 7}, {"elm", 0}, {"xPos", 0}, {"yPos", 0}, {"prmNo", 1},
            {"index", 0}, {"flags", 511u}}));
}

TEST_F(AbstractorLookup, aChangeOfAnUnregisteredComponentIsNotReportedButItsItemsCanBeRead)
{
    QStringList ids;
    QList<attributeMap> values;
    // A change is refused while component 5 is unregistered, and nothing is appended. A read of
    // the same item still succeeds.
    EXPECT_FALSE(abstractor.prmChanged(ids, values, prm(5, 0, 1), true, true));
    EXPECT_TRUE(ids.isEmpty());
    EXPECT_TRUE(values.isEmpty());
    EXPECT_TRUE(abstractor.getPrm(ids, values, idOf(5, "Gain_0_0")));
    EXPECT_EQ(ids, QStringList{idOf(5, "Gain_0_0")});

    ids.clear();
    values.clear();
    ASSERT_TRUE(regist("1/5"));
    EXPECT_TRUE(abstractor.prmChanged(ids, values, prm(5, 0, 1), true, true));
    EXPECT_EQ(ids, QStringList{idOf(5, "Gain_0_0")});
    EXPECT_EQ(itemTexts(values), QStringList{gain0});
}

TEST_F(AbstractorLookup, aParameterOfAComponentWithoutKnownNameHasNoItem)
{
    QStringList ids;
    QList<attributeMap> values;
    // Component 8 has no known name yet, so its change finds no row. Once the memory names it
    // "Level_2" and learnComponentName reads that, the same change reports Gain_0_0.
    EXPECT_FALSE(abstractor.prmChanged(ids, values, prm(8, 0, 1), false, false));
    EXPECT_TRUE(ids.isEmpty());

    memory.components.insert(8, "Level_2");
    ASSERT_TRUE(abstractor.learnComponentName("1/8"));
    EXPECT_TRUE(abstractor.prmChanged(ids, values, prm(8, 0, 1), false, false));
    EXPECT_EQ(ids, QStringList{idOf(8, "Gain_0_0")});
}

TEST_F(AbstractorLookup, registrationsAreCountedAndAReleaseBeyondThemIsRefused)
{
    // Two registrations need two releases. The component stays registered after the first release,
    // and a third release is refused.
    ASSERT_TRUE(regist("1/5"));
    ASSERT_TRUE(regist("1/5"));
    EXPECT_TRUE(unregist("1/5"));
    EXPECT_TRUE(registered(5));
    EXPECT_TRUE(unregist("1/5"));
    EXPECT_FALSE(registered(5));
    EXPECT_FALSE(unregist("1/5"));
    EXPECT_FALSE(registered(5));

    // Another component's count is its own.
    ASSERT_TRUE(regist("1/7"));
    // Registering component 7 neither restores component 5 nor lets a release of it succeed.
    EXPECT_FALSE(registered(5));
    EXPECT_FALSE(unregist("1/5"));
    EXPECT_TRUE(registered(7));
}

// The registration of a component whose graphs cannot be made answers false
// and leaves the component unregistered, so the editor's "ng" is the whole
// truth and nothing of it is reported later.
TEST_F(AbstractorLookup, aRegistrationWhoseGraphsCannotBeMadeIsTakenBack)
{
    // Registration of components 6 and 8 fails, and no count is kept: the following release is
    // refused too.
    for (const char *memCpt : {"1/6", "1/8"}) {
        SCOPED_TRACE(memCpt);
        EXPECT_FALSE(regist(memCpt));
        EXPECT_FALSE(registered(QString(memCpt).section('/', 1).toInt()));
        EXPECT_FALSE(unregist(memCpt));
    }
    QStringList ids;
    QList<attributeMap> values;
    // The refused registration leaves no trace, so a change of component 6 is still not reported.
    EXPECT_FALSE(abstractor.prmChanged(ids, values, prm(6, 0, 1), true, true));
}

// The curve families fail here for want of their elements (the memory lists
// none).
TEST_F(AbstractorLookup, registrationOfAComponentWithoutGraphFamilyMakesNoneAndSucceeds)
{
    // Only the exact graph-family names are refused, because their graphs need elements this
    // memory does not list. "PEQX" and "peq" register like plain components, so the match is exact
    // and case-sensitive.
    for (const auto &[name, accepted] :
        QList<QPair<QString, bool>>{{"Mixer", true}, {"Level_9", true}, {"PEQ", false},
            {"PreInputSection_1", false}, {"Compressor", false}, {"Gate", false},
            {"Ducking", false}, {"SpeakerProcessor", false}, {"PEQX", true}, {"peq", true}}) {
        SCOPED_TRACE(name.toStdString());
        memory.components.insert(9, name);
        ASSERT_TRUE(abstractor.learnComponentName("1/9"));
        EXPECT_EQ(regist("1/9"), accepted);
        EXPECT_EQ(registered(9), accepted);
        if (accepted) {
            // The same component number 9 is reused for every name, so each accepted registration
            // is released before the next name is tried.
            EXPECT_TRUE(unregist("1/9"));
        }
    }
}

TEST_F(AbstractorLookup, componentTextsThatAreNoNumbersAreRefused)
{
    // Refused texts include a non-number, an empty part, a negative memory, three parts and a text
    // with no slash.
    for (const char *memCpt : {"1/x", "/5", "1/", "-1/5", "1/5/6", "15"}) {
        SCOPED_TRACE(memCpt);
        EXPECT_FALSE(regist(memCpt));
    }
    EXPECT_FALSE(registered(5));
}

TEST(AbstractorParseMemCpt, givesBothTextsOnlyForExactlyTwoParts)
{
    QVariantMap out;
    // The parts come back as texts, not numbers. "/" parses into two empty texts, and only the
    // later number check refuses it.
    EXPECT_TRUE(Abstractor::parseMemCpt(out, "1/5"));
    EXPECT_EQ(out, (QVariantMap{{"mem", "1"}, {"cpt", "5"}}));
    for (const char *text : {"1", "", "1/5/7", "/"}) {
        QVariantMap untouched;
        EXPECT_EQ(Abstractor::parseMemCpt(untouched, text), QString(text) == "/") << text;
    }
}

// A display text is carried as it is, whatever marks it holds.
TEST(AbstractorReplyItems, carryTheItemsKeysAndLeaveOutWhatAnItemHoldsAsNull)
{
    const QString text = QStringLiteral("a>b,c=<d");
    // The display text holds the separator marks ">", "<", "," and "=", which must reach "string"
    // unchanged.
    const QVariantMap full{{"mem", 1}, {"cpt", 5}, {"itemName", "A_0_0"}, {"str", text},
        {"visible", 0}, {"lock", 2}, {"enable", 1}, {"abstType", "0"}};
    // In the second item, null enable and lock are dropped and a missing "str" gives no "string"
    // key. "value" and "visible" are still written, even for the empty text.
    QVariantMap nulled = full;
    nulled.insert("enable", QVariant());
    nulled.insert("lock", QVariant());
    nulled.insert("itemName", "B_1_0");
    nulled.remove("str");
    QStringList ids{"before"};
    QList<attributeMap> values{{{"before", ""}}};
    // The texts pair one to one, in order, with the records. The first text becomes the first
    // item's value.
    ASSERT_TRUE(Abstractor::makeReplyItems(ids, values, {"0.5", ""}, {full, nulled}));
    EXPECT_EQ(ids, QStringList({"before", "1/5/A_0_0", "1/5/B_1_0"}));
    EXPECT_EQ(values,
        (QList<attributeMap>{{{"before", ""}},
            {{"enable", "1"}, {"lock", "2"}, {"string", text}, {"value", "0.5"}, {"visible", "0"}},
            {{"value", ""}, {"visible", "0"}}}));

    // A count mismatch fails, and so does a pair of empty lists. No call here appends anything, as
    // the unchanged sizes below show.
    for (const QStringList &texts : {QStringList{}, QStringList{"1"}, QStringList{"1", "2", "3"}}) {
        EXPECT_FALSE(Abstractor::makeReplyItems(
            ids, values, texts, texts.isEmpty() ? QList<QVariantMap>{} : QList{full, nulled}));
    }
    EXPECT_EQ(ids.size(), 3);
    EXPECT_EQ(values.size(), 3);
}

struct displayRow
{
    const char *name;
    QVariantMap changes;
    QString value;
};

void PrintTo(const displayRow &row, std::ostream *os)
{
    *os << row.name;
}

class DisplayText : public AbstractorLookup, public testing::WithParamInterface<displayRow>
{
};

// "Gain" keeps its display text as it is; "Time" has blanks removed and its
// unit appended; both turn INFINITY into the infinity sign.
TEST_P(DisplayText, followsTheRowsFlagsAndTheParametersFlagsAndExtensionBits)
{
    const displayRow &row = GetParam();
    // The case name picks the row: names starting with "time" use "Time" at element 2, parameter
    // 3, and all others use "Gain".
    const bool time = QString(row.name).startsWith("time");
    QStringList ids;
    QList<attributeMap> values;
    ASSERT_TRUE(abstractor.prmChanged(
        ids, values, time ? prm(5, 2, 3, row.changes) : prm(5, 0, 1, row.changes), false, false));
    EXPECT_EQ(itemTexts(values), QStringList{row.value});
}

// The blanks around and inside the text show which rows erase them.
const QVariantMap infinity{{"str", " - INFINITY  to 2 "}, {"unit", "dB"}};

// Flag 0x1000000 hides the item, and every other flag bit except 0x400000 leaves it visible. Exbit
// 0x1000 locks at 1 and 0x2000 at 2, and with both set 2 wins. 0xCFFF sets neither bit.
INSTANTIATE_TEST_SUITE_P(Rows, DisplayText,
    testing::Values(displayRow{"plain", infinity,
                        "enable=1,lock=0,string= - \u221E  to 2 ,value=0.5,visible=1"},
        displayRow{"timeErasedWithUnit", infinity,
            "enable=1,lock=0,string=-\u221Eto2dB,value=0.25,visible=1"},
        displayRow{"timeInfinityIsCaseSensitive", {{"str", "infinity"}, {"unit", ""}},
            "enable=1,lock=0,string=infinity,value=0.25,visible=1"},
        displayRow{
            "hidden", {{"flags", 0x1000000u}}, "enable=1,lock=0,string=50,value=0.5,visible=0"},
        displayRow{"otherFlagsVisible", {{"flags", 0xFEFFFFFFu & ~0x400000u}},
            "enable=1,lock=0,string=50,value=0.5,visible=1"},
        displayRow{"lock1", {{"exbit", 0x1000}}, "enable=1,lock=1,string=50,value=0.5,visible=1"},
        displayRow{"lock2", {{"exbit", 0x2000}}, "enable=1,lock=2,string=50,value=0.5,visible=1"},
        displayRow{"lock2Wins", {{"exbit", 0x3000}, {"flags", 0x1000000u}},
            "enable=1,lock=2,string=50,value=0.5,visible=0"},
        displayRow{"otherExbitUnlocked", {{"exbit", 0xCFFF}},
            "enable=1,lock=0,string=50,value=0.5,visible=1"},
        displayRow{"commaInTextAsItIs", {{"str", "1,5"}},
            "enable=1,lock=0,string=1,5,value=0.5,visible=1"}),
    [](const testing::TestParamInfo<displayRow> &info) { return std::string(info.param.name); });

TEST_F(AbstractorLookup, theGetKeyComparesEachFieldAsPlainDecimalText)
{
    // Each field is matched as its decimal text, so "00", "", "+0", type 6 against the row's 5 and
    // a null prmNo all miss the row.
    for (const auto &[key, value] : QList<QPair<const char *, QVariant>>{
             {"index", "00"}, {"index", ""}, {"elm", "+0"}, {"type", 6}, {"prmNo", QVariant()}}) {
        SCOPED_TRACE(key);
        QVariantMap record = prm(5, 0, 1);
        record.insert(key, value);
        QStringList ids;
        QList<attributeMap> values;
        EXPECT_FALSE(abstractor.prmChanged(ids, values, record, false, false));
        EXPECT_TRUE(ids.isEmpty());
    }
}

struct relatedRow
{
    int prmNo;
    const char *function;
    bool reported;
};

// Only a change whose item names no related function is reported while the
// graph items are not built; naming one fails the whole change.
TEST_F(AbstractorLookup, aChangeRunsTheItemsRelatedFunctionsAndFailsWithAMissingOne)
{
    ASSERT_TRUE(regist("1/7"));
    // Only the row naming "None" is reported. Each named function fails because its graph was
    // never built, and the whole change returns false with nothing appended.
    for (const relatedRow &row : {relatedRow{0, "None", true}, relatedRow{1, "PeqBw", false},
             relatedRow{2, "DelaySubPrm", false}, relatedRow{3, "PeqGraph", false},
             relatedRow{4, "Hpf+GateGraph", false}}) {
        SCOPED_TRACE(row.function);
        QStringList ids;
        QList<attributeMap> values;
        EXPECT_EQ(
            abstractor.prmChanged(ids, values, prm(7, 0, row.prmNo), true, true), row.reported);
        EXPECT_EQ(ids.size(), row.reported ? 1 : 0);
        if (row.reported) {
            EXPECT_EQ(
                itemTexts(values), QStringList{"enable=1,lock=0,string=25,value=0.25,visible=1"});
        }

        // A read does not run them.
        ids.clear();
        values.clear();
        // A read of the same item succeeds for every row, since reads do not run related
        // functions.
        EXPECT_TRUE(
            abstractor.getPrm(ids, values, idOf(7, QStringLiteral("Rel%1_0_0").arg(row.prmNo))));
        EXPECT_EQ(ids.size(), 1);
    }
}

} // namespace
