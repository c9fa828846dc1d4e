/*
 * Tests how the scene table saves itself into a project's device element, checks and loads that
 * element, and exchanges scene lists with a unit folder on disk. Loads are fed hand-built XML.
 * Parameterised suites cover skipped rows, one damaged row placed first, in the middle or last,
 * current-scene texts, and the partial flag worked out again at load. A load that leaves anything
 * out still loads the remaining rows but returns false, while check still passes for such files.
 * SceneTableExchange writes and reads base/UNIT/sceneTable.xml and covers refused unit names,
 * links, FIFOs and size caps.
 */
#include "fifoReleaser.h"
#include "messageLog.h"
#include "sceneSupport.h"
#include "xmlHelpers.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>

#include <functional>

#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <string>
#include <tuple>

#include <sys/stat.h>

namespace {

// The longest text a page can hand a preset, in UTF-8 bytes.
constexpr int pageTextBytes = 1024 * 1024;

// A scene row whose `key` holds `text`, built once and kept for the tables.
const char *rowWithText(const char *key, const QString &text)
{
    // A std::list keeps each string in place when more are added, so every c_str handed out stays
    // valid for the whole run; the parameter tables keep only the pointers.
    static std::list<std::string> kept;
    kept.push_back(QStringLiteral(R"(<SceneTable scnNo="0" scnID="{A}" %1="%2"/>)")
                       .arg(QLatin1String(key), text)
                       .toStdString());
    return kept.back().c_str();
}

// The "device" element of a project, as the root hands it to the table.
QDomDocument deviceDocument(const QString &inner)
{
    // Wraps the inner text in marshaller/device, the shape a saved project has.
    return domFromBytes(
        QStringLiteral("<marshaller><device>%1</device></marshaller>").arg(inner).toUtf8());
}

QDomElement deviceOf(const QDomDocument &document)
{
    return document.documentElement().firstChildElement("device");
}

QList<QDomElement> rowsOf(const QDomElement &tables)
{
    // Collects the SceneTable children in document order, so row indexes follow the file.
    QList<QDomElement> rows;
    for (QDomElement row = tables.firstChildElement("SceneTable"); !row.isNull();
         row = row.nextSiblingElement("SceneTable"))
        rows.append(row);
    return rows;
}

class SceneTableProject : public sceneTable
{
protected:
    void SetUp() override { make(); }

    // The table's element, written out and parsed again as a load sees it.
    QDomDocument saved()
    {
        // Saves into a fresh device element, then serialises with indent 1 and parses the text
        // again, so tests see what a load would read.
        QDomDocument document;
        QDomElement top = appendRootElement(document, "marshaller");
        QDomElement device = appendChildElement(document, top, "device");
        EXPECT_TRUE(table->saveProject("cmd_SaveProject", device));
        return domFromBytes(document.toByteArray(1));
    }
    bool load(const QDomDocument &document)
    {
        return table->loadProject("cmd_LoadProject", deviceOf(document));
    }
    bool check(const QDomDocument &document)
    {
        return table->checkProject("cmd_LoadProject", deviceOf(document));
    }
    void giveSong(int number, const QString &name)
    {
        QVariantMap song = songSettings(name);
        song.insert("scnNo", number);
        ASSERT_TRUE(set("cmd_ScnWave", song));
    }
    // Number, id and label of every scene, and the current scene.
    QStringList state()
    {
        // The first entry is the current number, followed by "number id label" for 0 to 3; a free
        // number gives empty id and label.
        QStringList out{QString::number(current())};
        for (int number = 0; number < 4; ++number)
            out.append(QStringLiteral("%1 %2 %3").arg(number).arg(idAt(number), label(number)));
        return out;
    }
};

// Scenes are stored as 3 and then 0, yet rows come out in rising number order with the current
// scene as an attribute.
TEST_F(SceneTableProject, savesEveryOccupiedNumberInRisingOrderWithTheCurrentScene)
{
    ASSERT_TRUE(store(3, "Three"));
    ASSERT_TRUE(store(0, "Zero"));
    ASSERT_TRUE(set("cmd_CurScene", {{"scnNo", 3}}));
    const QDomElement tables = deviceOf(saved()).firstChildElement("SceneTables");
    ASSERT_FALSE(tables.isNull());
    EXPECT_EQ(tables.attribute("current"), "3");
    const QList<QDomElement> rows = rowsOf(tables);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].attribute("scnNo"), "0");
    EXPECT_EQ(rows[0].attribute("scnID"), idAt(0));
    EXPECT_EQ(rows[0].attribute("scnLabel"), "Zero");
    EXPECT_EQ(rows[1].attribute("scnNo"), "3");
    EXPECT_EQ(rows[1].attribute("scnLabel"), "Three");
    // Text fields are written even when empty.
    for (const char *empty : {"scnOption", "scnEnableScd", "scnGPI", "scnPNL", "scnSCP",
             "scnPNLPartial", "scnSCPPartial"}) {
        SCOPED_TRACE(empty);
        EXPECT_TRUE(rows[0].hasAttribute(empty));
    }
    // Song address, song item, partial flag and the player mask are absent for a scene without a
    // song.
    for (const char *song : {"mem", "cpt", "scnMP3", "partial", "scnMP3Partial"}) {
        SCOPED_TRACE(song);
        EXPECT_FALSE(rows[0].hasAttribute(song));
    }
}

