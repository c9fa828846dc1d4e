/*
 * Checks the table building behind the Abstractor from the smallest step up. It expands single
 * view item rows and meter rows into the get, set and meter tables, enforces the item limit and
 * cuts component names to their prefixes. Whole loads from a folder follow: the file list decides
 * which files are read, only from inside the external-file folder and under a size cap, and a log
 * line tells when none was. The component name table is tested through the memory and component
 * signals, answered by lists the fixture holds. Last, the editor's sample tables are loaded
 * against the real hub and checked against the engine's parameters.
 */
#include "AbstractorTables.h"
#include "Abstractor.h"
#include "abstractorOnHub.h"
#include "messageLog.h"
#include "recordingHub.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The editor's sample table folder, also handed to the attached unit as its external-file folder.
const QString editorDir = QStringLiteral(QAD_EDITOR_DIR);
// Attach and detach must name the unit by the same device id.
const QString unitUID = QStringLiteral("{AAAAAAAA-2222-3333-4444-555555555555}");

// QMap keeps its keys sorted, so the expected lists below are written in sorted order.
template <typename Value> QStringList keysOf(const QMap<QString, Value> &table)
{
    return table.keys();
}

// ---------------------------------------------------------------- expansion

struct ExpansionRow
{
    // Printed by PrintTo and, with its odd characters replaced, used as the parameter's name.
    const char *name;
    // The file row's attributes as expandViewItemRow receives them.
    attributeMap row;
    QStringList itemNames; // the set table's keys, sorted
    QStringList getKeys; // the get table's keys, sorted
};

// Lets gtest print a failing row by its name instead of as raw bytes.
void PrintTo(const ExpansionRow &row, std::ostream *os)
{
    *os << row.name;
}

class ViewItemExpansion : public testing::TestWithParam<ExpansionRow>
{
};

TEST_P(ViewItemExpansion, yieldsOneItemPerPositionAndIndexUnderTextualKeys)
{
    const ExpansionRow &r = GetParam();
    GetTable getTable;
    SetTable setTable;
    // Expansion returns true for each row here, including the rows that yield nothing.
    EXPECT_TRUE(expandViewItemRow(getTable, setTable, r.row));
    EXPECT_EQ(keysOf(setTable), r.itemNames);
    EXPECT_EQ(keysOf(getTable), r.getKeys);
    // Each get entry names the set entry whose position and index make its key.
    for (auto it = getTable.cbegin(); it != getTable.cend(); ++it) {
        const QStringList set = setTable.value(it.value().value(GetItemName));
        ASSERT_EQ(set.size(), SetColumnCount) << it.key().toStdString();
        // For example, the set row of "Q_1_0_2" holds PEQ, 0, 1, 0, 1, 2, 5 from component name to
        // type, so its get key is "PEQ/0/1/0/1/2/5".
        EXPECT_EQ(it.key(),
            QStringList(set.mid(SetCptName, SetPrmType + 1)).join('/')
                + (r.row.value("ViewOnly") == "viewOnly" ? "/viewOnly" : ""));
    }
}

// A single-item PEQ row; each change sets an attribute, and a null QString as the value removes
// it, so a row can lack an attribute altogether.
attributeMap peqRow(std::initializer_list<std::pair<QString, QString>> changes)
{
    attributeMap row{{"ItemName", "Q"}, {"CptName", "PEQ"}, {"ElmNo", "0"}, {"PrmNo", "1"},
        {"PrmType", "5"}, {"xNum", "1"}, {"yNum", "1"}, {"PrmIdx", "0"}};
    for (const auto &[key, value] : changes) {
        if (value.isNull())
            row.remove(key);
        else
            row.insert(key, value);
    }
    return row;
}

