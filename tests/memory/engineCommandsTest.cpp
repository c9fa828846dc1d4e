/*
 * Exercises the engine's IData command interface directly, below the hub: creation through
 * cmd_CreateMem, components and their element lists, parameter reads whose flags mask chooses the
 * returned keys, writes that clamp, round or refuse, display text, defaults, and the notifications
 * sent to the observer. Most tests use the engineTest fixture's memory and observer with its
 * write() and value() helpers. The free tests create memories themselves, unlinked ones among
 * them, and the last two load every shipped database and the sample descriptors to check each
 * component builds.
 */
#include "deviceDescriptor.h"
#include "descItem.h"
#include "engineFixture.h"

#include <QSet>

#include <cmath>
#include <limits>

namespace {

// As a set, so tests can compare which keys a call added regardless of order.
QSet<QString> keysOf(const QVariantMap &map)
{
    const QStringList keys = map.keys();
    return QSet<QString>(keys.begin(), keys.end());
}

// Latin-1 conversion is enough for the plain ASCII key names used here.
QSet<QString> setOf(std::initializer_list<const char *> names)
{
    QSet<QString> set;
    for (const char *name : names)
        set.insert(QString::fromLatin1(name));
    return set;
}

// prmAddress takes cpt, elm, xPos, yPos and prmNo, in the same order the notification handler
// below rebuilds an address from a record.
const QVariantMap compressorRatio = prmAddress(qad::compressor, 0, 1, 0, 1);
const QVariantMap compressorThreshold = prmAddress(qad::compressor, 0, 1, 0, 0);
const QVariantMap deviceLabel = prmAddress(qad::settings, 0, 0, 0, 2);
const QVariantMap peqFreq = prmAddress(qad::inputPeq, 0, 3, 5, 1);

} // namespace

// The plugin object is used raw, without createMemory, so every command fails until cmd_CreateMem
// succeeds; a non-numeric mem is refused, and a second creation on the same object fails.
TEST(engineCreation, commandsBeforeCreateMemAreRefused)
{
    std::unique_ptr<QObject> object(loadPluginObject(enginePluginPath(programFolder())));
    IData *data = qobject_cast<IData *>(object.get());
    ASSERT_TRUE(data);
    ASSERT_TRUE(qobject_cast<IObserverContainer *>(object.get()));
    QVariantMap map;
    EXPECT_FALSE(data->get("cmd_Preset", map));
    QList<QVariantMap> list;
    QVariantMap keys;
    EXPECT_FALSE(data->getList("cmd_Cpt", keys, list));
    QVariantMap create{{"id", QVariantMap{{"mem", "x"}}}, {"isLink", true}};
    EXPECT_FALSE(data->set("cmd_CreateMem", create));
    create["id"] = QVariantMap{{"mem", "1024"}};
    EXPECT_TRUE(data->set("cmd_CreateMem", create));
    EXPECT_FALSE(data->set("cmd_CreateMem", create));
}

TEST(engineCreation, observerMustAnswerTheObserverInterface)
{
    std::unique_ptr<QObject> object = createMemory({{"mem", "0"}}, true, nullptr);
    ASSERT_TRUE(object);
    QObject plain;
    // An object without the observer interface is refused, and so is null.
    EXPECT_FALSE(qobject_cast<IObserverContainer *>(object.get())->addObserver(&plain));
    EXPECT_FALSE(qobject_cast<IObserverContainer *>(object.get())->addObserver(nullptr));
}

