/*
 * Checks how sceneTableManager turns the scenes a hub reports into a binary scene table, and how
 * readSceneItem turns one record back into a scene map. A sceneHub fakes the project model: it
 * answers the descriptor, scene list, preset-name, preset-data, per-scene field and library
 * commands from maps the tests fill in. The SceneTable fixture builds a fresh hub and comManager
 * for each case and adds scenes that have internal presets. It then runs setup, buildTable and
 * tableData in that order and reads records back at header + number × recordSize. The read-back
 * tests skip the hub and pass hand-built records straight to readSceneItem.
 */
#include "comManager.h"
#include "descContainer.h"
#include "files/sceneTableManager.h"
#include "md5.h"
#include "testHub.h"

#include <gtest/gtest.h>

#include <QtEndian>

#include <memory>

namespace {

// The table header and the item header take 80 bytes together, with the table tag at 0 and the
// item tag at 40, so record n starts at 80 + n × recordSize.
constexpr int header = 80;
constexpr int recordSize = sceneTableManager::recordSize;

// Internal memory "1" and external memories "512" and "513", with no folders. External slot k of a
// record belongs to the k-th external memory, so "513" fills slot 1 even when "512" has no preset.
const sceneMemories testMemories{
    QStringLiteral("1"), {QStringLiteral("512"), QStringLiteral("513")}, {}};

// The project model behind the hub: scenes with every key the scene list gives,
// the preset names per memory and scene, preset and library data.
class sceneHub : public testHub
{
public:
    // Its Scns num attribute is the declared scene count, which sets how many records the table
    // holds.
    deviceDescriptor descriptor;
    QList<QVariantMap> scenes;
    QMap<QString, QString> presetNames; // "mem/scnNo" -> name
    // Preset bytes by preset name; their MD5 is written beside the name in the record.
    QMap<QString, QByteArray> presetData;
    // Library bytes by libID; an id missing from its map makes the library command fail.
    QMap<QString, QByteArray> pnlData;
    QMap<QString, QByteArray> scpData;

    explicit sceneHub(const QString &sceneCount)
    {
        descriptor.setContent(QStringLiteral("<Dev><Scns num=\"%1\"/></Dev>").arg(sceneCount));
    }

    // Finds the scene whose scnNo equals the request's, compared as QVariants. An unknown number
    // gives an empty map, so the per-scene commands then add no keys.
    QVariantMap sceneOf(const QVariantMap &map) const
    {
        for (const QVariantMap &scene : scenes) {
            if (scene.value("scnNo") == map.value("scnNo"))
                return scene;
        }
        return {};
    }

    // Answers each command from the maps above and returns false for any other command.
    bool get(const QString &cmd, QVariantMap &map) override
    {
        if (cmd == QLatin1String("cmd_UuidDesc")) {
            map.insert("descItem", descriptorToVariant(&descriptor));
            return true;
        }
        // A memory with no entry answers an empty name with true, which leaves that memory's slot
        // in the record zero.
        if (cmd == QLatin1String("cmd_ScnPstName")) {
            map.insert("name", presetNames.value(
                map.value("mem").toString() + "/" + map.value("scnNo").toString()));
            return true;
        }
        if (cmd == QLatin1String("cmd_ScnPreset")) {
            map.insert("PstData", presetData.value(map.value("name").toString()));
            return true;
        }
        // The three per-scene commands share one answer: every listed key the scene has is copied
        // into the request, whichever command was asked.
        if (cmd == QLatin1String("cmd_ScnWave") || cmd == QLatin1String("cmd_ScnGpiOut")
            || cmd == QLatin1String("cmd_ScnPanelPartial")) {
            const QVariantMap scene = sceneOf(map);
            for (const char *key : {"scnMP3", "scnGPI", "scnPNLPartial", "scnSCPPartial",
                     "scnMP3Partial"}) {
                if (scene.contains(key))
                    map.insert(key, scene.value(key));
            }
            return true;
        }
        // Picks the library map by command; any other command falls through to false.
        const QMap<QString, QByteArray> *libraries = cmd == QLatin1String("cmd_PnlData") ? &pnlData
            : cmd == QLatin1String("cmd_ScpData")                                          ? &scpData
                                                                                           : nullptr;
        if (libraries) {
            const QString id = map.value("libID").toString();
            if (!libraries->contains(id))
                return false;
            map.insert("data", libraries->value(id));
            return true;
        }
        return false;
    }
    // cmd_Mem lists only "1" and "512", yet a preset under "513" still fills slot 1 in
    // sceneFieldsLandInTheirRecord.
    bool getList(const QString &cmd, QVariantMap &, QList<QVariantMap> &list) override
    {
        if (cmd == QLatin1String("cmd_ScnInfo"))
            list = scenes;
        else if (cmd == QLatin1String("cmd_Mem"))
            list = {{{"mem", "1"}}, {{"mem", "512"}}};
        else
            return false;
        return true;
    }
};

// Every key the scene list carries, empty except number and label. buildFailures shows that
// dropping scnGPI, scnSCP or scnMP3Partial fails the build.
QVariantMap sceneMap(int number, const QString &label = QStringLiteral("Scene"))
{
    return {{"scnNo", number}, {"scnLabel", label}, {"scnGPI", ""}, {"scnPNL", ""}, {"scnSCP", ""},
        {"scnPNLPartial", ""}, {"scnSCPPartial", ""}, {"scnMP3Partial", ""}};
}

struct SceneTable : ::testing::Test
{
    std::unique_ptr<sceneHub> hub;
    std::unique_ptr<comManager> manager;