// Item names append x and y, and an index where PrmIdx acts as a count, as 3 and 2 do below: xNum
// 2 with PrmIdx 3 gives x 0 and 1 times indexes 0 to 2, six items. A zero, negative, absent or
// non-numeric xNum or yNum gives no items, while a PrmIdx of 0, -1 or 00, or none at all, is
// copied into the key as written.
INSTANTIATE_TEST_SUITE_P(Rows, ViewItemExpansion,
    testing::Values(
        ExpansionRow{"three indexes at two x positions", peqRow({{"xNum", "2"}, {"PrmIdx", "3"}}),
            {"Q_0_0_0", "Q_0_0_1", "Q_0_0_2", "Q_1_0_0", "Q_1_0_1", "Q_1_0_2"},
            {"PEQ/0/0/0/1/0/5", "PEQ/0/0/0/1/1/5", "PEQ/0/0/0/1/2/5", "PEQ/0/1/0/1/0/5",
                "PEQ/0/1/0/1/1/5", "PEQ/0/1/0/1/2/5"}},
        ExpansionRow{
            "a single item keeps its position suffix", peqRow({}), {"Q_0_0"}, {"PEQ/0/0/0/1/0/5"}},
        ExpansionRow{"x outer, y inner, the index text used as it is",
            peqRow({{"xNum", "2"}, {"yNum", "2"}, {"PrmIdx", "-1"}}),
            {"Q_0_0", "Q_0_1", "Q_1_0", "Q_1_1"},
            {"PEQ/0/0/0/1/-1/5", "PEQ/0/0/1/1/-1/5", "PEQ/0/1/0/1/-1/5", "PEQ/0/1/1/1/-1/5"}},
        ExpansionRow{"xNum 0", peqRow({{"xNum", "0"}}), {}, {}},
        ExpansionRow{"yNum 0", peqRow({{"yNum", "0"}}), {}, {}},
        ExpansionRow{"xNum absent", peqRow({{"xNum", QString()}}), {}, {}},
        ExpansionRow{"yNum not a number", peqRow({{"yNum", "two"}}), {}, {}},
        ExpansionRow{"negative xNum", peqRow({{"xNum", "-3"}}), {}, {}},
        ExpansionRow{"ElmX and ElmY in the file have no effect",
            peqRow({{"ElmX", "3"}, {"ElmY", "5"}}), {"Q_0_0"}, {"PEQ/0/0/0/1/0/5"}},
        ExpansionRow{"PrmIdx absent leaves the index field empty", peqRow({{"PrmIdx", QString()}}),
            {"Q_0_0"}, {"PEQ/0/0/0/1//5"}},
        ExpansionRow{"number texts stay as written",
            peqRow({{"ElmNo", "00"}, {"PrmNo", "+1"}, {"PrmIdx", "00"}}), {"Q_0_0"},
            {"PEQ/00/0/0/+1/00/5"}},
        ExpansionRow{"a view-only row's get key says so", peqRow({{"ViewOnly", "viewOnly"}}),
            {"Q_0_0"}, {"PEQ/0/0/0/1/0/5/viewOnly"}},
        ExpansionRow{"only the exact text is view-only", peqRow({{"ViewOnly", "ViewOnly"}}),
            {"Q_0_0"}, {"PEQ/0/0/0/1/0/5"}},
        ExpansionRow{"a percent sign and digit in the name stay as written",
            peqRow({{"ItemName", "Gain%1%2"}, {"yNum", "2"}, {"PrmIdx", "2"}}),
            {"Gain%1%2_0_0_0", "Gain%1%2_0_0_1", "Gain%1%2_0_1_0", "Gain%1%2_0_1_1"},
            {"PEQ/0/0/0/1/0/5", "PEQ/0/0/0/1/1/5", "PEQ/0/0/1/1/0/5", "PEQ/0/0/1/1/1/5"}}),
    [](const testing::TestParamInfo<ExpansionRow> &info) {
        // gtest parameter names may hold only letters, digits and underscores, so every other
        // character of the row's name becomes "_".
        QString name = QString::fromLatin1(info.param.name);
        name.replace(QRegularExpression("[^A-Za-z0-9]"), "_");
        return name.toStdString();
    });