TEST_F(engineTest, componentsAreAddedListedAndRemoved)
{
    // cpt is given as text here and as an integer in the re-read below; both are accepted.
    QVariantMap get{{"cpt", "40014"}};
    ASSERT_TRUE(memory->get("cmd_Cpt", get));
    EXPECT_EQ(get.value("name").toString(), "SpeakerProcessor_2Way");

    QVariantMap empty;
    QList<QVariantMap> list;
    ASSERT_TRUE(memory->getList("cmd_Cpt", empty, list));
    ASSERT_EQ(list.size(), 6);
    EXPECT_EQ(list.first().value("cpt").toUInt(), qad::settings);
    // Extra request keys such as mem and comMngSeq_Key are copied into every listed record,
    // checked here on the last one.
    QVariantMap extra{{"mem", "0"}, {"comMngSeq_Key", 7}};
    QList<QVariantMap> withExtra;
    ASSERT_TRUE(memory->getList("cmd_Cpt", extra, withExtra));
    EXPECT_EQ(withExtra.size(), 6);
    EXPECT_EQ(withExtra.last().value("comMngSeq_Key").toInt(), 7);

    // Adding the same number again replaces the component.
    EXPECT_TRUE(addComponent(memory, qad::spk2Way, "SpeakerProcessor", "Speaker Processor  1 Way"));
    get = {{"cpt", 40014}};
    ASSERT_TRUE(memory->get("cmd_Cpt", get));
    EXPECT_EQ(get.value("name").toString(), "SpeakerProcessor_1Way");

    QVariantMap remove{{"mem", "0"}, {"cpt", "40014"}};
    EXPECT_TRUE(memory->remove("cmd_Cpt", remove));
    // A second remove of the same number finds nothing and fails.
    EXPECT_FALSE(memory->remove("cmd_Cpt", remove));
    get = {{"cpt", "40014"}};
    EXPECT_FALSE(memory->get("cmd_Cpt", get));
}

TEST_F(engineTest, componentNumbersAbove16BitsAreRefused)
{
    QVariantMap map;
    ASSERT_TRUE(findDatabaseComponent(programFolder(), "QAD2470", "QAD2470 Gate", map));
    // 65536 is one past the 16-bit range; the same database record is accepted once cpt is the
    // text "20014".
    map.insert("cpt", 65536);
    EXPECT_FALSE(memory->add("cmd_Cpt", map));
    map.insert("cpt", "20014");
    EXPECT_TRUE(memory->add("cmd_Cpt", map));
}

TEST_F(engineTest, elementListGivesEachElementWithItsCounts)
{
    QVariantMap keys{{"mem", "0"}, {"cpt", qad::spk2Way}};
    QList<QVariantMap> list;
    ASSERT_TRUE(memory->getList("cmd_Elm", keys, list));
    ASSERT_EQ(list.size(), 7);
    const QStringList names = {"Input", "Delay", "Band", "Limiter", "PEQ", "AllPass", "Way"};
    for (int e = 0; e < list.size(); ++e) {
        EXPECT_EQ(list[e].value("elm").toInt(), e);
        EXPECT_EQ(list[e].value("name").toString(), names[e]);
    }
    // xPos and yPos are counts: Band has two x positions and PEQ eight y positions;
    // parameterListGivesEveryParameterOfOnePosition relies on the Band count.
    EXPECT_EQ(list[2].value("xPos").toInt(), 2);
    EXPECT_EQ(list[4].value("yPos").toInt(), 8);

    QVariantMap absent{{"cpt", 40001}};
    QList<QVariantMap> none;
    // An absent component is not an error: the call succeeds and the list stays empty.
    EXPECT_TRUE(memory->getList("cmd_Elm", absent, none));
    EXPECT_TRUE(none.isEmpty());
}

// One mask value and the keys a read with it must add to the request.
struct maskCase
{
    quint32 flags;
    std::initializer_list<const char *> keys;
};

