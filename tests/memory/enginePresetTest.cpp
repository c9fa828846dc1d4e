/*
 * Tests preset data of an engine memory: taking it with get, applying it with set, and the
 * selections that limit a recall. A blob starts with an 8-byte header: the "QMPD" magic, a version
 * byte, a content byte and a big-endian component count. Each component then gives its kind,
 * ordinal and entry count, and each entry gives a 12-byte address and a value. pstPeer writes this
 * layout by hand, so the engine's reader is checked against bytes the engine did not produce.
 * Tests compare parameter values, the bytes taken back and the observer's cmd_Prm records, and
 * clear the observer before the step they measure.
 */
#include "engineFixture.h"

#include <QSet>
#include <QtEndian>

namespace {

// threshold and knee share element 0, x 2 and y 0 and differ only in prmNo, which the partial
// recall test relies on.
const QVariantMap threshold = prmAddress(qad::compressor, 0, 2, 0, 0);
const QVariantMap knee = prmAddress(qad::compressor, 0, 2, 0, 2);
const QVariantMap pairOn = prmAddress(qad::compressor, 1, 0, 0, 0);
const QVariantMap label = prmAddress(qad::settings, 0, 0, 0, 2);
const QVariantMap peqGain = prmAddress(qad::inputPeq, 0, 7, 7, 2);
const QVariantMap peqEnable = prmAddress(qad::inputPeq, 1, 7, 0, 0);
const QVariantMap spkDelay = prmAddress(qad::spk1Way, 1, 0, 0, 1);
const QVariantMap spkDelayPartner = prmAddress(qad::spk1WayPartner, 1, 0, 0, 1);

// A second, independent writer of the documented layout, for the tests only.
class pstPeer
{
public:
    // In these tests content is 1 for value presets and 2 for extension bits; the header is 4 + 1
    // + 1 + 2 = 8 bytes.
    explicit pstPeer(quint8 content, quint16 components)
    {
        bytes.append("QMPD", 4);
        u8(1);
        u8(content);
        u16(components);
    }
    // The kind is the database file and component name joined by "/", prefixed by its length in
    // one byte; the ordinal counts components of that kind, starting at 0.
    pstPeer &component(const QByteArray &kind, quint16 ordinal, quint32 entries)
    {
        u8(quint8(kind.size()));
        bytes.append(kind);
        u16(ordinal);
        u32(entries);
        return *this;
    }
    // Four u16 fields and a u32 index, 12 bytes; the value bytes are appended separately by the
    // caller.
    pstPeer &address(quint16 elm, quint16 x, quint16 y, quint16 prmNo, quint32 index)
    {
        u16(elm), u16(x), u16(y), u16(prmNo), u32(index);
        return *this;
    }
    void u8(quint8 v) { bytes.append(char(v)); }
    // Multi-byte fields are big-endian: u16(0x2000) appends 0x20 and then 0x00.
    void u16(quint16 v)
    {
        char raw[2];
        qToBigEndian(v, raw);
        bytes.append(raw, 2);
    }
    void u32(quint32 v)
    {
        char raw[4];
        qToBigEndian(v, raw);
        bytes.append(raw, 4);
    }
    QByteArray bytes;
};

} // namespace


// Restoring the taken defaults brings back all three written values with one cmd_Prm record per
// changed position and yields the same bytes. A second identical recall reports nothing because no
// value differs.
TEST_F(engineTest, presetRoundTripRestoresAndReportsEachChange)
{
    const QByteArray before = take("cmd_Preset");
    ASSERT_FALSE(before.isEmpty());
    ASSERT_TRUE(write(threshold, -40));
    ASSERT_TRUE(write(label, "Hall A"));
    ASSERT_TRUE(write(peqGain, 600));
    observer.seen.clear();

    QVariantMap set{{"PstData", before}};
    ASSERT_TRUE(memory->set("cmd_Preset", set));
    EXPECT_EQ(value(threshold).toInt(), -20);
    EXPECT_EQ(value(label).toString(), "QAD2470");
    EXPECT_EQ(value(peqGain).toInt(), 0);
    // records joins every cmd_Prm notification, so a count of 3 means one record per write,
    // whether they arrived in one notification or in several.
    const QList<QVariantMap> records = observer.records("cmd_Prm");
    ASSERT_EQ(records.size(), 3);
    QSet<quint32> cpts;
    for (const QVariantMap &record : records)
        cpts.insert(record.value("cpt").toUInt());
    EXPECT_EQ(cpts, QSet<quint32>({qad::settings, qad::compressor, qad::inputPeq}));
    EXPECT_EQ(take("cmd_Preset"), before);

    observer.seen.clear();
    ASSERT_TRUE(memory->set("cmd_Preset", set));
    EXPECT_TRUE(observer.seen.isEmpty());
}