TEST_F(SceneTableProject, anEmptyTableSavesNoSceneAsCurrentAndNoRows)
{
    const QDomElement tables = deviceOf(saved()).firstChildElement("SceneTables");
    ASSERT_FALSE(tables.isNull());
    // 255 is what this test's name calls no current scene.
    EXPECT_EQ(tables.attribute("current"), "255");
    EXPECT_TRUE(rowsOf(tables).isEmpty());
}

TEST_F(SceneTableProject, aLoadBringsBackTheSavedTableWithoutTellingOfTheCurrentScene)
{
    ASSERT_TRUE(store(1, "One"));
    ASSERT_TRUE(store(2, "Two"));
    // Taken before the table is altered, so the load must undo both the clear of 1 and the store
    // of 3.
    const QStringList before = state();
    const QDomDocument document = saved();
    ASSERT_TRUE(set("cmd_ScnClear", {{"scnNo", 1}}));
    ASSERT_TRUE(store(3, "Three"));
    top.clear();

    ASSERT_TRUE(check(document));
    ASSERT_TRUE(load(document));
    EXPECT_EQ(state(), before);
    // Each loaded row is announced by ntf_ScnAdd, and no ntf_CurScene is sent even though the
    // current scene is restored.
    EXPECT_EQ(top.names, QStringList({"ntf_ScnAdd", "ntf_ScnAdd"}));
    EXPECT_EQ(top.lists[0].value(0).value("scnLabel").toString(), "One");
    EXPECT_EQ(top.lists[0].value(0).value("partial").toUInt(), 0u);
}

TEST_F(SceneTableProject, aProjectWithoutSceneTablesEmptiesTheTableAndKeepsTheCurrentScene)
{
    ASSERT_TRUE(store(2, "Two"));
    // A device element without SceneTables empties the table but leaves current at 2.
    ASSERT_TRUE(load(deviceDocument("")));
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_EQ(current(), 2u);
}

TEST_F(SceneTableProject, sceneTablesWithoutCurrentMakesSceneZeroCurrent)
{
    ASSERT_TRUE(store(2, "Two"));
    // SceneTables present without a "current" attribute sets current to 0.
    ASSERT_TRUE(load(deviceDocument("<SceneTables/>")));
    EXPECT_EQ(current(), 0u);
}

struct partialRow
{
    const char *name;
    // partial is the expected text of the scene's "partial" after the load.
    const char *masks; // attributes of the row
    bool memoriesPartial;
    const char *partial;
};

void PrintTo(const partialRow &row, std::ostream *out)
{
    *out << row.name;
}

class SceneTableLoadedPartial : public SceneTableProject,
                                public ::testing::WithParamInterface<partialRow>
{
};

TEST_P(SceneTableLoadedPartial, isWorkedOutAgainAtLoad)
{
    const partialRow &row = GetParam();
    // The recording memories answer that the scene's presets are partial.
    if (row.memoriesPartial)
        recording->replies.insert("cmd_IsPartial", {{"partial", true}});
    const QString xml
        = QStringLiteral(R"(<SceneTables current="1"><SceneTable scnNo="1" scnID="{A}" %1/>)"
                         "</SceneTables>")
              .arg(QLatin1String(row.masks));
    ASSERT_TRUE(load(deviceDocument(xml)));
    EXPECT_EQ(info(1).value("partial").toString(), row.partial);
    // The same value must reach the ntf_ScnAdd notice.
    EXPECT_EQ(top.first("ntf_ScnAdd").value("partial").toUInt(), QString(row.partial).toUInt());
}