TEST_F(engineTest, eachMaskFillsExactlyItsKeys)
{
    // The keys are not a plain union of bits: 16 alone adds val and type and 2 alone adds val, yet
    // 19 adds val, max and min without type; a high bit beside 16 still yields only val and type.
    const maskCase cases[] = {
        {511, {"val", "str", "unit", "type", "min", "max", "flags", "exbit"}},
        {3, {"max", "min", "flags"}},
        {4, {"def"}},
        {8, {"step"}},
        {16, {"val", "type"}},
        {19, {"val", "max", "min"}},
        {24, {"val", "step"}},
        {272, {"val", "exbit"}},
        {275, {"val", "exbit", "min", "max"}},
        {2, {"val"}},
        {0x80000010u, {"val", "type"}},
    };
    for (const maskCase &c : cases) {
        QVariantMap request = compressorThreshold;
        request.insert("no", 3);
        request.insert("comMngSeq_Key", "k");
        request.insert("flags", c.flags);
        const QSet<QString> before = keysOf(request);
        ASSERT_TRUE(memory->get("cmd_Prm", request)) << c.flags;
        // Only new keys are compared, and the request's own keys are taken out of the expectation
        // too, because flags is already present before every read.
        EXPECT_EQ(keysOf(request) - before, setOf(c.keys) - before) << c.flags;
        EXPECT_EQ(request.value("no").toInt(), 3);
        EXPECT_EQ(request.value("comMngSeq_Key").toString(), "k");
        // Masks 511 and 3 list flags among their keys and overwrite it with the flag word; every
        // other mask must leave the request's flags untouched.
        const bool flagsFilled = c.flags == 511 || c.flags == 3;
        if (!flagsFilled) {
            EXPECT_EQ(request.value("flags").toUInt(), c.flags) << c.flags;
        }
    }
}

// For a text parameter mask 2 adds maxLength, 32 here, and ignores the type 5 sent; mask 511 then
// reports the parameter's own type 11 and no maxLength.
TEST_F(engineTest, textReadWithMask2GivesMaxLengthAndTheTypeSentIsIgnored)
{
    QVariantMap request = deviceLabel;
    request.insert("type", 5);
    request.insert("flags", 2);
    ASSERT_TRUE(memory->get("cmd_Prm", request));
    EXPECT_EQ(request.value("val").toString(), "QAD2470");
    EXPECT_EQ(request.value("maxLength").toUInt(), 32u);

    request = deviceLabel;
    request.insert("type", 5);
    request.insert("flags", 511);
    ASSERT_TRUE(memory->get("cmd_Prm", request));
    EXPECT_EQ(request.value("type").toUInt(), 11u);
    EXPECT_FALSE(request.contains("maxLength"));
}

TEST_F(engineTest, unknownMaskAndUnknownAddressAreRefused)
{
    QVariantMap request = compressorThreshold;
    // Mask 5 is not in the table, so the read fails without adding val.
    request.insert("flags", 5);
    EXPECT_FALSE(memory->get("cmd_Prm", request));
    EXPECT_FALSE(request.contains("val"));
    // Each address key in turn is set out of range (cpt 9999, the rest 99) and then to non-numeric
    // text; either way the read fails.
    for (const char *key : {"cpt", "elm", "xPos", "yPos", "prmNo", "index"}) {
        QVariantMap bad = compressorThreshold;
        bad.insert(key, key == QLatin1String("cpt") ? 9999 : 99);
        bad.insert("flags", 16);
        EXPECT_FALSE(memory->get("cmd_Prm", bad)) << key;
        bad.insert(key, "abc");
        EXPECT_FALSE(memory->get("cmd_Prm", bad)) << key;
    }
}

TEST_F(engineTest, addressKeysArriveAsTextOrIntegers)
{
    // Every key, val included, arrives as text; the value then reads back as the integer -12.
    QVariantMap asText{{"mem", "0"}, {"cpt", "20013"}, {"elm", "0"}, {"xPos", "1"}, {"yPos", "0"},
                       {"prmNo", "0"}, {"index", "0"}, {"val", "-12"}};
    ASSERT_TRUE(memory->set("cmd_Prm", asText));
    EXPECT_EQ(value(compressorThreshold).toInt(), -12);
}

struct writeCase
{
    QVariant val;
    int expected;
};