    void makeHub(int sceneCount) { makeHub(QString::number(sceneCount)); }
    void makeHub(const QString &sceneCount)
    {
        // The manager holds the old hub, so it is dropped before the hub is replaced, and a new
        // one is made on the new hub.
        manager.reset();
        hub = std::make_unique<sceneHub>(sceneCount);
        manager = std::make_unique<comManager>(hub.get());
    }
    // Five declared scenes by default, so valid scene numbers are 0 to 4.
    void SetUp() override { makeHub(5); }
    void TearDown() override { manager.reset(); }

    // A scene with a preset in the internal memory, so that its panel, mask,
    // GPI and player fields are filled.
    QVariantMap &addScene(int number, const QString &label = QStringLiteral("Scene"))
    {
        hub->scenes.append(sceneMap(number, label));
        // Preset name P<number> under internal memory "1"; it lands in the record as, for example,
        // "P3.PST".
        const QString name = QStringLiteral("P%1").arg(number);
        hub->presetNames.insert("1/" + QString::number(number), name);
        hub->presetData.insert(name, "preset " + name.toUtf8());
        // The reference points into hub->scenes and stays usable only until scenes is next
        // appended to or the hub is replaced.
        return hub->scenes.last();
    }

    // Runs setup, buildTable and tableData in order and returns false at the first that fails; the
    // table manager lives only for this call.
    bool build(QByteArray &table, const sceneMemories &memories = testMemories)
    {
        sceneTableManager tables(manager.get(), memories);
        if (!tables.setup({{"devUID", "{dev}"}, {"data", QByteArray("venue")}})
            || !tables.buildTable())
            return false;
        return tables.tableData(table);
    }