TEST(AbstractorTableRows, valuesAreTheFileTextsWithTheirDefaults)
{
    const attributeMap full{{"ItemName", "Gain_1_0"}, {"CptName", "PEQ"}, {"ElmNo", "0"},
        {"ElmX", "1"}, {"ElmY", "0"}, {"PrmNo", "2"}, {"PrmIdx", "0"}, {"PrmType", "2"},
        {"AbstType", "7"}, {"RelateFunction", "Curve"}, {"SpaceErase", "1"}, {"AddUnit", "1"},
        {"DefaultSetType", "2"}, {"capitalLetter", "1"}, {"smallLetter", "1"},
        {"RelatePrm", "Pair"}};
    // The same row without its optional attributes, to show the defaults.
    attributeMap bare = full;
    for (const char *key : {"AbstType", "RelateFunction", "SpaceErase", "AddUnit", "DefaultSetType",
             "capitalLetter", "smallLetter", "RelatePrm"})
        bare.remove(key);

    GetTable getTable;
    SetTable setTable;
    ASSERT_TRUE(addGetRow(getTable, full));
    ASSERT_TRUE(addSetRow(setTable, full));
    // The get row holds item name, AbstType, RelateFunction, SpaceErase and AddUnit under the key
    // from component to type; ElmX and ElmY are taken from the row here, unlike in the expansion.
    EXPECT_EQ(getTable.value("PEQ/0/1/0/2/0/2"), QStringList({"Gain_1_0", "7", "Curve", "1", "1"}));
    EXPECT_EQ(setTable.value("Gain_1_0"),
        QStringList({"PEQ", "0", "1", "0", "2", "0", "2", "7", "2", "1", "1", "Pair"}));

    // A key entered again takes the later row's value.
    ASSERT_TRUE(addGetRow(getTable, bare));
    ASSERT_TRUE(addSetRow(setTable, bare));
    EXPECT_EQ(getTable.size(), 1);
    // The defaults are an empty text for AbstType, SpaceErase, AddUnit and DefaultSetType, "None"
    // for RelateFunction and RelatePrm, and "0" for the two letter flags.
    EXPECT_EQ(getTable.value("PEQ/0/1/0/2/0/2"), QStringList({"Gain_1_0", "", "None", "", ""}));
    EXPECT_EQ(setTable.value("Gain_1_0"),
        QStringList({"PEQ", "0", "1", "0", "2", "0", "2", "", "", "0", "0", "None"}));
}

TEST(AbstractorTableRows, aMeterRowYieldsIndexNumItemsUnderComponentAndIndex)
{
    MeterTable table;
    ASSERT_TRUE(expandMeterRow(table,
        {{"ItemName", "Level"}, {"IndexNum", "2"}, {"CptName", "Meter"}, {"AbstMeterType", "1"},
            {"Reverse", "1"}, {"Index", "9"}}));
    // IndexNum 2 gives the keys Meter/0 and Meter/1 with the names Level_0 and Level_1, each also
    // holding AbstMeterType and Reverse; the row's Index of 9 leaves no trace.
    EXPECT_EQ(table,
        MeterTable({{"Meter/0", {"Level_0", "1", "1"}}, {"Meter/1", {"Level_1", "1", "1"}}}));

    MeterTable percent;
    ASSERT_TRUE(expandMeterRow(
        percent, {{"ItemName", "Level%1"}, {"IndexNum", "1"}, {"CptName", "Meter"}}));
    // The percent sign in the name is kept as written.
    EXPECT_EQ(percent.value("Meter/0").value(MeterItemName), "Level%1_0");

    // A zero, empty, negative or non-numeric IndexNum is no error, it just yields no items.
    for (const char *count : {"0", "", "-2", "x"}) {
        MeterTable none;
        EXPECT_TRUE(expandMeterRow(none, {{"ItemName", "Level"}, {"IndexNum", count}}));
        EXPECT_TRUE(none.isEmpty()) << count;
    }
}

// A row asking for more items than the tables take is left out whole, so
// a few characters of a file cannot make the tables grow without bound.
TEST(AbstractorTableRows, aRowBeyondTheItemLimitIsLeftOutWhole)
{
    GetTable getTable;
    SetTable setTable;
    // 100000 x positions times 100000 y positions times 100 indexes asks for 10^12 items, and the
    // largest int as xNum is refused the same way; both calls leave the tables untouched.
    EXPECT_FALSE(expandViewItemRow(
        getTable, setTable, peqRow({{"xNum", "100000"}, {"yNum", "100000"}, {"PrmIdx", "100"}})));
    EXPECT_FALSE(expandViewItemRow(getTable, setTable, peqRow({{"xNum", "2147483647"}})));
    EXPECT_TRUE(getTable.isEmpty());
    EXPECT_TRUE(setTable.isEmpty());

    MeterTable meterTable;
    // An IndexNum beyond the range of int is refused too.
    EXPECT_FALSE(expandMeterRow(meterTable, {{"ItemName", "M"}, {"IndexNum", "99999999999"}}));
    EXPECT_TRUE(meterTable.isEmpty());
}