TEST_F(engineTest, numbersAreClampedIntoTheParameterRange)
{
    // Threshold: -54 .. 0 in whole dB.
    const writeCase cases[] = {
        {-100000, -54}, {500, 0}, {"-25", -25}, {-12.6, -13},
        {std::numeric_limits<double>::infinity(), 0}, {true, 0},
    };
    for (const writeCase &c : cases) {
        ASSERT_TRUE(write(compressorThreshold, c.val)) << c.val.toString().toStdString();
        EXPECT_EQ(value(compressorThreshold).toInt(), c.expected) << c.val.toString().toStdString();
    }
}

// The units the graphs read: crossover types 0 .. 19 and signed shapes
// -6 .. +6, compressor ratios in tenths up to 200 (infinite), thresholds in
// whole dB.
TEST_F(engineTest, graphParametersTakeTheirWholeRange)
{
    // Values outside the range clamp to its edge: shape -7 gives -6, type 20 gives 19, and a ratio
    // of 5 tenths comes back as 10, the lowest ratio accepted.
    const struct
    {
        const char *name;
        QVariantMap address;
        QVariant val;
        int expected;
    } cases[] = {
        {"shape -6", prmAddress(qad::spk2Way, 2, 1, 0, 7), -6, -6},
        {"shape +6", prmAddress(qad::spk2Way, 2, 0, 0, 6), 6, 6},
        {"shape below", prmAddress(qad::spk2Way, 2, 1, 0, 7), -7, -6},
        {"type 19", prmAddress(qad::spk2Way, 2, 1, 0, 5), 19, 19},
        {"type above", prmAddress(qad::spk2Way, 2, 0, 0, 4), 20, 19},
        {"ratio 200", compressorRatio, 200, 200},
        {"ratio below", compressorRatio, 5, 10},
        {"threshold -54", compressorThreshold, -54, -54},
        {"threshold as text", compressorThreshold, "-27", -27},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(write(c.address, c.val));
        EXPECT_EQ(value(c.address).toInt(), c.expected);
    }
}

TEST_F(engineTest, nonNumbersNanAndBadTextAreRefusedWithoutChange)
{
    ASSERT_TRUE(write(compressorThreshold, -30));
    // Cleared after a valid write, so the final check shows that no refused write reported
    // anything.
    observer.seen.clear();
    // A non-numeric string, NaN, a list, an invalid variant and a map all fail for a numeric
    // parameter, and the threshold keeps -30.
    const QVariant bad[] = {QVariant("abc"), QVariant(std::nan("")), QVariant(QVariantList{1}),
                            QVariant(), QVariant(QVariantMap{{"a", 1}})};
    for (const QVariant &val : bad)
        EXPECT_FALSE(write(compressorThreshold, val));
    EXPECT_EQ(value(compressorThreshold).toInt(), -30);

    EXPECT_FALSE(write(deviceLabel, QVariant(QVariantList{"x"})));
    // Text with an embedded NUL, or bytes that are not UTF-8, is refused, and the label stays
    // "QAD2470".
    EXPECT_FALSE(write(deviceLabel, QString("a") + QChar(0) + "b"));
    EXPECT_FALSE(write(deviceLabel, QByteArray("\xff\xfe")));
    EXPECT_EQ(value(deviceLabel).toString(), "QAD2470");
    EXPECT_TRUE(observer.seen.isEmpty());
}

TEST_F(engineTest, longTextIsCutToItsMaxLength)
{
    // 40 such characters come back as 15, 30 bytes, within the maxLength of 32 that mask 2 reports
    // for this label.
    ASSERT_TRUE(write(deviceLabel, QString(40, QChar(0xe9)))); // two bytes each
    EXPECT_EQ(value(deviceLabel).toString(), QString(15, QChar(0xe9)));
}

