// The recall filter's groups from page descriptors in a temporary folder, and
// a preset's filter read and written through the real hub and parameter
// memories of the sample device.

#include "recallFilter.h"
#include "fileHelpers.h"
#include "recordingHub.h"
#include "uiDescContainer.h"

#include <QDir>
#include <QDomDocument>

#include <gtest/gtest.h>

#include <memory>

// Failures show the texts themselves.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

const QString unitUID = QStringLiteral("{AAAAAAAA-2222-3333-4444-555555555555}");

// Wraps a filter table in the descriptor root element; every test writes the result as a .dui file
// that the container reads.
QString descriptorWith(const QString &filters)
{
    return QStringLiteral("<UiDescriptor>%1</UiDescriptor>").arg(filters);
}

// A group table as "id:cmd/mem/cpt/elm/x/y;..." per group, groups joined by
// " ", read back through the flags "0" for as many groups as asked.
QString summary(const QList<QVariantMap> &maps)
{
    QStringList groups;
    QString current;
    QStringList entries;
    // Adds the finished group only when a group id is current, so the first call, made before any
    // map, adds nothing. Either way it clears the entries for the next group.
    const auto flush = [&] {
        if (!current.isEmpty())
            groups << current + ":" + entries.join(';');
        entries.clear();
    };
    for (const QVariantMap &map : maps) {
        // A group ends only when the id changes, so maps with the same id must be next to each
        // other to land in one group.
        if (map.value("groupId").toString() != current) {
            flush();
            current = map.value("groupId").toString();
        }
        // Keeps the three characters from index 4 of the command name; the expected rows compare
        // these as Cpt or Elm.
        QStringList fields{map.value("prtlcmnd").toString().mid(4, 3), map.value("mem").toString(),
            map.value("cpt").toString()};
        // Only element maps carry elm and positions, so a component entry has three fields and an
        // element entry has six.
        if (map.contains("elm"))
            fields << map.value("elm").toString() << map.value("xPos").toString()
                   << map.value("yPos").toString();
        entries << fields.join('/');
    }
    // The loop flushes only on a change of id, so the last group is added here.
    flush();
    return groups.join(' ');
}

// One table case: the instance name, the inner filter XML, the expected return value and the
// expected summary, which is empty when building fails.
struct groupsRow
{
    const char *title;
    const char *filters;
    bool built;
    const char *groups;
};

// Prints only the title, so a failing case names its row without dumping the XML.
void PrintTo(const groupsRow &row, std::ostream *out)
{
    *out << row.title;
}

// Member order matters: the folder exists before the container reads its path, and the container
// exists before the filter takes its address. Hub and the third argument are null, so only
// descriptor-based group building is exercised here.
class FilterGroups : public testing::TestWithParam<groupsRow>
{
protected:
    QTemporaryDir folder;
    uiDescContainer descs{folder.path()};
    recallFilter filter{&descs, nullptr, nullptr};

    bool groups(QList<QVariantMap> &maps)
    {
        // "Fx" names the Fx.dui file each test writes. Forty "0" flags cover more ids than any row
        // uses.
        return filter.componentsToPartial("D", "Fx", QStringList(40, "0"), maps);
    }
};

TEST_P(FilterGroups, itemsGiveTheirMapsPerGroup)
{
    const groupsRow &row = GetParam();
    // The container was built before this file existed, so the test relies on the table being read
    // at the call.
    ASSERT_TRUE(writeFile(folder.filePath("Fx.dui"), descriptorWith(row.filters).toUtf8()));
    QList<QVariantMap> maps;
    EXPECT_EQ(groups(maps), row.built);
    EXPECT_EQ(summary(maps), QString(row.groups));
    // Every flag passed is "0", and the test expects each map built from it to be marked partial.
    for (const QVariantMap &map : maps)
        EXPECT_EQ(map.value("partial"), QVariant(true));
    if (!row.built) {
        // Nothing was kept: the next call reads the file again and fails again.
        QList<QVariantMap> again;
        EXPECT_FALSE(groups(again));
        EXPECT_TRUE(again.isEmpty());
    }
}