TEST(AbstractorTableRows, componentNamesAreCutAtTheFirstUnderscore)
{
    // A name without "_" is kept whole, one starting with "_" gives an empty prefix, and the empty
    // name gives an empty one.
    const std::pair<const char *, const char *> rows[] = {{"PEQ_1", "PEQ"}, {"PEQ_8ch", "PEQ"},
        {"Meter_QAD2470", "Meter"}, {"Speaker_Processor_2Way", "Speaker"},
        {"RV3PSetting", "RV3PSetting"}, {"_x", ""}, {"", ""}};
    for (const auto &[name, prefix] : rows) {
        // Preset so the check shows the output is overwritten, not appended to.
        QString out = "stale";
        EXPECT_TRUE(componentNamePrefix(out, name));
        EXPECT_EQ(out, prefix) << name;
    }
    QString key;
    // The memory and component numbers are joined by "/".
    EXPECT_TRUE(makeMemCptKey(key, 512, 20001));
    EXPECT_EQ(key, "512/20001");
}

// ---------------------------------------------------------------- files

class TableFiles : public testing::Test
{
protected:
    // Deleted with its contents when the fixture ends; because members are initialised in
    // declaration order, temp must stay above ext, which is built from it.
    QTemporaryDir temp;
    QString ext = temp.filePath("ext");
    Abstractor abstractor;

    // The external-file folder has to exist before any file is written into it.
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(ext)); }

    static bool write(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }
    // A view item table with one single-item row named `item`.
    static QByteArray viewTable(const QString &item, qsizetype padTo = 0)
    {
        // Only ItemName, the counts, the index and the component are given, enough for one item
        // named after item with "_0_0".
        QByteArray bytes = "<T><ViewItem ItemName=\"" + item.toUtf8()
            + "\" xNum=\"1\" yNum=\"1\" PrmIdx=\"0\" CptName=\"PEQ\"/></T>";
        // Spaces after the closing tag pad the file to exactly padTo bytes for the size-cap test;
        // a padTo no larger than the table adds nothing.
        if (padTo > bytes.size())
            bytes.append(QByteArray(padTo - bytes.size(), ' '));
        return bytes;
    }
    bool writeFileList(const QStringList &fileDataElements)
    {
        // The file list has this fixed name inside ext and is rewritten whole each time.
        return write(ext + "/AbstractorTableFilelist.xml",
            ("<List>" + fileDataElements.join("") + "</List>").toUtf8());
    }
    static QString listed(const QString &fileName, const QString &enable = "1")
    {
        // One file list entry; Enable defaults to "1", the one value the loading test shows to
        // enable a file.
        return "<FileData Enable=\"" + enable + "\" FileName=\"" + fileName + "\"/>";
    }
    QStringList itemNames() const { return keysOf(abstractor.setTable()); }
};

TEST_F(TableFiles, enabledListedFilesAndTheMeterTableAreRead)
{
    ASSERT_TRUE(write(ext + "/a.xml", viewTable("A")));
    ASSERT_TRUE(write(ext + "/b.xml", viewTable("B")));
    ASSERT_TRUE(write(ext + "/c.xml", viewTable("C")));
    ASSERT_TRUE(write(ext + "/broken.xml", "<T><ViewItem ItemName=\"Z\" xNum=\"1\" yNum=\"1\">"));
    ASSERT_TRUE(QDir(ext).mkpath("sub"));
    ASSERT_TRUE(write(ext + "/sub/d.xml", viewTable("D")));
    // Only a.xml and sub/d.xml lead to rows: b.xml has no Enable, c.xml is disabled both by "0"
    // and by "x", missing.xml does not exist and broken.xml is not well-formed XML.
    ASSERT_TRUE(writeFileList({listed("a.xml"), "<FileData FileName=\"b.xml\"/>",
        listed("c.xml", "0"), listed("missing.xml"), listed("broken.xml"), listed("sub/d.xml"),
        listed("c.xml", "x")}));
    // The meter table is read by its fixed name without being listed.
    ASSERT_TRUE(write(ext + "/AbstractorMeterTable.xml",
        "<M><ViewMeterItem ItemName=\"L\" IndexNum=\"1\" CptName=\"Meter\"/></M>"));

    EXPECT_TRUE(abstractor.load("QAD2470", ext));
    EXPECT_EQ(itemNames(), QStringList({"A_0_0", "D_0_0"}));
    EXPECT_EQ(keysOf(abstractor.meterTable()), QStringList({"Meter/0"}));
}

struct PlaceRow
{
    const char *name;
    QString fileName; // as the file list gives it; "@" stands for the temporary folder
    // Whether the file's row should end up in the set table.
    bool read;
};

void PrintTo(const PlaceRow &row, std::ostream *os)
{
    *os << row.name;
}