// Any mask element "0" makes the scene partial, while the elements "10" and "01" do not count as
// left out. The memories' own answer can make the scene partial even when its mask is all ones.
INSTANTIATE_TEST_SUITE_P(Rows, SceneTableLoadedPartial,
    ::testing::Values(partialRow{"noMasks", "", false, "0"},
        partialRow{"allRecalled", R"(scnPNLPartial="1/1" scnSCPPartial="1")", false, "0"},
        partialRow{"panelLeftOut", R"(scnPNLPartial="1/0/1")", false, "1"},
        partialRow{"smartphoneLeftOut", R"(scnSCPPartial="0")", false, "1"},
        partialRow{"zeroIsNotAPart", R"(scnPNLPartial="10/01")", false, "0"},
        partialRow{"aMemoryFilters", R"(scnPNLPartial="1")", true, "1"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SceneTableProject, aSongKeepsItsItemAcrossSaveAndLoad)
{
    ASSERT_TRUE(store(1, "Song"));
    ASSERT_TRUE(store(2, "Quiet"));
    // The song goes to scene 1 only, so rows[1] (scene 2) can show that no scnMP3 is written for a
    // scene without one.
    giveSong(1, "a.mp3");
    const QString item = info(1).value("scnMP3").toString();
    ASSERT_FALSE(item.isEmpty());
    const QDomDocument document = saved();
    const QList<QDomElement> rows = rowsOf(deviceOf(document).firstChildElement("SceneTables"));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].attribute("mem"), "512");
    EXPECT_EQ(rows[0].attribute("cpt"), "1");
    EXPECT_EQ(rows[0].attribute("scnMP3"), item);
    EXPECT_FALSE(rows[1].hasAttribute("scnMP3"));

    // A load over scenes that hold songs leaves the library as it was loaded.
    ASSERT_TRUE(load(document));
    const QVariantMap loaded = info(1);
    EXPECT_EQ(loaded.value("scnMP3").toString(), item);
    EXPECT_EQ(loaded.value("mp3_name").toString(), "a.mp3");
    EXPECT_FALSE(info(2).contains("scnMP3"));
    // Exactly the saved item remains, so the load neither duplicated it nor dropped it.
    EXPECT_EQ(sceneSongs(), QStringList({item}));
}

struct skippedRow
{
    const char *name;
    const char *rows; // inside "SceneTables"
    QStringList loaded; // "number id" of each scene afterwards
};

void PrintTo(const skippedRow &row, std::ostream *out)
{
    *out << row.name;
}

class SceneTableSkippedRows : public SceneTableProject,
                              public ::testing::WithParamInterface<skippedRow>
{
};

// A row the table cannot take, or one that would harm it, is left out and
// the rows after it load; the load answers that something was left out.
TEST_P(SceneTableSkippedRows, areLeftOutAndTheOtherRowsLoad)
{
    const skippedRow &row = GetParam();
    // Scene 1 is stored first, so a load that changed nothing would leave it and fail the
    // comparison.
    ASSERT_TRUE(store(1, "One"));
    top.clear();
    const QDomDocument document = deviceDocument(
        QStringLiteral(R"(<SceneTables current="0">%1</SceneTables>)").arg(QString(row.rows)));

    EXPECT_TRUE(check(document));
    // check passes but load returns false, because rows were left out.
    EXPECT_FALSE(load(document));
    QStringList loaded;
    for (int number = 0; number < 4; ++number) {
        if (!idAt(number).isEmpty())
            loaded.append(QStringLiteral("%1 %2").arg(number).arg(idAt(number)));
    }
    EXPECT_EQ(loaded, row.loaded);
    // One ntf_ScnAdd per loaded row, none for a skipped one.
    EXPECT_EQ(top.names, QStringList(row.loaded.size(), "ntf_ScnAdd"));
}

// Builds a row literal by string concatenation, so it works inside other literals.
#define SCENE_ROW(no, id) "<SceneTable scnNo=\"" no "\" scnID=\"" id "\"/>"