// Worked rows. cpt_x over ids 2 to 4 on 1/10 steps the component by one per id: 10, 11, 12. A
// filter with start_id above end_id adds no group, but the next filter still does. elm_x with
// start_addr 3 gives xPos 3, then 4. elm_y with start_addr 5 gives yPos 5, then 6. cpt ignores
// start_addr and the third address field. In the masked row id 8 is absent. A repeated address
// adds one entry. An unknown type or a short address fails the whole table with an empty list.
INSTANTIATE_TEST_SUITE_P(Rows, FilterGroups,
    testing::Values(groupsRow{"cptXOverThreeIds",
                        R"(<Filters><Filter start_id="2" end_id="4">
                 <Item type="cpt_x" address="1/10" start_addr="0" msk_x=""/></Filter></Filters>)",
                        true, "2:Cpt/1/10 3:Cpt/1/11 4:Cpt/1/12"},
        groupsRow{"startAfterEndAddsNoGroup",
            R"(<Filters><Filter start_id="5" end_id="4">
                 <Item type="cpt" address="1/10" start_addr="0" msk_x=""/></Filter>
               <Filter start_id="0" end_id="0">
                 <Item type="cpt" address="0/7" start_addr="0" msk_x=""/></Filter></Filters>)",
            true, "0:Cpt/0/7"},
        groupsRow{"elementTypesAndTheirPositions",
            R"(<Filters><Filter start_id="0" end_id="1">
                 <Item type="elmY" address="1/5/3/2/7" start_addr="0" msk_x=""/>
                 <Item type="elm" address="2/6/1" start_addr="0" msk_x=""/>
                 <Item type="elmX" address="3/6/1/9" start_addr="0" msk_x=""/>
                 <Item type="elm_x" address="4/8/2" start_addr="3" msk_x=""/>
                 <Item type="elm_y" address="5/8/2" start_addr="5" msk_x=""/>
                 <Item type="cpt" address="6/10/99" start_addr="4" msk_x=""/>
               </Filter></Filters>)",
            true,
            "0:Elm/1/5/3/2/7;Elm/2/6/1/65535/65535;Elm/3/6/1/9/65535;Elm/4/8/2/3/65535;"
            "Elm/5/8/2/65535/5;Cpt/6/10 "
            "1:Elm/1/5/3/2/7;Elm/2/6/1/65535/65535;Elm/3/6/1/9/65535;Elm/4/8/2/4/65535;"
            "Elm/5/8/2/65535/6;Cpt/6/10"},
        // A masked number is used up: the ids after it go on with the next.
        groupsRow{"maskedComponentIsSkippedOnce",
            R"(<Filters><Filter start_id="0" end_id="10">
                 <Item type="cpt_msk" address="0/100" start_addr="1" msk_x="9"/></Filter></Filters>)",
            true,
            "0:Cpt/0/101 1:Cpt/0/102 2:Cpt/0/103 3:Cpt/0/104 4:Cpt/0/105 5:Cpt/0/106 "
            "6:Cpt/0/107 7:Cpt/0/108 9:Cpt/0/110 10:Cpt/0/111"},
        groupsRow{"twoItemsOnOneAddressCountOnce",
            R"(<Filters><Filter start_id="0" end_id="0">
                 <Item type="cpt" address="0/1" start_addr="0" msk_x=""/>
                 <Item type="cpt" address="0/1" start_addr="0" msk_x=""/></Filter></Filters>)",
            true, "0:Cpt/0/1"},
        groupsRow{"unknownItemTypeFailsTheWholeTable",
            R"(<Filters><Filter start_id="0" end_id="1">
                 <Item type="cpt" address="0/1" start_addr="0" msk_x=""/></Filter>
               <Filter start_id="2" end_id="2">
                 <Item type="cptX" address="0/2" start_addr="0" msk_x=""/></Filter></Filters>)",
            false, ""},
        groupsRow{"addressTooShortForItsType",
            R"(<Filters><Filter start_id="0" end_id="0">
                 <Item type="elmX" address="0/1/2" start_addr="0" msk_x=""/></Filter></Filters>)",
            false, ""},
        groupsRow{"noFilters", R"(<Filters/>)", false, ""}),
    [](const testing::TestParamInfo<groupsRow> &info) { return std::string(info.param.title); });

