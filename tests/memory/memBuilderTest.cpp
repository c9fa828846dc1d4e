/*
 * Tests buildMemories, which turns a descriptor's "Mem" entries into memories of a testCollection.
 * It adds their components, loads initial presets from the editor folder and applies "GlobalSafes"
 * marks. The file also covers the helpers safeMarkCommand, createEngineMemory and bindUnitMemory.
 * The memBuilderTest fixture writes a descriptor to a temporary "T.dev", loads it and builds into
 * its collection with a recordingObserver; writeInitialPreset makes preset files from a scratch
 * engine memory. messageCapture installs a Qt message handler that collects output into a
 * file-wide list, which each new capture clears, so tests can count the elapsed-time lines a build
 * prints.
 */
#include "memBuilder.h"
#include "deviceDescriptor.h"
#include "fileHelpers.h"
#include "memFiles.h"
#include "memSupport.h"

#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// Filled by keepMessage while a messageCapture is installed.
QStringList messages;

// Message type and context are ignored; only the text is kept.
void keepMessage(QtMsgType, const QMessageLogContext &, const QString &text)
{
    messages.append(text);
}

// Captures the debug output while it lives.
struct messageCapture
{
    messageCapture()
    {
        messages.clear();
        // The handler in place before is saved so the destructor can restore it when the capture
        // goes out of scope.
        previous = qInstallMessageHandler(keepMessage);
    }
    ~messageCapture() { qInstallMessageHandler(previous); }
    int elapsedLines() const
    {
        // Matches a message that is only a decimal number with six fractional digits and a
        // newline, such as "0.012345\n"; each build in these tests must print exactly one.
        static const QRegularExpression line(QStringLiteral("^\\d+\\.\\d{6}\\n$"));
        int count = 0;
        for (const QString &text : messages)
            count += line.match(text).hasMatch() ? 1 : 0;
        return count;
    }
    QtMessageHandler previous;
};

// The setting component has uid 1 and the compressor uid 20013; the safe addresses below use these
// uids.
const char *const setting = R"(<Cpt file="QAD2470" uid="1" cpt="QAD2470 Setting" name="Device"/>)";
const char *const compressor
    = R"(<Cpt file="QAD2470" uid="20013" cpt="QAD2470 Compressor" name="Comp"/>)";

// Memories 1, 2 and 10 (built in the order 1, 10, 2) and the external 512.
QString fixtureMems(const QString &two = QStringLiteral("<Cpt file=\"QAD2470\" uid=\"1\" "
                                                        "cpt=\"QAD2470 Setting\" name=\"D\"/>"))
{
    // %1 is the setting, %2 the compressor, %3 the argument two. Memory 1 has both components and
    // the preset "init", memory 2 only two and no preset, and memory 10 only the compressor and a
    // name outside the folder. Memory 512 is external and empty.
    return QStringLiteral(R"(<Mem id="1" storage="scn" type="internal" initialize="init">%1%2</Mem>
        <Mem id="2" storage="setting" type="internal" initialize="">%3</Mem>
        <Mem id="10" storage="scn" type="internal" initialize="../outside">%2</Mem>
        <Mem id="512" storage="scn" type="external" initialize="init"/>)")
        .arg(QLatin1String(setting), QLatin1String(compressor), two);
}

// A "cpt" mark has the address memory/component, an "elm" mark memory/component/element. The build
// test expects only the first two marks to produce commands.
const char *const fixtureSafes = R"(<GlobalSafes>
    <Safe address="1/1" type="cpt"/>
    <Safe address="10/20013/0" type="elm"/>
    <Safe address="512/1" type="cpt"/>
    <Safe address="3/1" type="cpt"/>
   </GlobalSafes>)";

class memBuilderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The editor folder lies inside the temporary directory, so "../outside" from it reaches
        // dir.path(), where the test puts "outside.pst".
        extFolder = dir.filePath("editor");
        ASSERT_TRUE(createFolderPath(extFolder));
    }

    // By default the fixture's safes and three scenes are used; passing empty strings leaves those
    // parts out of the descriptor.
    bool load(const QString &mems, const QString &rest = QLatin1String(fixtureSafes),
        const QString &scns = QStringLiteral("<Scns num=\"3\"/>"))
    {
        const QString xml = QStringLiteral("<DeviceDescriptor><Dev _model=\"T\"><Mems>%1</Mems>%2%3"
                                           "</Dev></DeviceDescriptor>")
                                .arg(mems, rest, scns);
        const QString path = dir.filePath("T.dev");
        // False if either the write or the descriptor load fails.
        return writeFile(path, xml.toUtf8()) && descriptor.load(path);
    }

    bool build() { return buildMemories(descriptor, collection, extFolder, &observer); }

    // An initial preset: the setting and compressor components with ratio 0 at `value`.
    void writeInitialPreset(const QString &folder, const QString &name, int value)
    {
        // A scratch memory numbered "9" holds the components; only its preset bytes are kept.
        std::unique_ptr<QObject> object = createMemory({{"mem", "9"}}, false, nullptr);
        IData *engine = qobject_cast<IData *>(object.get());
        ASSERT_TRUE(engine);
        ASSERT_TRUE(addComponent(engine, qad::settings, "QAD2470", "QAD2470 Setting"));
        ASSERT_TRUE(addComponent(engine, qad::compressor, "QAD2470", "QAD2470 Compressor"));
        // Ratio 0 is set to value so a loaded preset can be told apart from the default of 40.
        ASSERT_TRUE(writeValue(engine, ratio(0), value));
        QVariantMap preset;
        ASSERT_TRUE(engine->get("cmd_Preset", preset));
        ASSERT_TRUE(memFiles(folder).writePreset(preset.value("PstData").toByteArray(), name));
    }

    // Number of components in the collection's memory, or -1 when the key is missing or the list
    // fails, so a missing memory is not mistaken for an empty one.
    int componentCount(const QString &key)
    {
        QVariantMap keys;
        QList<QVariantMap> list;
        mem *memory = collection.memories.value(key);
        return memory && memory->getList("cmd_Cpt", keys, list) ? int(list.size()) : -1;
    }

    // Declared first so the temporary path exists when SetUp makes the editor folder.
    QTemporaryDir dir;
    QString extFolder;
    deviceDescriptor descriptor;
    recordingObserver observer;
    testCollection collection;
};

} // namespace

TEST_F(memBuilderTest, buildsOneMemoryPerMemInKeyOrder)
{
    // 90 goes into the editor folder as "init"; 150 goes one level up as "outside", which memory
    // 10's name would reach if it were accepted.
    writeInitialPreset(extFolder, "init", 90);
    writeInitialPreset(dir.path(), "outside", 150);
    ASSERT_TRUE(load(fixtureMems()));
    messageCapture capture;
    ASSERT_TRUE(build());
    // One elapsed-time line for the whole build.
    EXPECT_EQ(capture.elapsedLines(), 1);
    EXPECT_EQ(collection.memories.keys(), QStringList({"1", "10", "2", "512"}));

    QVariantMap attributes{{"mem", "1"}};
    ASSERT_TRUE(collection.memories["1"]->get("cmd_Mem", attributes));
    EXPECT_EQ(attributes,
        QVariantMap({{"mem", "1"}, {"storage", "scn"}, {"type", "internal"}, {"sceneNum", "3"}}));
    EXPECT_EQ(componentCount("1"), 2);
    EXPECT_EQ(componentCount("10"), 1);
    EXPECT_EQ(componentCount("2"), 1);
    // The external memory waits for an I/O unit: no component, no initial preset.
    EXPECT_EQ(componentCount("512"), 0);

    // The initial preset reached memory 1; one outside the editor folder was not read.
    EXPECT_EQ(readValue(collection.memories["1"]->engine(), ratio(0)), 90);
    // Still the default 40, so the preset outside the editor folder was not loaded.
    EXPECT_EQ(readValue(collection.memories["10"]->engine(), ratio(0)), 40);

    // Safe marks of built memories only, in address order.
    ASSERT_EQ(collection.sets.size(), 2);
    // Marks are applied in address order: "1/1" before "10/20013/0".
    EXPECT_EQ(collection.sets[0].first, "cmd_CptSafe");
    EXPECT_EQ(collection.sets[0].second, QVariantMap({{"safe", true}, {"mem", "1"}, {"cpt", "1"}}));
    EXPECT_EQ(collection.sets[1].first, "cmd_ElmSafe");
    EXPECT_EQ(collection.sets[1].second,
        QVariantMap({{"safe", true}, {"mem", "10"}, {"cpt", "20013"}, {"elm", "0"}}));

    // Every engine memory is linked and reports to the observer.
    ASSERT_TRUE(writeValue(collection.memories["10"]->engine(), ratio(1), 50));
    // The observer got the change, tagged with memory 10.
    const QList<QVariantMap> changed = observer.records("cmd_Prm");
    ASSERT_FALSE(changed.isEmpty());
    EXPECT_EQ(changed.last().value("mem").toString(), "10");
}