    static QByteArray record(const QByteArray &table, int number)
    {
        return table.mid(header + number * recordSize, recordSize);
    }
};

// With a declared count of zero, buildTable reports success but tableData gives nothing.
TEST_F(SceneTable, sceneCountZeroBuildsNoTable)
{
    makeHub(0);
    sceneTableManager tables(manager.get(), testMemories);
    ASSERT_TRUE(tables.setup({{"devUID", "{dev}"}, {"data", QByteArray()}}));
    EXPECT_TRUE(tables.buildTable());
    QByteArray out;
    EXPECT_FALSE(tables.tableData(out));
}

TEST_F(SceneTable, setupNeedsDeviceIdAndVenueData)
{
    sceneTableManager tables(manager.get(), testMemories);
    EXPECT_FALSE(tables.setup({{"devUID", "{dev}"}}));
    EXPECT_FALSE(tables.setup({{"data", QByteArray()}}));
    // A null communication manager fails setup even with both keys present.
    sceneTableManager alone(nullptr, testMemories);
    EXPECT_FALSE(alone.setup({{"devUID", "{dev}"}, {"data", QByteArray()}}));
}

TEST_F(SceneTable, withoutScenesTheRecordsAreZeroBehindBothHeaders)
{
    QByteArray table;
    ASSERT_TRUE(build(table));
    // Five declared scenes give five all-zero records behind the 80-byte header.
    ASSERT_EQ(table.size(), header + 5 * recordSize);
    EXPECT_TRUE(table.startsWith("_SCN_TBL_"));
    EXPECT_EQ(table.mid(24, 16), QByteArray::fromHex("01000000640000000100000000000000"));
    EXPECT_TRUE(table.mid(40).startsWith("_SCN_ITEM_"));
    EXPECT_EQ(table.mid(64, 16), QByteArray::fromHex("01000000640000003200000068050000"));
    EXPECT_EQ(table.mid(header), QByteArray(5 * recordSize, '\0'));
}

TEST_F(SceneTable, itemBlockSaysFiftyWhateverTheCount)
{
    makeHub(32);
    QByteArray table;
    ASSERT_TRUE(build(table));
    // The int32 at 72 reads 50 for a count of 32, just as for 5.
    EXPECT_EQ(qFromLittleEndian<qint32>(table.constData() + 72), 50);
}

TEST_F(SceneTable, aDeclaredCountPastTheLastSceneNumberBuildsTheLargestTable)
{
    // Both 256 and a count beyond 32 bits clamp the table to 255 records, numbered 0 to 254, so
    // 254 is the last scene that can be stored.
    for (const char *declared : {"256", "4000000000"}) {
        SCOPED_TRACE(declared);
        makeHub(QString::fromLatin1(declared));
        addScene(254, QStringLiteral("Last"));
        QByteArray table;
        ASSERT_TRUE(build(table));
        EXPECT_EQ(table.size(), header + 255 * recordSize);
        EXPECT_EQ(qFromLittleEndian<quint16>(record(table, 254).constData()), 254);
    }
}

TEST_F(SceneTable, sceneFieldsLandInTheirRecord)
{
    QVariantMap &scene = addScene(3, QStringLiteral("Hello"));
    scene.insert("scnOption", 7);
    scene.insert("scnMP3", "12");
    hub->presetNames.insert("513/3", "EXT");
    hub->presetData.insert("EXT", "ext data");
    QByteArray table;
    ASSERT_TRUE(build(table));
    const QByteArray r = record(table, 3);
    // Number 3 and option 7, each as a little-endian 16-bit value.
    EXPECT_EQ(r.mid(0, 4), QByteArray::fromHex("03000700"));
    EXPECT_EQ(r.mid(4, 40), QByteArray("Hello") + QByteArray(35, '\0'));
    // Preset names get ".PST" and fill a 44-byte field, followed at 88 by the MD5 of the preset
    // data.
    EXPECT_EQ(r.mid(44, 44), QByteArray("P3.PST") + QByteArray(38, '\0'));
    EXPECT_EQ(r.mid(88, 16), md5Buffer("preset P3", 9));
    // Memory 512 holds no preset: slot 0 stays zero, 513 takes slot 1.
    EXPECT_EQ(r.mid(104, 60), QByteArray(60, '\0'));
    EXPECT_EQ(r.mid(164, 44), QByteArray("EXT.PST") + QByteArray(37, '\0'));
    EXPECT_EQ(r.mid(208, 16), md5Buffer("ext data", 8));
    // scnMP3 "12" gives 0x0c at 1376; with no scnEnableScd, the scheduler byte at 1378 is 1.
    EXPECT_EQ(r.mid(1376, 4), QByteArray::fromHex("0c000100"));
    // A scene number with no scene leaves its record all zero.
    EXPECT_EQ(record(table, 2), QByteArray(recordSize, '\0'));
}

TEST_F(SceneTable, schedulerFlagFollowsScnEnableScd)
{
    const struct
    {
        QVariant value;
        char expected;
    } rows[] = {{QVariant(), 1}, {true, 1}, {false, 0}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.value.toString().toStdString());
        makeHub(5);
        QVariantMap &scene = addScene(1);
        if (row.value.isValid())
            scene.insert("scnEnableScd", row.value);
        QByteArray table;
        ASSERT_TRUE(build(table));
        EXPECT_EQ(record(table, 1).mid(1378, 2), QByteArray(1, row.expected) + '\0');
    }
}