TEST(RecallFilterConversions, panelTextsAndFlags)
{
    const struct
    {
        const char *model;
        const char *flags;
    } toPage[] = {{"1/0/1/1/1/1/1/1", ",0,1,0,0,0,0,0,0"}, {"", ","}, {"1/x/0", ",0,"}};
    for (const auto &row : toPage) {
        SCOPED_TRACE(row.model);
        QString flags;
        EXPECT_TRUE(recallFilter::modelTextToFlags(row.model, flags));
        EXPECT_EQ(flags, row.flags);
    }
    // Flags invert into the slash text: "1","0" gives "0/1". A flag other than 0 or 1 returns
    // false and leaves the text as it was. An empty list clears it.
    QString text = "kept";
    EXPECT_TRUE(recallFilter::flagsToModelText({"1", "0"}, text));
    EXPECT_EQ(text, "0/1");
    EXPECT_FALSE(recallFilter::flagsToModelText({"1", "2"}, text));
    EXPECT_EQ(text, "0/1");
    EXPECT_TRUE(recallFilter::flagsToModelText({}, text));
    EXPECT_EQ(text, "");

    QList<QVariantMap> pairIds;
    // Each id of an entry becomes its own map from id to address: "0/1" on A gives two maps. Empty
    // ids still give one map, keyed by the empty string.
    EXPECT_TRUE(recallFilter::expandModePairs(
        {{{"address", "A"}, {"ids", "0/1"}}, {{"address", "B"}, {"ids", ""}}}, pairIds));
    EXPECT_EQ(pairIds, QList<QVariantMap>({{{"0", "A"}}, {{"1", "A"}}, {{"", "B"}}}));

    QString flag;
    // With no maps the flag is "0". Maps carrying false then true give "1". A map without
    // "partial" fails and sets "0".
    EXPECT_TRUE(recallFilter::groupFlag({}, flag));
    EXPECT_EQ(flag, "0");
    EXPECT_TRUE(recallFilter::groupFlag({{{"partial", false}}, {{"partial", true}}}, flag));
    EXPECT_EQ(flag, "1");
    EXPECT_FALSE(recallFilter::groupFlag({{{"partial", true}}, {}}, flag));
    EXPECT_EQ(flag, "0");
}

// Four output groups (one map each), a pair linking groups 0 and 1 on the
// first input pair's switch, and the I/O unit's three input groups.
const char *const deviceFilters = R"(<Filters><Filter start_id="0" end_id="3">
    <Item type="elm_x" address="0/20012/0" start_addr="0" msk_x=""/></Filter></Filters>)";
// Address 512 matches the ioDevAddr that attachUnit gives the unit; its three ids are the unit's
// groups.
const char *const unitFilters = R"(<Filters><Filter start_id="0" end_id="2">
    <Item type="elm_x" address="512/1/0" start_addr="0" msk_x=""/></Filter></Filters>)";
// setPair writes mem 0, cpt 20010, elm 1, x 0, y 0, which are the first five fields of this
// address.
const QString pairAddress = QStringLiteral("0/20010/1/0/0/0/0");

class FilterOnHub : public hubTest
{
protected:
    // Set in the constructor so it is in place before SetUp calls build.
    FilterOnHub() { modules.realChildren = true; }

    QTemporaryDir folder;
    std::unique_ptr<uiDescContainer> descs;
    std::unique_ptr<recallFilter> filter;
    QList<QVariantMap> pairIds;