// Rows are left out for a number outside 0 to 3, an empty or missing id, an id containing a path
// separator, a colon or "..", a repeated id or number (the first wins), a number that is not a
// plain integer, and text over the page cap. The wide-character row uses pageTextBytes / 3 + 1 =
// 349526 characters of three UTF-8 bytes each, which is 1048578 bytes: over the cap in bytes
// although under it in characters.
INSTANTIATE_TEST_SUITE_P(Rows, SceneTableSkippedRows,
    ::testing::Values(
        skippedRow{"numberPastTheTable", SCENE_ROW("0", "{A}") SCENE_ROW("4", "{B}"), {"0 {A}"}},
        skippedRow{"negativeNumber", SCENE_ROW("-1", "{A}"), {}},
        skippedRow{"badMiddleRow",
            SCENE_ROW("0", "{A}") SCENE_ROW("7", "{B}") SCENE_ROW("2", "{C}"), {"0 {A}", "2 {C}"}},
        skippedRow{"badLastRow", SCENE_ROW("0", "{A}") SCENE_ROW("2", "{C}") SCENE_ROW("9", "{D}"),
            {"0 {A}", "2 {C}"}},
        skippedRow{"emptyId", SCENE_ROW("0", "") SCENE_ROW("1", "{B}"), {"1 {B}"}},
        skippedRow{"missingId", "<SceneTable scnNo=\"0\"/>", {}},
        skippedRow{"idWithSlash", SCENE_ROW("0", "a/b"), {}},
        skippedRow{"idWithBackslash", SCENE_ROW("0", "a\\b"), {}},
        skippedRow{"idWithColon", SCENE_ROW("0", "a:b"), {}},
        skippedRow{"idParentFolder", SCENE_ROW("0", ".."), {}},
        skippedRow{"idTwice", SCENE_ROW("0", "{A}") SCENE_ROW("2", "{A}"), {"0 {A}"}},
        skippedRow{"idTwiceThenAGoodRow",
            SCENE_ROW("0", "{A}") SCENE_ROW("2", "{A}") SCENE_ROW("3", "{C}"), {"0 {A}", "3 {C}"}},
        skippedRow{"numberTwice", SCENE_ROW("2", "{A}") SCENE_ROW("2", "{B}"), {"2 {A}"}},
        skippedRow{"missingNumberMeetsZero", SCENE_ROW("0", "{A}") "<SceneTable scnID=\"{B}\"/>",
            {"0 {A}"}},
        // Where scene 0 is free, a row read as 0 would load there.
        skippedRow{"missingNumber", "<SceneTable scnID=\"{A}\"/>" SCENE_ROW("2", "{B}"), {"2 {B}"}},
        skippedRow{
            "numberThatIsNoNumber", SCENE_ROW("abc", "{A}") SCENE_ROW("2", "{B}"), {"2 {B}"}},
        skippedRow{"emptyNumber", SCENE_ROW("", "{A}") SCENE_ROW("2", "{B}"), {"2 {B}"}},
        skippedRow{"numberWithATail", SCENE_ROW("1x", "{A}") SCENE_ROW("2", "{B}"), {"2 {B}"}},
        skippedRow{"fractionalNumber", SCENE_ROW("1.0", "{A}") SCENE_ROW("2", "{B}"), {"2 {B}"}},
        skippedRow{"labelLongerThanAPageCanSend",
            rowWithText("scnLabel", QString(pageTextBytes + 1, 'L')), {}},
        skippedRow{"labelOfWideCharactersPastThePageBytes",
            rowWithText("scnLabel", QString(pageTextBytes / 3 + 1, QChar(0x20AC))), {}},
        skippedRow{"panelTextLongerThanAPageCanSend",
            rowWithText("scnPNL", QString(pageTextBytes + 1, 'P')), {}}),
    [](const auto &info) { return std::string(info.param.name); });

// One kind of damage to a scene row, put first, in the middle or last among
// the good rows {A} at 0, {B} at 1 and {C} at 2.
struct rowDamage
{
    const char *name;
    const char *row;
    // Where the damaged row comes first and repeats the number or id of {A},
    // which then follows it, {A} is the one left out: what loads then
    // ("number id" of each scene) and the 1-based place of the row left out.
    // Empty and 0 elsewhere: the good rows load and the damaged row is left
    // out.
    QStringList loadedWhenFirst;
    int leftOutWhenFirst;
};

void PrintTo(const rowDamage &row, std::ostream *out)
{
    *out << row.name;
}

// Where the damaged row is inserted among {A}, {B} and {C}.
enum class rowPlace { first, middle, last };
// Indexed by the rowPlace value, for test names and printing.
const char *const placeNames[] = {"First", "Middle", "Last"};

void PrintTo(rowPlace place, std::ostream *out)
{
    *out << placeNames[int(place)];
}

using placedDamage = std::tuple<rowDamage, rowPlace>;

class SceneTableDamagedRow : public SceneTableProject,
                             public ::testing::WithParamInterface<placedDamage>
{
};

// Wherever the damaged row stands, the others load and the answer is the
// same; the debug output names the row left out.
TEST_P(SceneTableDamagedRow, isLeftOutWhereverItStandsAndTheLoadSaysSo)
{
    const auto &[damage, place] = GetParam();
    QStringList rows{SCENE_ROW("0", "{A}"), SCENE_ROW("1", "{B}"), SCENE_ROW("2", "{C}")};
    // Index 3 puts the row after all three good rows.
    const int index = place == rowPlace::first ? 0 : place == rowPlace::middle ? 1 : 3;
    rows.insert(index, QString::fromUtf8(damage.row));
    QStringList loaded{"0 {A}", "1 {B}", "2 {C}"};
    // The 1-based row position the log must name: 1, 2 or 4.
    int leftOut = index + 1;
    // A first row repeating {A}'s number or id loads, and {A}, now second, is the one left out.
    if (place == rowPlace::first && damage.leftOutWhenFirst > 0) {
        loaded = damage.loadedWhenFirst;
        leftOut = damage.leftOutWhenFirst;
    }
    // Scene 3 is stored first, so the expected lists also show that the load removes it.
    ASSERT_TRUE(store(3, "Three"));
    // Captures debug output while it lives, so the one skip message can be counted.
    messageLog log;

    EXPECT_FALSE(
        load(deviceDocument("<SceneTables current=\"0\">" + rows.join("") + "</SceneTables>")));
    QStringList held;
    for (int number = 0; number < 4; ++number) {
        if (!idAt(number).isEmpty())
            held.append(QStringLiteral("%1 %2").arg(number).arg(idAt(number)));
    }
    EXPECT_EQ(held, loaded);
    EXPECT_EQ(current(), 0u);
    // Exactly one line from sceneTableFiles, naming the left-out row's position.
    const QStringList skipped = log.lines().filter("sceneTableFiles::");
    ASSERT_EQ(skipped.size(), 1) << skipped.join('\n').toStdString();
    EXPECT_TRUE(skipped.first().startsWith(
        QStringLiteral("sceneTableFiles::load() scene row %1 (scnNo ").arg(leftOut)))
        << skipped.first().toStdString();
}