// Combines the temporary-folder fixture with a row parameter.
class TableFilePlace : public TableFiles, public testing::WithParamInterface<PlaceRow>
{
};

// Only files inside the external-file folder are read, whatever the name or
// link that leads to them.
TEST_P(TableFilePlace, aListedFileIsReadOnlyInsideTheFolder)
{
    // outside.xml lies in the temporary folder beside ext; both files carry the same item, so only
    // the place it is read from differs.
    ASSERT_TRUE(write(temp.filePath("outside.xml"), viewTable("Out")));
    ASSERT_TRUE(write(ext + "/inside.xml", viewTable("Out")));
    // Symbolic links: one leading out to outside.xml, one to inside.xml, and a folder link up to
    // the temporary folder itself.
    ASSERT_TRUE(QFile::link(temp.filePath("outside.xml"), ext + "/leads-out.xml"));
    ASSERT_TRUE(QFile::link(ext + "/inside.xml", ext + "/stays-in.xml"));
    ASSERT_TRUE(QFile::link(temp.path(), ext + "/up"));
    ASSERT_TRUE(QDir(ext).mkpath("sub"));
    QString fileName = GetParam().fileName;
    fileName.replace('@', temp.path());
    ASSERT_TRUE(writeFileList({listed(fileName)}));

    // The log collects the lines written while it exists.
    messageLog log;
    EXPECT_TRUE(abstractor.load("QAD2470", ext));
    EXPECT_EQ(itemNames(), GetParam().read ? QStringList({"Out_0_0"}) : QStringList());
    // Without a meter table a refused file leaves no table file read.
    EXPECT_EQ(log.lines().size(), GetParam().read ? 0 : 1);
}

// A relative name is read only when it stays inside, directly or through a link to an inside file.
// A ".." step is refused even when it comes back inside, and so are an absolute path even into
// ext, the folder itself and an empty name.
INSTANTIATE_TEST_SUITE_P(Rows, TableFilePlace,
    testing::Values(PlaceRow{"inside", "inside.xml", true},
        PlaceRow{"dotInside", "./inside.xml", true}, PlaceRow{"linkInside", "stays-in.xml", true},
        PlaceRow{"parent", "../outside.xml", false},
        PlaceRow{"parentAndBack", "sub/../inside.xml", false},
        PlaceRow{"absoluteOutside", "@/outside.xml", false},
        PlaceRow{"absoluteInside", "@/ext/inside.xml", false},
        PlaceRow{"linkOut", "leads-out.xml", false},
        PlaceRow{"folderLinkOut", "up/outside.xml", false}, PlaceRow{"theFolderItself", ".", false},
        PlaceRow{"empty", "", false}),
    [](const testing::TestParamInfo<PlaceRow> &info) { return std::string(info.param.name); });

TEST_F(TableFiles, aFileOverTheSizeCapIsSkippedLikeAnUnreadableOne)
{
    // A file of exactly the cap is read; one byte more and it is skipped without failing the load.
    ASSERT_TRUE(write(ext + "/atCap.xml", viewTable("AtCap", maxAbstractorTableFileSize)));
    ASSERT_TRUE(write(ext + "/overCap.xml", viewTable("Over", maxAbstractorTableFileSize + 1)));
    ASSERT_TRUE(writeFileList({listed("atCap.xml"), listed("overCap.xml")}));
    QByteArray meters = "<M><ViewMeterItem ItemName=\"L\" IndexNum=\"1\" CptName=\"Meter\"/></M>";
    // The meter table is padded to one byte over the cap, so it is left out too.
    meters.append(QByteArray(maxAbstractorTableFileSize + 1 - meters.size(), ' '));
    ASSERT_TRUE(write(ext + "/AbstractorMeterTable.xml", meters));

    EXPECT_TRUE(abstractor.load("QAD2470", ext));
    EXPECT_EQ(itemNames(), QStringList({"AtCap_0_0"}));
    EXPECT_TRUE(abstractor.meterTable().isEmpty());

    // An oversized file list is not read at all.
    QByteArray list = "<List>" + listed("atCap.xml").toUtf8() + "</List>";
    list.append(QByteArray(maxAbstractorTableFileSize + 1 - list.size(), ' '));
    ASSERT_TRUE(write(ext + "/AbstractorTableFilelist.xml", list));
    // A fresh Abstractor, since the first still holds the tables of the earlier load.
    Abstractor again;
    EXPECT_TRUE(again.load("QAD2470", ext));
    // The load itself still succeeds.
    EXPECT_TRUE(again.setTable().isEmpty());
}