    // Order matters. The hub is built before use() hands its pointer to the filter. The dui folder
    // is made before any file goes into it. RV3P.dui is written before any test attaches a unit of
    // that model. Preset 5 is stored last, and readFilter reads it by default.
    void SetUp() override
    {
        build(1);
        modules.com->status = deviceStatus::offline;
        ASSERT_TRUE(QDir(folder.path()).mkdir("dui"));
        use(deviceFilters);
        ASSERT_TRUE(writeFile(duiPath("RV3P.dui"), descriptorWith(unitFilters).toUtf8()));
        recallFilter::expandModePairs({{{"address", pairAddress}, {"ids", "0/1"}}}, pairIds);
        ASSERT_TRUE(store(5));
    }
    bool store(int number)
    {
        QVariantMap preset{{"scnNo", number}, {"scnLabel", "P"}};
        return hub->set("cmd_ScnStore", preset);
    }
    // Rewrites Dev.dui and replaces both container and filter, so a test can swap the device table
    // partway through.
    void use(const char *filters)
    {
        ASSERT_TRUE(writeFile(duiPath("Dev.dui"), descriptorWith(filters).toUtf8()));
        descs = std::make_unique<uiDescContainer>(folder.filePath("dui"));
        filter = std::make_unique<recallFilter>(descs.get(), hub.get(), nullptr);
    }
    QString duiPath(const QString &name) const { return folder.filePath("dui/" + name); }
    // Adds a unit at address 512 with model RV3P, whose descriptor SetUp wrote, and points its
    // external folder at the editor samples.
    bool attachUnit()
    {
        QVariantMap unit{{"ioDevVenue", "Hall"}, {"ioDevDevice", unitUID}, {"ioDevModel", "RV3P"},
            {"ioDevAddr", "512"}, {"extFileFolder", QAD_EDITOR_DIR}};
        return hub->add("cmd_IODev", unit);
    }
    // Switches the pair that links device groups 0 and 1.
    bool setPair(bool on)
    {
        QVariantMap write{{"mem", "0"}, {"cpt", 20010}, {"elm", 1}, {"xPos", 0}, {"yPos", 0},
            {"prmNo", 0}, {"index", 0}, {"val", on ? 1 : 0}};
        return hub->set("cmd_Prm", write);
    }
    // Sets the device's group flags of preset 5 as a page would.
    bool setFlags(const QStringList &flags)
    {
        // Builds the maps from the Dev table with the given flags, then writes them to preset 5.
        // It returns false without writing if any flag fails to convert.
        QList<QVariantMap> list;
        if (!filter->componentsToPartial("A", "Dev", flags, list))
            return false;
        QVariantMap keys{{"scnNo", "5"}};
        return hub->setList("cmd_ScnPartial", keys, list);
    }
    // The call's return value and the four texts it fills.
    struct read
    {
        bool result;
        QString enable, filters, modes, ios;
    };
    read readFilter(const QString &scnNo = "5")
    {
        read out;
        out.result = filter->readSceneFilter(
            "A", "Dev", scnNo, pairIds, out.enable, out.filters, out.modes, out.ios);
        return out;
    }
};

// The nine panel entries that follow the group modes, each behind a comma.
const QString nineModes = QStringLiteral(",0,0,0,0,0,0,0,0,0");

TEST_F(FilterOnHub, aStoredPresetReadsEveryGroupAsRecalled)
{
    const read out = readFilter();
    EXPECT_TRUE(out.result);
    EXPECT_EQ(out.enable, "1");
    // A freshly stored preset has no filter: every group is recalled. Its
    // panel texts are empty (the store writes them), one "," each.
    EXPECT_EQ(out.filters, "0,0,0,0,,");
    // Four zero modes for the device groups, then the panel part. There is no unit, so ios stays
    // empty.
    EXPECT_EQ(out.modes, "0,0,0,0" + nineModes);
    EXPECT_EQ(out.ios, "");
}

TEST_F(FilterOnHub, flagsSetThroughThePartialCommandReadBack)
{
    ASSERT_TRUE(setFlags({"1", "0", "1", "0"}));
    read out = readFilter();
    EXPECT_TRUE(out.result);
    // Only the first four entries are group flags; the rest are panel texts.
    EXPECT_EQ(out.filters.section(',', 0, 3), "1,0,1,0");

    // A linked pair shows its first group's flag twice.
    ASSERT_TRUE(setPair(true));
    out = readFilter();
    EXPECT_EQ(out.filters.section(',', 0, 3), "1,1,1,0");
    // With the pair on, groups 0 and 1 get modes 1 and 2; the other groups stay 0.
    EXPECT_EQ(out.modes, "1,2,0,0" + nineModes);
    ASSERT_TRUE(setPair(false));
    EXPECT_EQ(readFilter().modes, "0,0,0,0" + nineModes);

    QList<QVariantMap> list;
    // Each device group has one map, so the failure at the second flag leaves group 0's map in the
    // list.
    EXPECT_FALSE(filter->componentsToPartial("A", "Dev", {"1", "x"}, list));
    EXPECT_EQ(list.size(), 1); // the maps before the bad flag
}