TEST_F(engineTest, displayTextFollowsTheValue)
{
    // The ratio is held in tenths: 200 shows as "INFINITY" and 25 as "2.5".
    QVariantMap request = compressorRatio;
    request.insert("flags", 511);
    ASSERT_TRUE(write(compressorRatio, 200));
    ASSERT_TRUE(memory->get("cmd_Prm", request));
    EXPECT_EQ(request.value("str").toString(), "INFINITY");
    ASSERT_TRUE(write(compressorRatio, 25));
    request.insert("flags", 511); // the read above replaced it with the flag word
    ASSERT_TRUE(memory->get("cmd_Prm", request));
    EXPECT_EQ(request.value("str").toString(), "2.5");

    QVariantMap wayGain = prmAddress(qad::spk2Way, 6, 1, 0, 0);
    // Written far below the minimum of -13801 that the read reports; the text for the resulting
    // value is "-INFINITY".
    ASSERT_TRUE(write(wayGain, -20000));
    wayGain.insert("flags", 511);
    ASSERT_TRUE(memory->get("cmd_Prm", wayGain));
    EXPECT_EQ(wayGain.value("str").toString(), "-INFINITY");
    EXPECT_EQ(wayGain.value("min").toInt(), -13801);
    EXPECT_EQ(wayGain.value("max").toInt(), 0);

    QVariantMap freq = peqFreq;
    ASSERT_TRUE(write(freq, 1500));
    freq.insert("flags", 511);
    ASSERT_TRUE(memory->get("cmd_Prm", freq));
    // 1500 Hz is shown with the k prefix and two decimals, with the unit kept apart.
    EXPECT_EQ(freq.value("str").toString(), "1.50k");
    EXPECT_EQ(freq.value("unit").toString(), "Hz");
    EXPECT_TRUE(freq.value("flags").toUInt() & 0x200000u);
}

TEST_F(engineTest, changeIsReportedWithTheWholeRecordOnceConsistent)
{
    QVariant readBack;
    // Reading the value back from inside the notification proves the model already holds the new
    // value when observers are told of it.
    observer.onNotify = [&](const QString &name, const QList<QVariantMap> &list) {
        if (name == "cmd_Prm")
            readBack = value(prmAddress(list[0].value("cpt").toUInt(), list[0].value("elm").toInt(),
                                        list[0].value("xPos").toInt(), list[0].value("yPos").toInt(),
                                        list[0].value("prmNo").toInt()));
    };
    ASSERT_TRUE(write(peqFreq, 440));
    ASSERT_EQ(observer.seen.size(), 1);
    ASSERT_EQ(observer.seen[0].name, "cmd_Prm");
    ASSERT_EQ(observer.seen[0].list.size(), 1);
    const QVariantMap record = observer.seen[0].list[0];
    EXPECT_EQ(keysOf(record), setOf({"mem", "cpt", "elm", "xPos", "yPos", "prmNo", "index", "type",
                                     "val", "str", "unit", "min", "max", "flags", "exbit"}));
    EXPECT_EQ(record.value("mem").toUInt(), 0u);
    EXPECT_EQ(record.value("cpt").toUInt(), qad::inputPeq);
    EXPECT_EQ(record.value("xPos").toInt(), 3);
    EXPECT_EQ(record.value("yPos").toInt(), 5);
    EXPECT_EQ(record.value("type").toUInt(), 10u);
    EXPECT_FLOAT_EQ(record.value("val").toFloat(), 440.0f);
    EXPECT_FLOAT_EQ(readBack.toFloat(), 440.0f);

    observer.seen.clear();
    // Writing the same value again, here as text, changes nothing and sends no notification.
    ASSERT_TRUE(write(peqFreq, "440"));
    EXPECT_TRUE(observer.seen.isEmpty());
}