// Built once and kept static so the pointer stays valid; the label is one byte over the cap.
const char *longLabelRow()
{
    static const std::string row
        = QStringLiteral(R"(<SceneTable scnNo="3" scnID="{D}" scnLabel="%1"/>)")
              .arg(QString(pageTextBytes + 1, 'L'))
              .toStdString();
    return row.c_str();
}

// Joins damage and place, for example "repeatedIdFirst".
std::string placedDamageName(const ::testing::TestParamInfo<placedDamage> &info)
{
    return std::string(std::get<0>(info.param).name) + placeNames[int(std::get<1>(info.param))];
}

// Seven kinds of damage in three places give 21 cases.
INSTANTIATE_TEST_SUITE_P(Rows, SceneTableDamagedRow,
    ::testing::Combine(
        ::testing::Values(rowDamage{"number999", SCENE_ROW("999", "{D}"), {}, 0},
            rowDamage{"numberThatIsNoNumber", SCENE_ROW("abc", "{D}"), {}, 0},
            rowDamage{"noNumber", "<SceneTable scnID=\"{D}\"/>", {}, 0},
            rowDamage{"idLeavingTheFolder", SCENE_ROW("3", "../x"), {}, 0},
            rowDamage{"repeatedNumber", SCENE_ROW("0", "{D}"), {"0 {D}", "1 {B}", "2 {C}"}, 2},
            rowDamage{"repeatedId", SCENE_ROW("3", "{A}"), {"1 {B}", "2 {C}", "3 {A}"}, 2},
            rowDamage{"labelOverTheCap", longLabelRow(), {}, 0}),
        ::testing::Values(rowPlace::first, rowPlace::middle, rowPlace::last)),
    placedDamageName);

TEST_F(SceneTableProject, aTooLongTextLeavesOutItsRowOnly)
{
    const QDomDocument document = deviceDocument(
        QStringLiteral("<SceneTables>%1%2</SceneTables>")
            .arg(QLatin1String(rowWithText("scnLabel", QString(pageTextBytes + 1, 'L'))),
                QLatin1String(SCENE_ROW("3", "{C}"))));
    // The first row's label is one byte over the cap, so only that row is left out, row 3 loads,
    // and the answer is false.
    EXPECT_FALSE(load(document));
    EXPECT_EQ(listed(), QStringList{"3"});
}

// Two scenes holding one song item would lose it when either is cleared: the
// second row is left out and the song stays with the first.
TEST_F(SceneTableProject, aSongItemTakenByAnEarlierRowLeavesTheLaterRowOut)
{
    ASSERT_TRUE(store(1, "Song"));
    giveSong(1, "a.mp3");
    const QString item = info(1).value("scnMP3").toString();
    // The second row's scnMP3 is the item's text with a leading "0"; the test expects it to count
    // as the same item and the row to be left out.
    const QDomDocument document = deviceDocument(
        QStringLiteral(R"(<SceneTables><SceneTable scnNo="0" scnID="{A}" mem="512" cpt="1" )"
                       R"(scnMP3="%1"/><SceneTable scnNo="2" scnID="{B}" mem="512" cpt="1" )"
                       R"(scnMP3="0%1"/></SceneTables>)")
            .arg(item));

    EXPECT_FALSE(load(document));
    EXPECT_EQ(listed(), QStringList{"0"});
    EXPECT_EQ(info(0).value("scnMP3").toString(), item);
    EXPECT_EQ(info(0).value("mp3_name").toString(), "a.mp3");
    EXPECT_EQ(sceneSongs(), QStringList({item}));
}

struct currentRow
{
    // The current scene afterwards, where 255 is the value taken as none.
    const char *current; // the "current" text
    quint32 taken; // the current scene afterwards
    bool whole; // the answer of the load
};

void PrintTo(const currentRow &row, std::ostream *out)
{
    *out << '"' << row.current << '"';
}

class SceneTableCurrent : public SceneTableProject, public ::testing::WithParamInterface<currentRow>
{
};