// Texts of several bytes a character change the blob's size: what is taken
// is whole (no byte short, none over) and gives every value back.
TEST_F(engineTest, presetWithWideTextsIsTakenWholeAndRestoresEveryValue)
{
    const QString wide = QStringLiteral("B\u00fchne \u6771\u4eac \U0001F3B5");
    ASSERT_TRUE(write(label, wide));
    ASSERT_TRUE(write(threshold, -40));
    const QByteArray values = take("cmd_Preset");
    const QByteArray exbits = take("cmd_Exbit");
    // The text is held in the blob as its UTF-8 bytes.
    ASSERT_TRUE(values.contains(wide.toUtf8()));

    QVariantMap none;
    ASSERT_TRUE(memory->set("cmd_CfgDefault", none));
    // Checks that the reset really changed the label, so matching it after the restore proves the
    // blob carried it.
    ASSERT_NE(value(label).toString(), wide);
    QVariantMap setValues{{"PstData", values}};
    QVariantMap setExbits{{"PstData", exbits}};
    // Values and extension bits travel as two separate blobs, applied one after the other.
    ASSERT_TRUE(memory->set("cmd_Preset", setValues));
    ASSERT_TRUE(memory->set("cmd_Exbit", setExbits));
    EXPECT_EQ(value(label).toString(), wide);
    EXPECT_EQ(value(threshold).toInt(), -40);
    EXPECT_EQ(take("cmd_Preset"), values);
    EXPECT_EQ(take("cmd_Exbit"), exbits);
}

// The marks set below keep the input PEQ component and compressor element 0 at their written
// values during a recall that carries "safe", while compressor element 1 (pairOn) is reset. A
// recall without that key ignores the marks.
TEST_F(engineTest, recallWithSafeSparesMarkedComponentAndElement)
{
    const QByteArray defaults = take("cmd_Preset");
    ASSERT_TRUE(write(threshold, -40));
    ASSERT_TRUE(write(pairOn, 1));
    ASSERT_TRUE(write(peqGain, 600));
    ASSERT_TRUE(write(peqEnable, 1));
    // The marks are addressed with string values for mem, cpt and elm.
    QVariantMap cptSafe{{"safe", true}, {"mem", "0"}, {"cpt", QString::number(qad::inputPeq)}};
    QVariantMap elmSafe{{"safe", true}, {"mem", "0"}, {"cpt", QString::number(qad::compressor)}, {"elm", "0"}};
    ASSERT_TRUE(memory->set("cmd_CptSafe", cptSafe));
    ASSERT_TRUE(memory->set("cmd_ElmSafe", elmSafe));

    QVariantMap recall{{"PstData", defaults}, {"safe", true}, {"partial", false}};
    ASSERT_TRUE(memory->set("cmd_Preset", recall));
    EXPECT_EQ(value(threshold).toInt(), -40);
    EXPECT_EQ(value(peqGain).toInt(), 600);
    EXPECT_EQ(value(peqEnable).toInt(), 1);
    EXPECT_EQ(value(pairOn).toInt(), 0);

    // No "safe" key, so the marks no longer hold threshold and peqGain.
    QVariantMap plain{{"PstData", defaults}};
    ASSERT_TRUE(memory->set("cmd_Preset", plain));
    EXPECT_EQ(value(threshold).toInt(), -20);
    EXPECT_EQ(value(peqGain).toInt(), 0);

    // Element 2 of the compressor is refused, unlike element 0 above.
    QVariantMap badElement{{"safe", true}, {"cpt", qad::compressor}, {"elm", 2}};
    EXPECT_FALSE(memory->set("cmd_ElmSafe", badElement));
}