TEST_F(TableFiles, aFolderEntryThatIsNoRegularFileIsNotRead)
{
    // Folders carrying the meter table's name and a listed file's name.
    ASSERT_TRUE(QDir(ext).mkpath("AbstractorMeterTable.xml"));
    ASSERT_TRUE(QDir(ext).mkpath("folder.xml"));
    ASSERT_TRUE(writeFileList({listed("folder.xml")}));
    QByteArray out = "untouched";
    EXPECT_FALSE(readWholeFile(out, ext + "/folder.xml"));
    // /dev/zero is a device that never ends; like a folder it is refused, and out keeps its text.
    EXPECT_FALSE(readWholeFile(out, "/dev/zero"));
    EXPECT_EQ(out, "untouched");
    // Neither folder entry fails the load; both tables just stay empty.
    EXPECT_TRUE(abstractor.load("QAD2470", ext));
    EXPECT_TRUE(abstractor.setTable().isEmpty());
    EXPECT_TRUE(abstractor.meterTable().isEmpty());
}

TEST_F(TableFiles, loadWritesOneLineOnlyWhenNoTableFileWasRead)
{
    // The exact line expected, ending with the folder.
    const QString line = "Abstractor::load() no table file read in " + ext;
    struct Row
    {
        const char *name;
        QStringList list; // file list entries; empty: no file list
        bool meterTable;
        bool lineWritten;
    };
    ASSERT_TRUE(write(ext + "/a.xml", viewTable("A")));
    ASSERT_TRUE(write(ext + "/empty.xml", "<T/>"));
    // A file that was read counts even without rows, and so does an empty meter table; only when
    // neither exists is the line written.
    const Row rows[] = {
        {"nothing there", {}, false, true},
        {"a list naming nothing readable", {listed("gone.xml"), listed("a.xml", "0")}, false, true},
        {"a listed file without rows", {listed("empty.xml")}, false, false},
        {"only the meter table", {}, true, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Both files are removed first, so each row sees only what it writes.
        QFile::remove(ext + "/AbstractorTableFilelist.xml");
        QFile::remove(ext + "/AbstractorMeterTable.xml");
        if (!row.list.isEmpty()) {
            ASSERT_TRUE(writeFileList(row.list));
        }
        if (row.meterTable) {
            ASSERT_TRUE(write(ext + "/AbstractorMeterTable.xml", "<M/>"));
        }
        // A new log and a new Abstractor per row keep out the lines and tables of the previous
        // row.
        messageLog log;
        Abstractor fresh;
        EXPECT_TRUE(fresh.load("QAD2470", ext));
        EXPECT_EQ(log.lines(), row.lineWritten ? QStringList({line}) : QStringList());
    }
}

// ---------------------------------------------------------------- component names

// The hub's answers to "cmd_Mem" and "cmd_Cpt" as lists the test sets.
class ComponentNames : public testing::Test
{
protected:
    Abstractor abstractor;
    // Memory numbers come both as an int and as a text, and the component lists below are looked
    // up by the memory's text.
    QList<QVariantMap> memories{{{"mem", 0}}, {{"mem", "512"}}};
    // Memory 0 lists component 1 twice and gives 60002 as a text.
    QMap<QString, QList<QVariantMap>> components{
        {"0",
            {{{"cpt", 1}, {"name", "Setting_QAD2470"}}, {{"cpt", 60001}, {"name", "PEQ_8ch"}},
                {{"cpt", "60002"}, {"name", "PEQ_4ch"}}, {{"cpt", 1}, {"name", "Later_one"}}}},
        {"512", {{{"cpt", 1}, {"name", "RV3PInput_3ch"}}, {{"cpt", 2}, {"name", "RV3PSetting"}}}}};
    QList<QVariantMap> cptKeys; // the key map of each "cmd_Cpt"

    void SetUp() override
    {
        // Each handler appends to the list it is given rather than replacing it.
        QObject::connect(&abstractor, &Abstractor::signalGetMemApiMemData,
            [this](QList<QVariantMap> &list) { list.append(memories); });
        QObject::connect(&abstractor, &Abstractor::signalGetMemApiCptData,
            [this](QList<QVariantMap> &list, const QVariantMap &key) {
                cptKeys << key;
                list.append(components.value(key.value("mem").toString()));
            });
    }
};

TEST_F(ComponentNames, rebuildAsksEachMemoryAndKeepsTheLastNameOfAKey)
{
    // Component 1 of memory 0 keeps "Later", the name listed last, and every name is cut at its
    // first "_".
    ASSERT_TRUE(abstractor.rebuildComponentNames());
    EXPECT_EQ(abstractor.componentNames(),
        ComponentNameTable({{"0/1", "Later"}, {"0/60001", "PEQ"}, {"0/60002", "PEQ"},
            {"512/1", "RV3PInput"}, {"512/2", "RV3PSetting"}}));
    // Each memory's record, as the memory list gave it, becomes the key of one component read, in
    // order.
    EXPECT_EQ(cptKeys, memories);

    // A rebuild starts from nothing.
    memories.removeLast();
    ASSERT_TRUE(abstractor.rebuildComponentNames());
    // With memory 512 gone from the list, its two keys are gone from the table too.
    EXPECT_EQ(keysOf(abstractor.componentNames()), QStringList({"0/1", "0/60001", "0/60002"}));
}

TEST_F(ComponentNames, learnAndForgetTouchOnlyTheNamedComponent)
{
    // Only memory 0 is known here; 512 is learnt below.
    memories = {{{"mem", 0}}};
    ASSERT_TRUE(abstractor.rebuildComponentNames());
    const ComponentNameTable before = abstractor.componentNames();
    cptKeys.clear();

    EXPECT_TRUE(abstractor.learnComponentName("512/2"));
    // Learning reads the components of the named memory only, passing the memory number as an
    // unsigned value.
    EXPECT_EQ(cptKeys, QList<QVariantMap>({{{"mem", 512u}}}));
    ComponentNameTable expected = before;
    // Only 512/2 is added, though memory 512 also lists component 1.
    expected.insert("512/2", "RV3PSetting");
    EXPECT_EQ(abstractor.componentNames(), expected);

    EXPECT_TRUE(abstractor.learnComponentName("512/7")); // no such component: nothing learnt
    EXPECT_EQ(abstractor.componentNames(), expected);

    // Forgetting succeeds even when the name is already gone.
    EXPECT_TRUE(abstractor.forgetComponentName("512/2"));
    EXPECT_TRUE(abstractor.forgetComponentName("512/2"));
    EXPECT_EQ(abstractor.componentNames(), before);

    cptKeys.clear();
    // Texts that are not exactly two fields around one "/" are refused by both calls, and no
    // component read happens.
    for (const char *text : {"", "512", "512/2/1", "512/2/", "//"}) {
        EXPECT_FALSE(abstractor.learnComponentName(text)) << text;
        EXPECT_FALSE(abstractor.forgetComponentName(text)) << text;
    }
    EXPECT_TRUE(cptKeys.isEmpty());
    EXPECT_EQ(abstractor.componentNames(), before);
}

// ---------------------------------------------------------------- the real hub

// The editor's sample tables against the device model and the engine behind
// the hub: every item names a component the engine has, at an address that
// holds a parameter of the row's type.
class SampleTables : public hubTest
{
protected:
    // Set in the constructor, before SetUp calls build(1).
    SampleTables() { modules.realChildren = true; }
    Abstractor abstractor;

    void SetUp() override
    {
        build(1);
        answerFromHub(abstractor, *hub);
    }
    bool attachUnit()
    {
        // The sample unit at address 512, with the editor folder as its external-file folder.
        QVariantMap unit{{"ioDevVenue", "Hall"}, {"ioDevDevice", unitUID}, {"ioDevModel", "RV3P"},
            {"ioDevAddr", "512"}, {"extFileFolder", editorDir}};
        return hub->add("cmd_IODev", unit);
    }
    bool detachUnit()
    {
        // Removal names the unit by venue, device and model only.
        QVariantMap unit{{"ioDevVenue", "Hall"}, {"ioDevDevice", unitUID}, {"ioDevModel", "RV3P"}};
        return hub->remove("cmd_IODev", unit);
    }
    // The memory and component numbers ("mem/cpt") known under `name`.
    QStringList keysNamed(const QString &name) const
    {
        QStringList keys;
        for (auto it = abstractor.componentNames().cbegin();
             it != abstractor.componentNames().cend(); ++it)
            if (it.value() == name)
                keys << it.key();
        return keys;
    }
};

TEST_F(SampleTables, theDeviceComponentsAreNamedAtLoadAndAUnitsOnceLearnt)
{
    // Loading without the unit names the device's own components; memory 512 has none yet.
    ASSERT_TRUE(abstractor.load("QAD2470", editorDir));
    // A reference to the live table, so the checks further on see every later learn, rebuild and
    // forget.
    const ComponentNameTable &names = abstractor.componentNames();
    EXPECT_EQ(names.value("0/1"), "Setting");
    EXPECT_EQ(names.value("0/20001"), "Meter");
    EXPECT_EQ(names.value("0/60001"), "PEQ");
    EXPECT_EQ(names.value("0/60002"), "PEQ");
    EXPECT_EQ(names.value("1024/1"), "Unit");
    EXPECT_FALSE(names.contains("512/1"));

    ASSERT_TRUE(attachUnit());
    // With the unit attached, each of its components is learnt by its "mem/cpt" key.
    EXPECT_TRUE(abstractor.learnComponentName("512/1"));
    EXPECT_TRUE(abstractor.learnComponentName("512/2"));
    EXPECT_EQ(names.value("512/1"), "RV3PInput");
    EXPECT_EQ(names.value("512/2"), "RV3PSetting");
    // A learnt unit's items are in the tables.
    EXPECT_EQ(
        abstractor.getTable().value("RV3PInput/0/2/0/0/0/2").value(GetItemName), "RV3P_Gain_2_0");
    EXPECT_EQ(
        abstractor.meterTable().value("RV3PInput/2").value(MeterItemName), "RV3P_InputMeter_2");

    // A rebuild now finds the unit by itself; after its removal it forgets it.
    ComponentNameTable learnt = names;
    // While the unit is attached, a rebuild gives the same table as the learning did.
    ASSERT_TRUE(abstractor.rebuildComponentNames());
    EXPECT_EQ(names, learnt);
    ASSERT_TRUE(detachUnit());
    // Once the unit is detached, its names are dropped one key at a time.
    EXPECT_TRUE(abstractor.forgetComponentName("512/1"));
    EXPECT_TRUE(abstractor.forgetComponentName("512/2"));
    EXPECT_FALSE(names.contains("512/1"));
    EXPECT_FALSE(names.contains("512/2"));
}

TEST_F(SampleTables, everyItemAddressesAParameterOfItsTypeInAComponentOfItsName)
{
    ASSERT_TRUE(attachUnit());
    ASSERT_TRUE(abstractor.load("QAD2470", editorDir));
    ASSERT_FALSE(abstractor.setTable().isEmpty());
    ASSERT_FALSE(abstractor.meterTable().isEmpty());

    for (auto it = abstractor.setTable().cbegin(); it != abstractor.setTable().cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        const QStringList &row = it.value();
        ASSERT_EQ(row.size(), SetColumnCount);
        const QStringList keys = keysNamed(row.at(SetCptName));
        // Every set row's component name has at least one known component.
        ASSERT_FALSE(keys.isEmpty()) << row.at(SetCptName).toStdString();
        // A name shared by components of different widths (the PEQs) needs
        // the address in one of them.
        bool found = false;
        for (const QString &key : keys) {
            // Built straight from the row's texts rather than through makePrmRequest; the engine's
            // reply type is compared as text with the row's type.
            QVariantMap request{{"mem", key.section('/', 0, 0)}, {"cpt", key.section('/', 1)},
                {"elm", row.at(SetElmNo)}, {"xPos", row.at(SetElmX)}, {"yPos", row.at(SetElmY)},
                {"prmNo", row.at(SetPrmNo)}, {"index", row.at(SetPrmIdx)}, {"flags", 16}};
            if (hub->get("cmd_Prm", request)
                && request.value("type").toString() == row.at(SetPrmType))
                found = true;
        }
        EXPECT_TRUE(found);
    }
    // Alias items sharing an address with their base item never take its get entry.
    for (auto it = abstractor.getTable().cbegin(); it != abstractor.getTable().cend(); ++it) {
        const QString abstType = it.value().value(GetAbstType);
        if (abstType == "103" || abstType == "112") {
            EXPECT_TRUE(it.key().endsWith("/viewOnly")) << it.key().toStdString();
        }
    }
    // The component part of each meter key must be a known component name.
    for (auto it = abstractor.meterTable().cbegin(); it != abstractor.meterTable().cend(); ++it)
        EXPECT_FALSE(keysNamed(it.key().section('/', 0, 0)).isEmpty()) << it.key().toStdString();
    // The level meter row's item at index 11 is in the meter table under its expected name.
    EXPECT_EQ(abstractor.meterTable().value("Meter/11").value(MeterItemName), "LevelMeter_11");
}

} // namespace