// A current scene the table does not have, or one that is no number, is
// taken as none: the rows load all the same, and the answer tells that the
// file said more than the table took.
TEST_P(SceneTableCurrent, outsideTheTableOrNoNumberIsNoneAndTheRowsLoad)
{
    const currentRow &row = GetParam();
    ASSERT_TRUE(store(1, "One"));
    ASSERT_TRUE(store(2, "Two"));
    messageLog log;
    const QDomDocument document
        = deviceDocument(QStringLiteral(R"(<SceneTables current="%1">%2</SceneTables>)")
                             .arg(QLatin1String(row.current), SCENE_ROW("0", "{A}")));

    EXPECT_TRUE(check(document));
    // The load answers false only when "current" could not be taken, and the rows load either way.
    EXPECT_EQ(load(document), row.whole);
    EXPECT_EQ(current(), row.taken);
    EXPECT_EQ(listed(), QStringList{"0"});
    // One "current scene" log line is expected exactly when the load answers false.
    EXPECT_EQ(log.lines().filter("current scene").size(), row.whole ? 0 : 1);
}

// "0", "3" and "255" are taken. Empty, letters, a tail, "-1", "4" (past the table), "254" and the
// largest 32-bit value all become 255 and make the answer false.
INSTANTIATE_TEST_SUITE_P(Rows, SceneTableCurrent,
    ::testing::Values(currentRow{"0", 0, true}, currentRow{"3", 3, true},
        currentRow{"255", 255, true}, currentRow{"", 255, false}, currentRow{"x", 255, false},
        currentRow{"abc", 255, false}, currentRow{"1x", 255, false}, currentRow{"-1", 255, false},
        currentRow{"4", 255, false}, currentRow{"254", 255, false},
        currentRow{"4294967295", 255, false}));

TEST_F(SceneTableProject, aLabelAsLongAsAPageCanSendLoads)
{
    // Exactly pageTextBytes loads, the boundary the +1 cases cross.
    const QString text(pageTextBytes, 'L');
    const QDomDocument document = deviceDocument(
        QStringLiteral("<SceneTables>%1</SceneTables>").arg(rowWithText("scnLabel", text)));
    ASSERT_TRUE(load(document));
    EXPECT_EQ(label(0), text);
}

// Records cannot be made without the player library.
TEST_F(SceneTableProject, aTableWithoutPlayerLibrarySkipsEveryRow)
{
    // The table is rebuilt with a null player library.
    table = std::make_unique<scenes>(&descriptor, dir.path(), "DEV", nullptr, memories, &top);
    const QDomDocument document
        = deviceDocument(R"(<SceneTables current="255">)" SCENE_ROW("0", "{A}") "</SceneTables>");
    EXPECT_TRUE(check(document));
    EXPECT_FALSE(load(document));
    EXPECT_TRUE(listed().isEmpty());
    // With no rows to skip, an empty SceneTables still loads and answers true.
    EXPECT_TRUE(load(deviceDocument(R"(<SceneTables current="255"/>)")));
}

#undef SCENE_ROW

// The unit's folder under the working base folder, and the table's scenes
// at 0 to 2, with scene 0 protected.
class SceneTableExchange : public sceneTable
{
protected:
    void SetUp() override
    {
        make();
        // Unit folders resolve under base, so dir also has room for files outside it.
        base = dir.filePath("base");
        ASSERT_TRUE(QDir().mkpath(base + "/UNIT"));
        // The table is rebuilt over base in place of dir.
        table = std::make_unique<scenes>(&descriptor, base, "DEV", &player, memories, &top);
        ASSERT_TRUE(store(0, "Zero"));
        ASSERT_TRUE(store(1, "One"));
        ASSERT_TRUE(store(2, "Two"));
        // Option "3" is the protection the import tests expect to leave scene 0 as it is.
        protect(0, "3");
        top.clear();
    }
    // scnList gives a preset id per number; an empty entry means the unit has no preset for that
    // number.
    bool exportTo(const QString &unit, const QStringList &presets)
    {
        QVariantMap map{{"ioDevDevice", unit}, {"scnList", presets}};
        return table->get("cmd_ExSceneList", map);
    }
    bool importFrom(const QString &unit) { return set("cmd_ExSceneList", {{"ioDevDevice", unit}}); }
    QString unitFile() const { return base + "/UNIT/sceneTable.xml"; }
    // Every file under dir, compared before and after to show nothing was written or removed.
    QStringList files() const
    {
        QStringList list;
        listFilesRecursive(dir.path(), list);
        return list;
    }
    QDomElement writtenRoot() const
    {
        QByteArray bytes;
        EXPECT_TRUE(readFile(bytes, unitFile()));
        return domFromBytes(bytes).documentElement();
    }

    QString base;
};