TEST_F(engineTest, editMarkFollowsChangesOnlyWhenAsked)
{
    ASSERT_TRUE(write(compressorThreshold, -1));
    // Without cmd_EditPrms having been set to modify, no ntf_EditPrms is sent.
    EXPECT_TRUE(observer.records("ntf_EditPrms").isEmpty());
    QVariantMap modify{{"modify", true}};
    ASSERT_TRUE(memory->set("cmd_EditPrms", modify));
    ASSERT_TRUE(write(compressorThreshold, -2));
    // seen was not cleared, so the three records include the first write's report; the edit mark
    // comes last and names memory 0.
    ASSERT_EQ(observer.seen.size(), 3);
    EXPECT_EQ(observer.seen.last().name, "ntf_EditPrms");
    EXPECT_EQ(observer.seen.last().list.value(0).value("mem").toString(), "0");
}

TEST(engineVirtualMemory, unlinkedMemoryReportsNothing)
{
    recordingObserver observer;
    // isLink is false: even with an observer attached, a write to this memory notifies nothing.
    std::unique_ptr<QObject> object = createMemory({}, false, &observer);
    ASSERT_TRUE(object);
    IData *memory = qobject_cast<IData *>(object.get());
    ASSERT_TRUE(addComponent(memory, 1, "AudioPlayerIF", "SD Player IF"));
    QVariantMap map{{"cpt", 1}, {"elm", 0}, {"xPos", 0}, {"yPos", 0}, {"prmNo", 1},
                    {"index", 0}, {"type", 11}, {"flags", 16}, {"val", "song.mp3"}};
    ASSERT_TRUE(memory->set("cmd_Prm", map));
    EXPECT_TRUE(observer.seen.isEmpty());
}

TEST_F(engineTest, parameterListGivesEveryParameterOfOnePosition)
{
    QVariantMap keys{{"cpt", qad::spk2Way}, {"elm", 2}, {"xPos", 1}, {"yPos", 0}};
    QList<QVariantMap> list;
    ASSERT_TRUE(memory->getList("cmd_Prm", keys, list));
    // Band at xPos 1 has nine parameters, prmNo 0 to 8; the list carries type and val but no
    // display text.
    ASSERT_EQ(list.size(), 9);
    for (int i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].value("prmNo").toInt(), i);
        EXPECT_EQ(list[i].value("xPos").toInt(), 1);
        EXPECT_TRUE(list[i].contains("type"));
        EXPECT_TRUE(list[i].contains("val"));
        EXPECT_FALSE(list[i].contains("str"));
    }
    // Band has two x positions, 0 and 1, so xPos 2 makes the list call fail.
    keys.insert("xPos", 2);
    EXPECT_FALSE(memory->getList("cmd_Prm", keys, list));
}

TEST_F(engineTest, defaultsAreLoadedAndReported)
{
    ASSERT_TRUE(write(compressorThreshold, -1));
    ASSERT_TRUE(write(peqFreq, 100));
    observer.seen.clear();
    QVariantMap elmDefault{{"mem", "0"}, {"cpt", QString::number(qad::inputPeq)}, {"elm", "0"}};
    // Resets only element 0 of inputPeq, bringing the PEQ frequency back to 1000 in a single
    // cmd_Prm notification, while the compressor's threshold keeps -1.
    ASSERT_TRUE(memory->set("cmd_ElmDefault", elmDefault));
    ASSERT_EQ(observer.records("cmd_Prm").size(), 1);
    EXPECT_FLOAT_EQ(value(peqFreq).toFloat(), 1000.0f);
    EXPECT_EQ(value(compressorThreshold).toInt(), -1);

    QVariantMap none;
    // cmd_CfgDefault resets the whole configuration, the threshold to -20, with one more cmd_Prm
    // notification.
    ASSERT_TRUE(memory->set("cmd_CfgDefault", none));
    EXPECT_EQ(value(compressorThreshold).toInt(), -20);
    EXPECT_EQ(observer.records("cmd_Prm").size(), 2);

    QVariantMap badElement{{"cpt", qad::inputPeq}, {"elm", 9}};
    // An element number of 9 is refused for inputPeq.
    EXPECT_FALSE(memory->set("cmd_ElmDefault", badElement));
}