TEST_F(engineTest, partialRecallChangesOnlySelectedPositions)
{
    const QByteArray defaults = take("cmd_Preset");
    ASSERT_TRUE(write(threshold, -40));
    ASSERT_TRUE(write(knee, 5));
    ASSERT_TRUE(write(prmAddress(qad::compressor, 0, 3, 0, 0), -40));
    ASSERT_TRUE(write(peqGain, 600));

    QVariantMap none{{"partial", false}};
    // Clears every selection first, so only the element selected next takes part.
    ASSERT_TRUE(memory->set("cmd_CfgPartial", none));
    QVariantMap element{{"groupId", "3"}, {"mem", "0"}, {"prtlcmnd", "cmd_ElmPartial"},
                        {"cpt", QString::number(qad::compressor)}, {"elm", "0"}, {"xPos", "2"},
                        {"yPos", 65535}, {"partial", true}};
    // The set keeps the groupId given in the map.
    ASSERT_TRUE(memory->set("cmd_ElmPartial", element));
    EXPECT_EQ(element.value("groupId").toString(), "3");

    QVariantMap recall{{"PstData", defaults}, {"safe", true}, {"partial", true}};
    ASSERT_TRUE(memory->set("cmd_Preset", recall));
    // threshold and knee (x 2) return to their defaults, while x 3 and the unselected input PEQ
    // keep their written values: the selection covers x position 2 of element 0.
    EXPECT_EQ(value(threshold).toInt(), -20);
    EXPECT_EQ(value(knee).toInt(), 2);
    EXPECT_EQ(value(prmAddress(qad::compressor, 0, 3, 0, 0)).toInt(), -40);
    EXPECT_EQ(value(peqGain).toInt(), 600);

    QVariantMap askElement{{"cpt", qad::compressor}, {"elm", 0}, {"xPos", 2}, {"yPos", 0}};
    ASSERT_TRUE(memory->get("cmd_ElmPartial", askElement));
    EXPECT_TRUE(askElement.value("partial").toBool());
    // The element position asked at y 0 reports selected, but the compressor as a whole reports
    // unselected, and the groupId passed in comes back unchanged.
    QVariantMap askCpt{{"cpt", qad::compressor}, {"groupId", "1"}};
    ASSERT_TRUE(memory->get("cmd_CptPartial", askCpt));
    EXPECT_FALSE(askCpt.value("partial").toBool());
    EXPECT_EQ(askCpt.value("groupId").toString(), "1");
}

// The recall selection travels as its own blob. The input PEQ is cleared and the blob taken; then
// everything is selected, and loading the blob clears the input PEQ again. A value preset is
// refused by this command.
TEST_F(engineTest, recallFilterTravelsAsPresetData)
{
    QVariantMap spare{{"cpt", qad::inputPeq}, {"partial", false}};
    ASSERT_TRUE(memory->set("cmd_CptPartial", spare));
    const QByteArray filter = take("cmd_PartialPreset");
    QVariantMap all{{"partial", true}};
    ASSERT_TRUE(memory->set("cmd_CfgPartial", all));
    QVariantMap ask{{"cpt", qad::inputPeq}};
    ASSERT_TRUE(memory->get("cmd_CptPartial", ask));
    EXPECT_TRUE(ask.value("partial").toBool());

    QVariantMap load{{"PstData", filter}};
    ASSERT_TRUE(memory->set("cmd_PartialPreset", load));
    ASSERT_TRUE(memory->get("cmd_CptPartial", ask));
    EXPECT_FALSE(ask.value("partial").toBool());
    EXPECT_EQ(take("cmd_PartialPreset"), filter);

    QVariantMap wrongKind{{"PstData", take("cmd_Preset")}};
    EXPECT_FALSE(memory->set("cmd_PartialPreset", wrongKind));
}