// After the clear and the store, the scenes are 0, 1 and 3. Scene 1 has an empty preset entry and
// is not written, number 2 is free, and entry 4 is past the table.
TEST_F(SceneTableExchange, exportWritesTheOccupiedScenesTheUnitHasPresetsFor)
{
    ASSERT_TRUE(set("cmd_ScnClear", {{"scnNo", 2}}));
    ASSERT_TRUE(store(3, "Three"));
    ASSERT_TRUE(exportTo("UNIT", {"{P0}", "", "{P2}", "{P3}", "{P4}"}));
    const QDomElement root = writtenRoot();
    EXPECT_EQ(root.tagName(), "SceneTables");
    // Unlike a project save, the exported root has no "current" attribute.
    EXPECT_TRUE(root.attributes().isEmpty());
    const QList<QDomElement> rows = rowsOf(root);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].attribute("scnNo"), "0");
    EXPECT_EQ(rows[0].attribute("scnLabel"), "Zero");
    EXPECT_EQ(rows[0].attribute("scnOption"), "3");
    EXPECT_EQ(rows[1].attribute("scnNo"), "3");
    EXPECT_EQ(rows[1].attribute("scnLabel"), "Three");
    // Row 3 carries only three attributes, fewer than a project row.
    EXPECT_EQ(rows[1].attributes().size(), 3);
}

TEST_F(SceneTableExchange, exportWithoutPresetsWritesAnEmptyList)
{
    // With no presets at all, the file is still written, with an empty list.
    ASSERT_TRUE(exportTo("UNIT", {"", "", ""}));
    EXPECT_EQ(writtenRoot().tagName(), "SceneTables");
    EXPECT_TRUE(rowsOf(writtenRoot()).isEmpty());
}

TEST_F(SceneTableExchange, exportNeverGoesThroughALinkInPlaceOfTheUnitFolder)
{
    const QString elsewhere = dir.filePath("elsewhere");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    // LINKED is a symbolic link to a folder outside base, so an export that followed it would
    // write into elsewhere.
    ASSERT_TRUE(QFile::link(elsewhere, base + "/LINKED"));
    EXPECT_FALSE(exportTo("LINKED", {"{P0}"}));
    EXPECT_FALSE(QFile::exists(elsewhere + "/sceneTable.xml"));
}

TEST_F(SceneTableExchange, importAddsFreeNumbersWithNewIdsAndLeavesProtectedScenes)
{
    const QString zero = idAt(0);
    ASSERT_TRUE(set("cmd_ScnClear", {{"scnNo", 2}}));
    top.clear();
    // Row 0 targets protected scene 0, row 2 the free number 2, and row 9 lies outside the table.
    ASSERT_TRUE(writeFile(unitFile(),
        R"(<SceneTables>
             <SceneTable scnNo="0" scnLabel="Other" scnOption="4"/>
             <SceneTable scnNo="2" scnLabel="Imported" scnOption="0" scnPNLPartial="0"/>
             <SceneTable scnNo="9" scnLabel="Outside"/>
           </SceneTables>)"));
    ASSERT_TRUE(importFrom("UNIT"));
    const QVariantMap added = info(2);
    EXPECT_TRUE(isBracedUuid(added.value("scnID").toString()));
    EXPECT_EQ(added.value("scnLabel").toString(), "Imported");
    // scnPNLPartial "0" makes the imported scene partial.
    EXPECT_EQ(added.value("partial").toString(), "1");
    EXPECT_EQ(idAt(0), zero);
    EXPECT_EQ(label(0), "Zero");
    EXPECT_EQ(option(0), "3");
    // Only the added scene is announced, and the protected one sends nothing.
    EXPECT_EQ(top.names, QStringList({"ntf_ScnAdd"}));
    // The file stays for the next attach.
    EXPECT_TRUE(QFile::exists(unitFile()));
}

// Read as 0, any of these rows would add a scene at the free number 0.
TEST_F(SceneTableExchange, importLeavesOutRowsWhoseNumberIsNoNumber)
{
    // Option "0" lifts scene 0's protection so it can be cleared and left free for the rows.
    ASSERT_TRUE(set("cmd_ScnInfo", {{"scnNo", 0}, {"scnOption", "0"}}));
    ASSERT_TRUE(set("cmd_ScnClear", {{"scnNo", 0}}));
    top.clear();
    ASSERT_TRUE(writeFile(unitFile(),
        R"(<SceneTables>
             <SceneTable scnNo="abc" scnLabel="Letters"/>
             <SceneTable scnNo="" scnLabel="Empty"/>
             <SceneTable scnLabel="Missing"/>
           </SceneTables>)"));
    ASSERT_TRUE(importFrom("UNIT"));
    EXPECT_TRUE(idAt(0).isEmpty());
    EXPECT_EQ(listed(), QStringList({"1", "2"}));
    // The import still answers true, though every row was skipped.
    EXPECT_TRUE(top.names.isEmpty());
}

TEST_F(SceneTableExchange, importIntoAnUnprotectedSceneTakesOnlyTheOptionBits)
{
    const QString one = idAt(1);
    ASSERT_TRUE(writeFile(unitFile(),
        R"(<SceneTables><SceneTable scnNo="1" scnLabel="Other" scnOption="6"/></SceneTables>)"));
    // An occupied, unprotected scene takes only scnOption from the file; its id and label stay.
    ASSERT_TRUE(importFrom("UNIT"));
    EXPECT_EQ(idAt(1), one);
    EXPECT_EQ(label(1), "One");
    EXPECT_EQ(option(1), "6");
    EXPECT_EQ(top.names, QStringList({"ntf_ScnInfo"}));
}

TEST_F(SceneTableExchange, aMissingOrUnreadableFileChangesNothing)
{
    const QStringList before = listed();
    // A missing file and a truncated one both answer true and change nothing.
    EXPECT_TRUE(importFrom("UNIT"));
    ASSERT_TRUE(writeFile(unitFile(), "<SceneTables><SceneTable scnNo=\"3\""));
    EXPECT_TRUE(importFrom("UNIT"));
    EXPECT_EQ(listed(), before);
    EXPECT_TRUE(top.names.isEmpty());
}

// The unit's file is there but not one an import may take: the import fails
// and the table stays. Each would otherwise add a scene at the free number 3.
TEST_F(SceneTableExchange, aFileThatCannotBeTakenFailsTheImportAndChangesNothing)
{
    // Each case puts a file that would add a stray scene at the free number 3 if it were read.
    const QString stray = QStringLiteral(R"(<SceneTable scnNo="3" scnLabel="%1"/>)");
    const QByteArray xml
        = QStringLiteral("<SceneTables>%1</SceneTables>").arg(stray.arg("Stray")).toUtf8();
    const QString outside = dir.filePath("outside.xml");
    ASSERT_TRUE(writeFile(outside, xml));
    const struct
    {
        const char *name;
        std::function<void()> put;
        bool fifo;
    } rows[] = {
        {"FIFO", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(unitFile()).constData(), 0600), 0); },
            true},
        {"link to a table outside", [&] { ASSERT_TRUE(QFile::link(outside, unitFile())); }, false},
        {"over the read cap",
            [&] {
                ASSERT_TRUE(writeFile(unitFile(),
                    QByteArray(xml)
                        .append("<!--")
                        .append(QByteArray(maxReadFileSize, 'c'))
                        .append("-->")));
            },
            false},
        {"label longer than a page can send",
            [&] {
                ASSERT_TRUE(writeFile(unitFile(),
                    QStringLiteral("<SceneTables>%1</SceneTables>")
                        .arg(stray.arg(QString(pageTextBytes + 1, 'L')))
                        .toUtf8()));
            },
            false},
    };
    const QStringList before = listed();
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        row.put();
        {
            std::unique_ptr<fifoReleaser> releaser;
            // Only the FIFO case gets a fifoReleaser, held for the length of the import within
            // this block.
            if (row.fifo)
                releaser = std::make_unique<fifoReleaser>(unitFile());
            EXPECT_FALSE(importFrom("UNIT"));
        }
        EXPECT_EQ(listed(), before);
        EXPECT_TRUE(top.names.isEmpty()) << top.names.join(' ').toStdString();
        // Removes the file so the next case can put its own at the same path.
        ASSERT_TRUE(QFile::remove(unitFile()));
    }
}