TEST_F(memBuilderTest, aMissingComponentFailsItsMemoryAndTheBuild)
{
    // Memory 2 gets a second component of an unknown kind.
    ASSERT_TRUE(load(fixtureMems(R"(<Cpt file="QAD2470" uid="1" cpt="QAD2470 Setting" name="D"/>
        <Cpt file="QAD2470" uid="2" cpt="No Such Kind" name="X"/>)")));
    messageCapture capture;
    EXPECT_FALSE(build());
    EXPECT_EQ(capture.elapsedLines(), 1);
    // Memories are built in the order 1, 10, 2, so the failure at 2 leaves 1 and 10, stops before
    // 512, and no safe mark is applied.
    EXPECT_EQ(collection.memories.keys(), QStringList({"1", "10"}));
    EXPECT_TRUE(collection.sets.isEmpty());
}

TEST_F(memBuilderTest, refusedDescriptorsBuildNothing)
{
    const QString one = QStringLiteral("<Mem id=\"%1\" storage=\"scn\" type=\"internal\">%2</Mem>");
    // Each row is one descriptor the build refuses; "1" and "01" clash, so ids are compared as
    // numbers.
    const struct
    {
        const char *why;
        QString mems;
        QString scns;
    } rows[] = {
        {"no Scns", one.arg("1", setting), ""},
        {"no Mem", "", "<Scns num=\"3\"/>"},
        {"id not a number", one.arg("x", setting), "<Scns num=\"3\"/>"},
        {"empty id", one.arg("", setting), "<Scns num=\"3\"/>"},
        {"two Mem with one id", one.arg("1", setting) + one.arg("1", setting), "<Scns num=\"3\"/>"},
        {"one number twice", one.arg("1", setting) + one.arg("01", setting), "<Scns num=\"3\"/>"},
        {"component uid not a number",
            one.arg("1", R"(<Cpt file="QAD2470" uid="a" cpt="QAD2470 Setting"/>)"),
            "<Scns num=\"3\"/>"},
        {"database that is not shipped",
            one.arg("1", R"(<Cpt file="../QAD2470" uid="1" cpt="QAD2470 Setting"/>)"),
            "<Scns num=\"3\"/>"},
    };
    // Each row builds into its own empty collection: a refused descriptor builds no memory but
    // still prints its elapsed line.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.why);
        testCollection empty;
        ASSERT_TRUE(load(row.mems, QString(), row.scns));
        messageCapture capture;
        EXPECT_FALSE(buildMemories(descriptor, empty, extFolder, &observer));
        EXPECT_EQ(capture.elapsedLines(), 1);
        EXPECT_TRUE(empty.memories.isEmpty());
    }
}

TEST_F(memBuilderTest, aSceneCountPastTheLastSceneNumberBuildsTablesOfTheLargestCount)
{
    const struct
    {
        const char *num;
        const char *sceneNum;
    } rows[] = {{"255", "255"}, {"256", "255"}, {"4000000000", "255"}, {"x", "0"}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.num);
        testCollection built;
        ASSERT_TRUE(load(QStringLiteral("<Mem id=\"1\" storage=\"scn\" type=\"internal\">%1</Mem>")
                             .arg(QLatin1String(setting)),
            QString(), QStringLiteral("<Scns num=\"%1\"/>").arg(QLatin1String(row.num))));
        ASSERT_TRUE(buildMemories(descriptor, built, extFolder, &observer));
        QVariantMap attributes{{"mem", "1"}};
        ASSERT_TRUE(built.memories.value("1"));
        ASSERT_TRUE(built.memories["1"]->get("cmd_Mem", attributes));
        EXPECT_EQ(attributes.value("sceneNum").toString(), row.sceneNum);
    }
}