// The blob taken at -30 differs from the current state at -1000, so any blob wrongly accepted
// would show in the bytes taken at the end.
TEST_F(engineTest, corruptOrTruncatedPresetDataIsRefusedWithNothingChanged)
{
    ASSERT_TRUE(write(threshold, -30));
    const QByteArray good = take("cmd_Preset");
    ASSERT_TRUE(write(threshold, -1000));
    const QByteArray current = take("cmd_Preset");
    observer.seen.clear();

    QList<QByteArray> bad;
    // Length 0 is empty, 3 stops inside the magic, 7 inside the count, 8 is the header alone, 9 is
    // one byte into the first component, and the last is one byte short of the whole blob.
    for (int length : {0, 3, 7, 8, 9, 20, int(good.size()) / 2, int(good.size()) - 1})
        bad.append(good.left(length));
    // One trailing byte past a whole blob must also be refused.
    bad.append(good + '\0');
    QByteArray wrongMagic = good;
    wrongMagic[0] = 'X';
    bad.append(wrongMagic);
    QByteArray laterVersion = good;
    // Byte 4 is the version byte, set here to 2.
    laterVersion[4] = 2;
    bad.append(laterVersion);
    QByteArray hugeCount = good;
    // Byte 6 is the high byte of the big-endian component count, so the count becomes at least
    // 0xFF00 = 65280.
    hugeCount[6] = char(0xFF);
    bad.append(hugeCount);
    // Extension-bit data is refused as a value preset.
    bad.append(take("cmd_Exbit"));
    // One entry with value type 13, and one with a NaN single.
    pstPeer badType(1, 1);
    badType.component("QAD2470/QAD2470 Compressor", 0, 1).address(0, 2, 0, 0, 0).u8(13);
    bad.append(badType.bytes);
    pstPeer nan(1, 1);
    nan.component("QAD2470/QAD2470 Input PEQ", 0, 1).address(0, 0, 0, 1, 0).u8(10);
    nan.u32(0x7FC00000u);
    bad.append(nan.bytes);

    for (const QByteArray &bytes : bad) {
        QVariantMap set{{"PstData", bytes}};
        // The message shows the first 20 bytes in hex, so a failing case can be told apart.
        EXPECT_FALSE(memory->set("cmd_Preset", set)) << bytes.toHex().left(40).toStdString();
    }
    // No refused blob may leave a partial change: the bytes and the observer are as they were
    // before the loop.
    EXPECT_EQ(take("cmd_Preset"), current);
    EXPECT_TRUE(observer.seen.isEmpty());
}

// Preset bytes depend on component kinds and values, not on component numbers or the order of
// adding and writing. Memory "512" adds the same kinds under other numbers and in another order,
// yet its blob equals this memory's.
TEST_F(engineTest, equalContentGivesEqualBytes)
{
    std::unique_ptr<QObject> otherObject = createMemory({{"mem", "512"}}, true, nullptr);
    IData *other = qobject_cast<IData *>(otherObject.get());
    // Same kinds under other numbers, added in another order.
    ASSERT_TRUE(addComponent(other, 7, "QAD2470", "QAD2470 Input PEQ"));
    ASSERT_TRUE(addComponent(other, 2, "QAD2470", "QAD2470 Compressor"));
    ASSERT_TRUE(addComponent(other, 1, "QAD2470", "QAD2470 Setting"));
    ASSERT_TRUE(addComponent(other, 3, "SpeakerProcessor", "Speaker Processor  1 Way"));
    ASSERT_TRUE(addComponent(other, 4, "SpeakerProcessor", "Speaker Processor  1 Way"));
    ASSERT_TRUE(addComponent(other, 5, "SpeakerProcessor", "Speaker Processor  2 Way"));
    // Copies of the addresses with cpt replaced by the other memory's numbers; the writes go in
    // the opposite order to the fixture's writes below.
    QVariantMap a = peqGain, b = threshold;
    a.insert("cpt", 7);
    b.insert("cpt", 2);
    a.insert("val", 300);
    b.insert("val", -100);
    ASSERT_TRUE(other->set("cmd_Prm", b));
    ASSERT_TRUE(other->set("cmd_Prm", a));
    ASSERT_TRUE(write(peqGain, 300));
    ASSERT_TRUE(write(threshold, -100));

    QVariantMap map;
    ASSERT_TRUE(other->get("cmd_Preset", map));
    EXPECT_EQ(map.value("PstData").toByteArray(), take("cmd_Preset"));
    // Two takes with no change in between give the same bytes.
    EXPECT_EQ(take("cmd_Preset"), take("cmd_Preset"));
}

TEST_F(engineTest, presetOfTheDocumentedLayoutFromAnIndependentWriter)
{
    // The second 1-way speaker processor (ordinal 1): delay time 1500 us.
    pstPeer peer(1, 1);
    // Ordinal 1 selects spk1WayPartner, so spkDelayPartner, not spkDelay, receives the value; 2
    // entries follow.
    peer.component("SpeakerProcessor/Speaker Processor  1 Way", 1, 2)
        .address(1, 0, 0, 1, 0);
    // Value type 6 is followed by four big-endian bytes here, and type 4 below by one byte.
    peer.u8(6);
    peer.u32(1500);
    peer.address(9, 0, 0, 0, 0); // an element the component lacks: passed over
    peer.u8(4);
    peer.u8(1);
    QVariantMap set{{"PstData", peer.bytes}};
    ASSERT_TRUE(memory->set("cmd_Preset", set));
    // Only the addressed entry changes. There is one cmd_Prm record, spkDelay stays 0, and the
    // passed-over entry reports nothing.
    EXPECT_EQ(value(spkDelayPartner).toUInt(), 1500u);
    EXPECT_EQ(value(spkDelay).toUInt(), 0u);
    ASSERT_EQ(observer.records("cmd_Prm").size(), 1);
}