TEST_F(SceneTable, labelsAreCutShortOfFortyBytes)
{
    // U+3042 takes three bytes in UTF-8, so 13 characters make 39 bytes and a fourteenth would
    // reach 42.
    const QString threeByte(20, QChar(0x3042));
    const struct
    {
        QString label;
        QByteArray stored;
    } rows[] = {{QString(45, 'a'), QByteArray(39, 'a')},
        {threeByte, threeByte.left(13).toUtf8()}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.label.toStdString());
        makeHub(5);
        addScene(0, row.label);
        QByteArray table;
        ASSERT_TRUE(build(table));
        EXPECT_EQ(record(table, 0).mid(4, 40), row.stored + QByteArray(40 - row.stored.size(), '\0'));
    }
}

// Partial texts for one scene and the 32-bit mask they give at 1364.
struct MaskRow
{
    const char *pnl;
    const char *scp;
    const char *mp3;
    quint32 mask;
};

TEST_F(SceneTable, partialTextsClearTheirMaskBits)
{
    // By these rows, bit 0 is the player, bits 8 to 15 are the eight smartphone panels and bits 16
    // to 31 the sixteen panels. Only a part equal to "0" clears its bit, and bits 1 to 7 stay set.
    // For example, "1//x/0" has "0" only at part 3, which clears bit 19 and gives 0xFFF7FFFF.
    const MaskRow rows[] = {
        {"1/0/1/1", "0", "1", 0xFFFDFEFFu},
        {"", "", "0", 0xFFFFFFFEu},
        {"1//x/0", "1", "", 0xFFF7FFFFu},
        // Parts beyond 16 panels or 8 smartphone panels stand for nothing.
        {"1/1/1/1/1/1/1/1/1/1/1/1/1/1/1/1/0", "1/1/1/1/1/1/1/1/0", "1", 0xFFFFFFFFu},
        {"0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0", "0/0/0/0/0/0/0/0/0/0", "0", 0x000000FEu},
    };
    for (const MaskRow &row : rows) {
        SCOPED_TRACE(std::string(row.pnl) + " " + row.scp + " " + row.mp3);
        makeHub(5);
        QVariantMap &scene = addScene(2);
        scene.insert("scnPNLPartial", row.pnl);
        scene.insert("scnSCPPartial", row.scp);
        scene.insert("scnMP3Partial", row.mp3);
        QByteArray table;
        ASSERT_TRUE(build(table));
        EXPECT_EQ(qFromLittleEndian<quint32>(record(table, 2).constData() + 1364), row.mask);
    }
}

TEST_F(SceneTable, gpiOutputsUpToEight)
{
    const struct
    {
        const char *gpi;
        bool built;
        QByteArray bytes;
    } rows[] = {{"2/1/0", true, QByteArray::fromHex("0201000000000000")},
        {"", true, QByteArray(8, '\0')}, {"1/2/3/4/5/6/7/258", true, QByteArray::fromHex("0102030405060702")},
        {"1/2/3/4/5/6/7/8/9", false, {}}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.gpi);
        makeHub(5);
        addScene(1).insert("scnGPI", row.gpi);
        QByteArray table;
        ASSERT_EQ(build(table), row.built);
        if (row.built) {
            EXPECT_EQ(record(table, 1).mid(1368, 8), row.bytes);
        }
    }
}

TEST_F(SceneTable, libraryNamesAndDigests)
{
    const struct
    {
        QString pnl;
        bool hasData;
        bool built;
        QByteArray name;
    } rows[] = {{QString(39, 'p'), true, true, QByteArray(39, 'p') + ".DAT" + QByteArray(1, '\0')},
        {QString(40, 'p'), true, false, {}}, {"LIB", false, true, QByteArray(44, '\0')},
        {"EMPTY", true, true, QByteArray(44, '\0')}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.pnl.toStdString());
        makeHub(5);
        addScene(1).insert("scnPNL", row.pnl);
        // Only the EMPTY row gets empty library bytes.
        const QByteArray data = row.pnl == QLatin1String("EMPTY") ? QByteArray() : QByteArray("pnl");
        if (row.hasData)
            hub->pnlData.insert(row.pnl, data);
        QByteArray table;
        ASSERT_EQ(build(table), row.built);
        if (!row.built)
            continue;
        const QByteArray r = record(table, 1);
        EXPECT_EQ(r.mid(1244, 44), row.name);
        // The digest is the MD5 of the library bytes and is written only when the name is.
        EXPECT_EQ(r.mid(1288, 16), row.name.startsWith('p') ? md5Buffer("pnl", 3) : QByteArray(16, '\0'));
    }
}