TEST_F(memBuilderTest, safeMarksFailOrPassTheBuild)
{
    // Memory 0 holds both the setting and compressor components.
    const QString mem = QStringLiteral("<Mem id=\"0\" storage=\"scn\" type=\"internal\">%1%2</Mem>")
                            .arg(QLatin1String(setting), QLatin1String(compressor));
    // Marks on an existing element or component pass. A missing element, an element address
    // without the element part, a missing component and an unknown type each fail the build, yet
    // memory 0 is still built.
    const struct
    {
        QString safes;
        bool result;
    } rows[] = {
        {"", true},
        {R"(<GlobalSafes><Safe address="0/20013/5" type="elm"/></GlobalSafes>)", false},
        {R"(<GlobalSafes><Safe address="0/20013/0" type="elm"/></GlobalSafes>)", true},
        {R"(<GlobalSafes><Safe address="0/20013" type="elm"/></GlobalSafes>)", false},
        {R"(<GlobalSafes><Safe address="0/9" type="cpt"/></GlobalSafes>)", false},
        {R"(<GlobalSafes><Safe address="0/1" type="other"/></GlobalSafes>)", false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.safes.toStdString());
        testCollection built;
        ASSERT_TRUE(load(mem, row.safes));
        EXPECT_EQ(buildMemories(descriptor, built, extFolder, &observer), row.result);
        EXPECT_EQ(built.memories.keys(), QStringList({"0"}));
    }
}