class SceneTableUnusableUnit : public SceneTableExchange,
                               public ::testing::WithParamInterface<const char *>
{
};

// A file where each refused name would lead holds a scene for the free
// number 3, so an import that went ahead would show.
TEST_P(SceneTableUnusableUnit, isRefusedByBothCommandsBeforeAnyFileIsTouched)
{
    const QByteArray xml = R"(<SceneTables><SceneTable scnNo="3" scnLabel="Stray"/></SceneTables>)";
    ASSERT_TRUE(writeFile(dir.filePath("sceneTable.xml"), xml));
    ASSERT_TRUE(writeFile(base + "/sceneTable.xml", xml));
    ASSERT_TRUE(QDir().mkpath(base + "/a"));
    ASSERT_TRUE(writeFile(base + "/a/sceneTable.xml", xml));
    const QStringList before = files();
    const QString unit = QString::fromUtf8(GetParam());

    EXPECT_FALSE(exportTo(unit, {"{P0}", "{P1}"}));
    EXPECT_FALSE(importFrom(unit));
    EXPECT_EQ(files(), before);
    QByteArray bytes;
    ASSERT_TRUE(readFile(bytes, dir.filePath("sceneTable.xml")));
    EXPECT_EQ(bytes, xml);
    EXPECT_TRUE(info(3).isEmpty());
    EXPECT_TRUE(top.names.isEmpty());
}

// Names that are empty, dots, separators, colons or contain them.
INSTANTIATE_TEST_SUITE_P(Rows, SceneTableUnusableUnit,
    ::testing::Values("", ".", "..", "/", "a/b", "\\", "a\\b", ":", "a:b"));

TEST_F(SceneTableExchange, aRequestWithoutAUnitIsRefused)
{
    // No ioDevDevice: both export and import are refused.
    QVariantMap map{{"scnList", QStringList{"{P0}"}}};
    EXPECT_FALSE(table->get("cmd_ExSceneList", map));
    EXPECT_FALSE(set("cmd_ExSceneList", {}));
}

} // namespace