TEST_F(SceneTable, smartphoneLibraryDigest)
{
    addScene(1).insert("scnSCP", "S1");
    hub->scpData.insert("S1", "scp bytes");
    QByteArray table;
    ASSERT_TRUE(build(table));
    const QByteArray r = record(table, 1);
    // The smartphone library uses the same name-and-digest layout at 1304 and 1348.
    EXPECT_EQ(r.mid(1304, 44), QByteArray("S1.DAT") + QByteArray(38, '\0'));
    EXPECT_EQ(r.mid(1348, 16), md5Buffer("scp bytes", 9));
}

TEST_F(SceneTable, sceneWithoutInternalPresetFillsOnlyExternalSlots)
{
    // Added by hand, so scene 4 has no preset under internal memory "1".
    hub->scenes.append(sceneMap(4));
    hub->scenes.last().insert("scnGPI", "5");
    hub->presetNames.insert("512/4", "X");
    hub->presetData.insert("X", "x");
    QByteArray table;
    ASSERT_TRUE(build(table));
    const QByteArray r = record(table, 4);
    EXPECT_EQ(r.mid(44, 60), QByteArray(60, '\0'));
    EXPECT_EQ(r.mid(104, 8), QByteArray("X.PST") + QByteArray(3, '\0'));
    // Without an internal preset, the library, mask, GPI and player fields from 1244 up to 1378
    // stay zero, even though scnGPI is "5".
    EXPECT_EQ(r.mid(1244, 134), QByteArray(134, '\0'));
}

TEST_F(SceneTable, buildFailures)
{
    const struct
    {
        const char *name;
        std::function<void(sceneHub &)> change;
    } rows[] = {
        // 65539 would be record 3 once cut to 16 bits.
        {"scene number beyond the count", [](sceneHub &h) { h.scenes.last()["scnNo"] = 65539; }},
        {"scene number equal to the count", [](sceneHub &h) { h.scenes.last()["scnNo"] = 5; }},
        {"no scnNo", [](sceneHub &h) { h.scenes.last().remove("scnNo"); }},
        {"no label", [](sceneHub &h) { h.scenes.last().remove("scnLabel"); }},
        {"empty preset data", [](sceneHub &h) { h.presetData["P3"].clear(); }},
        {"preset name too long", [](sceneHub &h) { h.presetNames["1/3"] = QString(40, 'n'); }},
        {"no scnGPI", [](sceneHub &h) { h.scenes.last().remove("scnGPI"); }},
        {"no scnSCP", [](sceneHub &h) { h.scenes.last().remove("scnSCP"); }},
        {"no scnMP3Partial", [](sceneHub &h) { h.scenes.last().remove("scnMP3Partial"); }},
    };
    // Each row breaks one thing in an otherwise valid scene 3. Scene numbers must stay below the
    // declared count, preset data must not be empty, and a 40-character preset name leaves no room
    // for ".PST" and a NUL in 44 bytes.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        makeHub(5);
        addScene(3);
        row.change(*hub);
        sceneTableManager tables(manager.get(), testMemories);
        ASSERT_TRUE(tables.setup({{"devUID", "{dev}"}, {"data", QByteArray()}}));
        EXPECT_FALSE(tables.buildTable());
        QByteArray out;
        EXPECT_FALSE(tables.tableData(out));
    }
}

TEST_F(SceneTable, tooManyExternalMemoriesFail)
{
    addScene(1);
    sceneMemories memories{"1", {}, {}};
    // Twenty 60-byte slots from offset 104 would run to 1304, past 1244 where the panel library
    // name starts; 19 slots fit exactly.
    for (int i = 0; i < 20; ++i)
        memories.external.append(QString::number(600 + i));
    QByteArray table;
    EXPECT_FALSE(build(table, memories));
}