// An element address with type "cpt" gives a component mark and drops the element. An address
// without a component fails. Type "other" returns true with an empty command but a filled map; cmd
// starts as "old" to show it is overwritten.
TEST(memBuilder, safeMarkCommands)
{
    const struct
    {
        QString address;
        QString type;
        bool result;
        QString cmd;
        QVariantMap map;
    } rows[] = {
        {"0/3", "cpt", true, "cmd_CptSafe", {{"safe", true}, {"mem", "0"}, {"cpt", "3"}}},
        {"0/3/5", "elm", true, "cmd_ElmSafe",
            {{"safe", true}, {"mem", "0"}, {"cpt", "3"}, {"elm", "5"}}},
        {"0/3/5", "cpt", true, "cmd_CptSafe", {{"safe", true}, {"mem", "0"}, {"cpt", "3"}}},
        {"0/3", "elm", false, "", {}},
        {"0", "cpt", false, "", {}},
        {"0/3", "other", true, "", {{"safe", true}, {"mem", "0"}, {"cpt", "3"}}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE((row.address + " " + row.type).toStdString());
        QString cmd = "old";
        QVariantMap map;
        ASSERT_EQ(safeMarkCommand(cmd, map, row.address, row.type), row.result);
        if (row.result) {
            EXPECT_EQ(cmd, row.cmd);
            EXPECT_EQ(map, row.map);
        }
    }
}

TEST(memBuilder, engineMemoryNeedsAnObserverAndANumberTheEngineTakes)
{
    recordingObserver observer;
    // Numbers 7 and 512 are accepted, but 70000 is not, and a null observer is refused.
    std::unique_ptr<QObject> memory(createEngineMemory(&observer, 7));
    EXPECT_TRUE(memory);
    EXPECT_FALSE(std::unique_ptr<QObject>(createEngineMemory(nullptr, 7)));
    EXPECT_FALSE(std::unique_ptr<QObject>(createEngineMemory(&observer, 70000)));
}

TEST(memBuilder, sampleDeviceBuildsItsMemories)
{
    deviceDescriptor descriptor;
    ASSERT_TRUE(descriptor.load(QStringLiteral(QAD_EDITOR_DIR "/QAD2470.dev")));
    recordingObserver observer;
    testCollection collection;
    ASSERT_TRUE(buildMemories(descriptor, collection, QStringLiteral(QAD_EDITOR_DIR), &observer));
    // Only memory 0 of the sample device keeps scene presets.
    EXPECT_EQ(collection.memories.keys(), QStringList({"0", "1024", "512"}));
    QVariantMap keys;
    QList<QVariantMap> list;
    ASSERT_TRUE(collection.memories["0"]->getList("cmd_Cpt", keys, list));
    EXPECT_GT(list.size(), 20);
    EXPECT_TRUE(collection.memories["0"]->keepsScenePresets());
    EXPECT_FALSE(collection.memories["1024"]->keepsScenePresets());
    EXPECT_FALSE(collection.memories["512"]->keepsScenePresets());
}

TEST(memBuilder, unitComponentsBindToAnExternalMemory)
{
    deviceDescriptor unit;
    ASSERT_TRUE(unit.load(QStringLiteral(QAD_EDITOR_DIR "/RV3P.dev")));
    recordingObserver observer;
    // recordingEngine wraps an engine memory numbered 512 and records the calls made to it.
    auto *engine
        = new recordingEngine(std::unique_ptr<QObject>(createEngineMemory(&observer, 512)));
    mem memory(engine,
        {{"mem", "512"}, {"storage", "scn"}, {"type", "external"}, {"sceneNum", "3"}}, nullptr);
    QList<QVariantMap> channels;
    QString unitMemId;
    // The RV3P unit binds to external memory 512 and lists its two channels by component, name and
    // channel number; its safe mark falls on component 2.
    ASSERT_TRUE(bindUnitMemory(channels, unitMemId, &memory, unit, QStringLiteral(QAD_EDITOR_DIR)));
    EXPECT_EQ(unitMemId, "512");
    EXPECT_EQ(channels,
        QList<QVariantMap>({{{"cpt", "1"}, {"name", "In 1-3"}, {"chNo", 0}},
            {{"cpt", "2"}, {"name", "Panel"}, {"chNo", 0}}}));
    EXPECT_TRUE(memory.keepsScenePresets());
    const QStringList commands = engine->commands();
    ASSERT_TRUE(commands.contains("set cmd_CptSafe"));
    EXPECT_EQ(engine->calls.at(commands.indexOf("set cmd_CptSafe")).map.value("cpt"), "2");

    // A null memory makes the bind fail.
    EXPECT_FALSE(bindUnitMemory(channels, unitMemId, nullptr, unit, QString()));
}

TEST(memBuilder, unitWithoutExternalComponentsBindsNothing)
{
    deviceDescriptor unit;
    ASSERT_TRUE(unit.load(QStringLiteral(QAD_EDITOR_DIR "/QAD2470.dev")));
    recordingObserver observer;
    auto *engine
        = new recordingEngine(std::unique_ptr<QObject>(createEngineMemory(&observer, 512)));
    mem memory(engine,
        {{"mem", "512"}, {"storage", "scn"}, {"type", "external"}, {"sceneNum", "3"}}, nullptr);
    // Calls made while the memory was set up are cleared, so only the bind's calls would be
    // counted.
    engine->calls.clear();
    QList<QVariantMap> channels;
    QString unitMemId;
    // The QAD2470 descriptor has nothing to bind here: the bind succeeds but fills no channel or
    // memory id and makes no engine call.
    ASSERT_TRUE(bindUnitMemory(channels, unitMemId, &memory, unit, QString()));
    EXPECT_TRUE(channels.isEmpty());
    EXPECT_TRUE(unitMemId.isEmpty());
    EXPECT_TRUE(engine->calls.isEmpty());
}