TEST_F(engineTest, commandsWithoutMeaningAreRefused)
{
    // Each name is refused by all six verbs, whether the engine has no use for it or does not know
    // it at all.
    for (const char *cmd : {"cmd_CfgLinkPreset", "cmd_LinkPreset", "cmd_SafePreset", "cmd_ElmPreset",
                            "cmd_Link", "cmd_LinkItem", "cmd_CptLink", "cmd_LinkMinMax",
                            "cmd_CnvPrmNameToNo", "cmd_PrmStatus", "cmd_Whatever"}) {
        QVariantMap map{{"cpt", 1}};
        QList<QVariantMap> list;
        EXPECT_FALSE(memory->set(cmd, map)) << cmd;
        EXPECT_FALSE(memory->get(cmd, map)) << cmd;
        EXPECT_FALSE(memory->add(cmd, map)) << cmd;
        EXPECT_FALSE(memory->remove(cmd, map)) << cmd;
        EXPECT_FALSE(memory->getList(cmd, map, list)) << cmd;
        EXPECT_FALSE(memory->setList(cmd, map, list)) << cmd;
    }
}

TEST(engineDatabases, everyShippedComponentBuildsInTheEngine)
{
    std::unique_ptr<QObject> object = createMemory({}, false, nullptr);
    ASSERT_TRUE(object);
    IData *memory = qobject_cast<IData *>(object.get());
    // Numbers start at 1 and rise across all databases, so no component added here replaces an
    // earlier one.
    quint32 cpt = 1;
    for (const QString &file : shippedDatabases()) {
        QString path;
        ASSERT_TRUE(databasePluginPath(programFolder(), file, path));
        std::unique_ptr<QObject> database(loadPluginObject(path));
        QList<QVariantMap> components;
        ASSERT_TRUE(qobject_cast<IComponent *>(database.get())->getComponents(components)) << file.toStdString();
        ASSERT_FALSE(components.isEmpty());
        for (QVariantMap component : components) {
            // Each record names the database file it came from and a non-empty firmName before it
            // is added.
            EXPECT_EQ(component.value("dbName").toString(), file);
            EXPECT_FALSE(component.value("firmName").toString().isEmpty());
            component.insert("cpt", cpt++);
            EXPECT_TRUE(memory->add("cmd_Cpt", component)) << component.value("cptName").toString().toStdString();
        }
    }
}

// The sample descriptors name only shipped databases and kinds the engine builds.
TEST(engineDatabases, editorDescriptorsBuildInTheEngine)
{
    for (const char *file : {"QAD2470.dev", "RV3P.dev"}) {
        deviceDescriptor descriptor;
        // QAD_EDITOR_DIR must be a string literal, since it is joined with "/" at compile time
        // before the file name is added at run time.
        ASSERT_TRUE(descriptor.load(QStringLiteral(QAD_EDITOR_DIR "/") + file)) << file;
        descItem mems;
        ASSERT_TRUE(descriptor.getMems(mems));
        int built = 0;
        for (const QString &id : mems.childNames()) {
            // One unlinked memory per mem id; every component uid becomes its cpt number and must
            // be built from the file and cpt the descriptor gives.
            std::unique_ptr<QObject> object = createMemory({{"mem", id}}, false, nullptr);
            IData *memory = qobject_cast<IData *>(object.get());
            const descItem *mem = mems.child(id);
            for (const QString &uid : mem->childNames()) {
                const descItem *cpt = mem->child(uid);
                EXPECT_TRUE(addComponent(memory, uid.toUInt(), cpt->value("file"), cpt->value("cpt")))
                    << file << " " << id.toStdString() << "/" << uid.toStdString();
                ++built;
            }
        }
        // Keeps a descriptor with no components from passing without building anything.
        EXPECT_GT(built, 0) << file;
    }
}