TEST_F(SceneTable, productTableFailsAnyBuildWithAScene)
{
    QByteArray table;
    // The product memories have no internal memory: an empty table builds, but any table with a
    // scene fails.
    EXPECT_TRUE(build(table, sceneMemories::product()));
    addScene(1);
    EXPECT_FALSE(build(table, sceneMemories::product()));
}

// A record for scene 7 with label "Lbl", internal name "{id}.PST", panel library "PN.DAT", the
// given mask, GPI bytes 2 and 200, player 9 and a zero scheduler byte.
QByteArray recordWith(quint32 mask)
{
    QByteArray r(recordSize, '\0');
    qToLittleEndian<quint16>(7, r.data());
    std::memcpy(r.data() + 4, "Lbl", 3);
    std::memcpy(r.data() + 44, "{id}.PST", 8);
    std::memcpy(r.data() + 1244, "PN.DAT", 6);
    qToLittleEndian<quint32>(mask, r.data() + 1364);
    r[1368] = 2;
    r[1369] = char(200);
    qToLittleEndian<quint16>(9, r.data() + 1376);
    return r;
}

TEST(SceneItemReadBack, maskGpiAndNames)
{
    QVariantMap scene;
    // With these arguments, the panel part reads back with two entries and the smartphone part
    // with one. With the last argument 2 the GPI bytes come back as "2/200"; with 0 they come back
    // empty.
    ASSERT_TRUE(readSceneItem(recordWith(0xFFFFFFFEu), testMemories, 2, 1, 2, scene));
    EXPECT_EQ(scene.value("scnNo").toUInt(), 7u);
    EXPECT_EQ(scene.value("scnLabel"), "Lbl");
    // The scene id is the internal preset name without ".PST", and the panel name is read without
    // ".DAT".
    EXPECT_EQ(scene.value("scnID"), "{id}");
    EXPECT_EQ(scene.value("scnPNL"), "PN");
    EXPECT_EQ(scene.value("scnSCP"), "");
    // Mask 0xFFFFFFFE clears only bit 0, so the player part is "0" and partial is set.
    EXPECT_EQ(scene.value("scnPNLPartial"), "1/1");
    EXPECT_EQ(scene.value("scnSCPPartial"), "1");
    EXPECT_EQ(scene.value("scnMP3Partial"), "0");
    EXPECT_TRUE(scene.value("partial").toBool());
    EXPECT_EQ(scene.value("scnGPI"), "2/200");
    // A zero scheduler byte reads back as false.
    EXPECT_EQ(scene.value("scnEnableScd").toBool(), false);
    EXPECT_EQ(scene.value("mem"), "1");
    EXPECT_EQ(scene.value("cpt").toInt(), 50003);
    EXPECT_EQ(scene.value("scnMP3"), "9");

    ASSERT_TRUE(readSceneItem(recordWith(0xFFFFFFFFu), testMemories, 2, 1, 0, scene));
    // An all-ones mask adds no partial key.
    EXPECT_FALSE(scene.contains("partial"));
    EXPECT_EQ(scene.value("scnGPI"), "");
}

TEST(SceneItemReadBack, refusedRecords)
{
    QByteArray unsafe = recordWith(0);
    // A '/' in the smartphone library name makes the record refused.
    std::memcpy(unsafe.data() + 1304, "a/b.DAT", 7);
    QByteArray fullWidthDots = recordWith(0);
    std::memset(fullWidthDots.data() + 44, '.', 3);
    const struct
    {
        const char *name;
        QByteArray record;
        sceneMemories memories;
    } rows[] = {{"1383 bytes", recordWith(0).left(recordSize - 1), testMemories},
        {"1385 bytes", recordWith(0) + '\0', testMemories},
        {"unsafe scnSCP", unsafe, testMemories},
        {"no internal memory", recordWith(0), sceneMemories::product()}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        QVariantMap scene{{"kept", 1}};
        // A wrong record size, a '/' in a library name, or memories without an internal one make
        // readSceneItem fail and leave the map as it was.
        EXPECT_FALSE(readSceneItem(row.record, row.memories, 2, 1, 2, scene));
        EXPECT_EQ(scene, (QVariantMap{{"kept", 1}}));
    }
}

} // namespace