TEST_F(FilterOnHub, panelFlagsAreTheInverseOfThePresetsTexts)
{
    QVariantMap panels{{"scnNo", 5}, {"scnPNLPartial", "1/0/1/1/1/1/1/1"}, {"scnSCPPartial", "0"},
        {"scnMP3Partial", "1"}};
    ASSERT_TRUE(hub->set("cmd_ScnPanelPartial", panels));
    const read out = readFilter();
    // After the four group flags, the eight panel entries invert "1/0/1/1/1/1/1/1" to
    // 0,1,0,0,0,0,0,0. The last entry is 1 from scnSCPPartial "0".
    EXPECT_EQ(out.filters, "0,0,0,0,0,1,0,0,0,0,0,0,1");

    // Fewer panels: "modes" keeps its nine panel entries.
    panels = {{"scnNo", 5}, {"scnPNLPartial", "0/0/0/0"}, {"scnSCPPartial", "1"}};
    ASSERT_TRUE(hub->set("cmd_ScnPanelPartial", panels));
    // Four panels invert to 1,1,1,1, and scnSCPPartial "1" gives the last 0.
    EXPECT_EQ(readFilter().filters, "0,0,0,0,1,1,1,1,0");
    EXPECT_EQ(readFilter().modes, "0,0,0,0" + nineModes);
}

TEST_F(FilterOnHub, writingPanelFlagsSkipsOnlyAListThatDoesNotConvert)
{
    // Each list is stored inverted: "1","0" becomes "0/1", "0" becomes "1", "1" becomes "0".
    ASSERT_TRUE(filter->writePanelPartial("5", {"1", "0"}, {"0"}, {"1"}));
    QVariantMap stored{{"scnNo", 5}};
    ASSERT_TRUE(hub->get("cmd_ScnInfo", stored));
    EXPECT_EQ(stored.value("scnPNLPartial").toString(), "0/1");
    EXPECT_EQ(stored.value("scnSCPPartial").toString(), "1");
    EXPECT_EQ(stored.value("scnMP3Partial").toString(), "0");

    // "2" stops the panel list from converting, so its stored text stays "0/1". The other two
    // lists are still written, and the call still succeeds.
    ASSERT_TRUE(filter->writePanelPartial("5", {"1", "2"}, {"1"}, {"0"}));
    stored = {{"scnNo", 5}};
    ASSERT_TRUE(hub->get("cmd_ScnInfo", stored));
    EXPECT_EQ(stored.value("scnPNLPartial").toString(), "0/1");
    EXPECT_EQ(stored.value("scnSCPPartial").toString(), "0");
    EXPECT_EQ(stored.value("scnMP3Partial").toString(), "1");
}

TEST_F(FilterOnHub, withoutGroupsTheFlagsStartWithThePanels)
{
    // start_id 1 above end_id 0 gives an empty table. The device part stays enabled, but filters
    // and modes hold only the panel part.
    use(R"(<Filters><Filter start_id="1" end_id="0">
             <Item type="cpt" address="0/1" start_addr="0" msk_x=""/></Filter></Filters>)");
    read out = readFilter();
    EXPECT_TRUE(out.result);
    EXPECT_EQ(out.enable, "1");
    EXPECT_EQ(out.filters, ",,");
    EXPECT_EQ(out.modes, nineModes);

    // Without a table the device part is off, the panels are still shown.
    use(R"(<Filters/>)");
    out = readFilter();
    EXPECT_TRUE(out.result);
    // An empty Filters element turns the device part off.
    EXPECT_EQ(out.enable, "0");
    EXPECT_EQ(out.filters, ",,");
}

TEST_F(FilterOnHub, theUnitShowsItsGroupsAndWhetherThePresetHoldsIt)
{
    ASSERT_TRUE(attachUnit());
    ASSERT_TRUE(store(6));
    read out = readFilter("6");
    EXPECT_TRUE(out.result);
    // The unit's three groups all read as recalled, and preset 6, stored after the unit came,
    // holds it.
    EXPECT_EQ(out.ios,
        QString(R"({"guid":"%1","filters":"0,0,0","enable":"1","modes":"0,0,0"})").arg(unitUID));
    // Preset 5 was stored before the unit came: its scene list holds nothing
    // there.
    out = readFilter("5");
    EXPECT_EQ(out.ios,
        QString(R"({"guid":"%1","filters":"0,0,0","enable":"0","modes":"0,0,0"})").arg(unitUID));
    // A number with no preset leaves the device part off.
    out = readFilter("200");
    // A missing preset still returns true.
    EXPECT_TRUE(out.result);
    EXPECT_EQ(out.enable, "0");
    EXPECT_EQ(out.ios, "");
}