TEST_F(engineTest, extensionBitsAreSavedAndLoaded)
{
    // Content 2 marks extension bits; each entry carries a bare u16 after the address, with no
    // type byte.
    pstPeer peer(2, 1);
    peer.component("QAD2470/QAD2470 Compressor", 0, 1).address(0, 2, 0, 0, 0);
    peer.u16(0x2000);
    QVariantMap set{{"PstData", peer.bytes}};
    ASSERT_TRUE(memory->set("cmd_Exbit", set));
    QVariantMap read = threshold;
    // With flags 272 instead of value()'s 16, the answer carries "exbit".
    read.insert("flags", 272);
    ASSERT_TRUE(memory->get("cmd_Prm", read));
    EXPECT_EQ(read.value("exbit").toInt(), 0x2000);
    const QList<QVariantMap> records = observer.records("cmd_Prm");
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].value("exbit").toInt(), 0x2000);

    const QByteArray saved = take("cmd_Exbit");
    QVariantMap none;
    ASSERT_TRUE(memory->set("cmd_CfgDefault", none));
    QVariantMap restore{{"PstData", saved}};
    ASSERT_TRUE(memory->set("cmd_Exbit", restore));
    ASSERT_TRUE(memory->get("cmd_Prm", read));
    EXPECT_EQ(read.value("exbit").toInt(), 0x2000);
}

TEST_F(engineTest, componentPresetCopiesIntoATwinOfTheSameKind)
{
    ASSERT_TRUE(write(spkDelay, 2500));
    // The set stores a name and a lock; the get below returns both, along with the component's
    // PstData that is copied later.
    QVariantMap named{{"cpt", qad::spk1Way}, {"flags", 3}, {"name", "amp"}, {"cptLock", 0x43}};
    ASSERT_TRUE(memory->set("cmd_CptPreset", named));
    QVariantMap real{{"mem", "0"}, {"cpt", QString::number(qad::spk1Way)}, {"flags", 7}};
    ASSERT_TRUE(memory->get("cmd_CptPreset", real));
    EXPECT_EQ(real.value("name").toString(), "amp");
    EXPECT_EQ(real.value("cptLock").toUInt(), 0x43u);

    recordingObserver twinObserver;
    // A memory with an empty id and not a link, holding a 1-way (number 2) and a 2-way (number 3)
    // speaker processor.
    std::unique_ptr<QObject> twinObject = createMemory({}, false, &twinObserver);
    IData *twins = qobject_cast<IData *>(twinObject.get());
    ASSERT_TRUE(addComponent(twins, 2, "SpeakerProcessor", "Speaker Processor  1 Way"));
    ASSERT_TRUE(addComponent(twins, 3, "SpeakerProcessor", "Speaker Processor  2 Way"));

    // The real address's "mem" stays in the map and is ignored; no "flags" applies the data.
    QVariantMap copy = real;
    copy.remove("flags");
    copy.insert("cpt", 2);
    // The 2500 written to spkDelay reaches component 2, and the twin's blob then equals the
    // source's, so the blob does not depend on the component number.
    ASSERT_TRUE(twins->set("cmd_CptPreset", copy));
    QVariantMap read{{"cpt", 2}, {"elm", 1}, {"xPos", 0}, {"yPos", 0}, {"prmNo", 1}, {"index", 0}, {"flags", 16}};
    ASSERT_TRUE(twins->get("cmd_Prm", read));
    EXPECT_EQ(read.value("val").toUInt(), 2500u);
    QVariantMap twinPreset{{"cpt", 2}, {"flags", 7}};
    ASSERT_TRUE(twins->get("cmd_CptPreset", twinPreset));
    EXPECT_EQ(twinPreset.value("cptLock").toUInt(), 0x43u);
    EXPECT_EQ(twinPreset.value("PstData").toByteArray(), real.value("PstData").toByteArray());

    copy.insert("cpt", 3);
    // A component of another kind refuses the blob, and a lock of 70000 is refused.
    EXPECT_FALSE(twins->set("cmd_CptPreset", copy));
    QVariantMap badLock{{"cpt", 2}, {"flags", 2}, {"cptLock", 70000}};
    EXPECT_FALSE(twins->set("cmd_CptPreset", badLock));
}