TEST_F(FilterOnHub, unitFlagsFromTheIoElements)
{
    ASSERT_TRUE(attachUnit());
    ASSERT_TRUE(store(6));
    // Wraps the elements in one root so they parse as a document, and returns its io elements.
    const auto ios = [](const QString &elements) {
        QDomDocument document;
        document.setContent("<cmd>" + elements + "</cmd>");
        return document.elementsByTagName("io");
    };
    const QString io = QStringLiteral(R"(<io guid="%1" model="%2" filters="%3"/>)");
    QList<QVariantMap> list;
    EXPECT_TRUE(filter->ioDevicesToPartial(
        ios(io.arg(unitUID, "RV3P", "1,0,") + "<io/>" + io.arg(unitUID, "RV3P", "1,1,1")), list));
    EXPECT_EQ(summary(list), "0:Elm/512/1/0/0/65535 1:Elm/512/1/0/1/65535");
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].value("partial"), QVariant(false));
    EXPECT_EQ(list[1].value("partial"), QVariant(true));

    // Applied to the preset, the unit's flags read back.
    QVariantMap keys{{"scnNo", "6"}};
    ASSERT_TRUE(hub->setList("cmd_ScnPartial", keys, list));
    // Group 0's flag reads back as 1; the two groups with no map read as 0.
    EXPECT_EQ(readFilter("6").ios,
        QString(R"({"guid":"%1","filters":"1,0,0","enable":"1","modes":"0,0,0"})").arg(unitUID));

    // An unknown unit adds nothing; a bad flag or a model name leaving the
    // folder fails.
    list.clear();
    EXPECT_TRUE(filter->ioDevicesToPartial(ios(io.arg("other", "RV3P", "1")), list));
    EXPECT_TRUE(list.isEmpty());
    // "2" is not a flag, so the call fails.
    EXPECT_FALSE(filter->ioDevicesToPartial(ios(io.arg(unitUID, "RV3P", "1,2")), list));
    // The file beside the descriptor folder is there to be found, and is not.
    ASSERT_TRUE(writeFile(folder.filePath("Up.dui"), descriptorWith(unitFilters).toUtf8()));
    list.clear();
    EXPECT_FALSE(filter->ioDevicesToPartial(ios(io.arg(unitUID, "../Up", "1")), list));
    EXPECT_TRUE(list.isEmpty());
}

// The sample descriptors of the editor folder: the amplifier's ten groups
// read through the hub, the first two linked by the first input pair, and
// the unit's three.
TEST_F(FilterOnHub, theSampleDescriptorsReadThroughTheHub)
{
    // Reads the editor folder's sample descriptors instead of the fixture's temporary ones, but
    // through the same hub.
    uiDescContainer sample(QStringLiteral(QAD_EDITOR_DIR));
    recallFilter sampleFilter(&sample, hub.get(), nullptr);
    QList<QVariantMap> list;
    ASSERT_TRUE(sampleFilter.componentsToPartial("A", "QAD2470", QStringList(12, "1"), list));
    QStringList groups;
    for (const QVariantMap &map : list)
        if (!groups.contains(map.value("groupId").toString()))
            groups << map.value("groupId").toString();
    // Twelve flags are passed, but the sample table yields ten groups.
    EXPECT_EQ(groups.join(','), "0,1,2,3,4,5,6,7,8,9");

    ASSERT_TRUE(attachUnit());
    ASSERT_TRUE(store(6));
    QVariantMap keys{{"scnNo", "6"}};
    ASSERT_TRUE(hub->setList("cmd_ScnPartial", keys, list));
    ASSERT_TRUE(setPair(true));
    read out;
    QList<QVariantMap> samplePairs;
    // Same pair as the fixture's, built again for the sample filter.
    recallFilter::expandModePairs({{{"address", pairAddress}, {"ids", "0/1"}}}, samplePairs);
    EXPECT_TRUE(sampleFilter.readSceneFilter(
        "A", "QAD2470", "6", samplePairs, out.enable, out.filters, out.modes, out.ios));
    EXPECT_EQ(out.enable, "1");
    // Ten group flags, all 1 from the twelve "1" flags, then the two empty panel texts.
    EXPECT_EQ(out.filters, "1,1,1,1,1,1,1,1,1,1,,");
    EXPECT_EQ(out.modes, "1,2,0,0,0,0,0,0,0,0" + nineModes);
    EXPECT_EQ(out.ios,
        QString(R"({"guid":"%1","filters":"0,0,0","enable":"1","modes":"0,0,0"})").arg(unitUID));
}

} // namespace
