/*
 * Tests how scene requests and scene notifications travel between the worker and a simulated
 * device, checking the blocks sent, the reports produced and the records the device keeps.
 * SceneExchangeTest connects a worker to the simulator for each test and installs a translator
 * that marks every message, so a report's message can be checked as translated. Amplifier scenes
 * go over message (0, 6) and matrix scenes over (0, 10); each case counts its sends, so
 * waitReceived always waits for one more message than before. CraftedSceneReplyTest drives the
 * amplifier and matrix exchanges by hand, with replies the simulator never produces.
 */
#include "device/notifications.h"
#include "exchanges/sceneExchanges.h"
#include "session/tcpClient.h"
#include "simulatorTestSupport.h"

#include <QCoreApplication>
#include <QtEndian>
#include <QTranslator>

#include <functional>

namespace {

// Device error code that the simulator returns when the scene asked for holds nothing; failed
// reports are expected to carry it as devErrCode.
constexpr quint32 kNoSuchScene = 0x80000301;
const QByteArray kHash = QByteArray::fromHex("00112233445566778899AABBCCDDEEFF");

// Every key's translation is recognisable, so a report shows that its
// message was translated when it was made.
class MarkingTranslator : public QTranslator
{
public:
    // Only the "QObject" context is marked; returning an empty string for any other context leaves
    // those lookups untranslated.
    QString translate(const char *context, const char *source, const char *, int) const override
    {
        if (QLatin1String(context) != QLatin1String("QObject"))
            return QString();
        return QStringLiteral("<%1>").arg(QLatin1String(source));
    }
    // Reports false so Qt never passes over this translator as having nothing to offer.
    bool isEmpty() const override { return false; }
};

// Builds the text MarkingTranslator gives for a key, for example "<Scene:StoreError>", so a test
// can compare it with a report's message.
QString marked(const char *key)
{
    return QStringLiteral("<%1>").arg(QLatin1String(key));
}

// Renders a byte block as the simulator lists it, for example "NAME=Hall" becomes "bytes[9]:"
// followed by its uppercase hex.
QString bytesOnWire(const QByteArray &bytes)
{
    return QStringLiteral("bytes[%1]:%2")
        .arg(bytes.size())
        .arg(QString::fromLatin1(bytes.toHex().toUpper()));
}

// Reads a little-endian field at a byte offset. Callers assert the record's size before reading
// it.
quint16 u16At(const QByteArray &record, int offset)
{
    return qFromLittleEndian<quint16>(record.constData() + offset);
}

quint32 u32At(const QByteArray &record, int offset)
{
    return qFromLittleEndian<quint32>(record.constData() + offset);
}

class SceneExchangeTest : public SimulatorTest
{
protected:
    // The translator has to be installed before a request runs, because its message is translated
    // when the report is made.
    void SetUp() override { QCoreApplication::installTranslator(&translator); }
    void TearDown() override { QCoreApplication::removeTranslator(&translator); }

    // A complete matrix scene request. Failure tests remove or overwrite single keys of it, and
    // record tests add keys to it.
    static QVariantMap scene(quint16 number)
    {
        return {{"scnNo", number}, {"scnLabel", "Main"}, {"scnOption", 0u}, {"scnEnableScd", false},
            {"comMngSeq_Key", "{scene}"}};
    }

    MarkingTranslator translator;
};

} // namespace

TEST_F(SceneExchangeTest, AmplifierScenesOnTheWireWithTheirRepliesAndEchoes)
{
    // The first four cases are accepted and each is followed by one echo notification. The last
    // case is refused, and no echo follows it.
    connectWorker(fastTiming(5000));
    struct Case
    {
        const char *what;
        const char *name;
        requestType type;
        QVariantMap map;
        QStringList block;
        // Name of the notification expected after the reply.
        const char *echo; // null: the device refuses, nothing follows
        // The report keeps the request's keys. These entries override or add to them.
        QVariantMap reported; // keys of the report besides the request's
    };
    const Case cases[] = {
        {"store, protected", "cmd_AmpScnStore", requestType::ampSceneStore,
            {{"scnNo", 5}, {"scnLabel", "Hall"}, {"scnOption", 1}},
            {"u16:1", "u8:0", "u16:5", bytesOnWire("NAME=Hall"), bytesOnWire("PROTECT=ON")},
            "ntf_ScnStore",
            {{"scnMode", quint16(1)}, {"ampExecNo", 0u}, {"scnNo", quint16(5)},
                {"scnLabel", "Hall"}, {"scnOption", "ON"}}},
        {"store, option 2, no label", "cmd_AmpScnStore", requestType::ampSceneStore,
            {{"scnNo", 5}, {"ampExecNo", 1}, {"scnOption", 2}},
            {"u16:1", "u8:1", "u16:5", bytesOnWire("PROTECT=OFF")}, "ntf_ScnStore",
            {{"ampExecNo", 1u}, {"scnOption", "OFF"}}},
        {"recall", "cmd_AmpScnRecall", requestType::ampSceneRecall, {{"scnNo", 5}},
            {"u16:0", "u8:0", "u16:5"}, "ntf_ScnRecall", {{"scnMode", quint16(0)}}},
        {"copy", "cmd_AmpScnCopy", requestType::ampSceneCopy, {{"scnNo", 6}, {"scnLabel", "a=b"}},
            {"u16:3", "u8:0", "u16:6", bytesOnWire("NAME=a=b")}, "ntf_ScnEdit",
            {{"scnLabel", "a=b"}}},
        {"clear of a free scene", "cmd_AmpScnClear", requestType::ampSceneClear, {{"scnNo", 9}},
            {"u16:2", "u8:0", "u16:9"}, nullptr, {}},
    };
    // Counts the messages sent so far on (0, 6). Each case adds one, and waitReceived waits for
    // that total.
    int sent = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QVariantMap report = run(c.name, c.type, c.map);
        ASSERT_TRUE(waitReceived(0, 6, ++sent));
        // The first u16 gives the mode: 1 for store, 0 for recall, 2 for clear and 3 for copy. It
        // is followed by the u8 ampExecNo (0 when absent) and the scene number. scnOption 1 is
        // sent as PROTECT=ON and 2 as PROTECT=OFF. With no label, no NAME text is sent.
        EXPECT_EQ(received(0, 6).last().blocks, QList<QStringList>{c.block});
        if (!c.echo) {
            // A refusal keeps the request's keys and adds no mode.
            expectFailure(report, kNoSuchScene);
            EXPECT_FALSE(report.contains("scnMode"));
            continue;
        }
        expectSuccess(report);
        for (auto it = c.reported.begin(); it != c.reported.end(); ++it)
            EXPECT_EQ(report.value(it.key()), it.value()) << it.key().toStdString();
        // The echo repeats the request's scene number with state 0.
        const QVariantMap echo = nextReport(c.echo);
        EXPECT_EQ(echo.value("scnNo").toUInt(), c.map.value("scnNo").toUInt());
        EXPECT_EQ(echo.value("scnState").toInt(), 0);
    }
}

TEST_F(SceneExchangeTest, AnAmplifierStoreEchoCarriesTheSceneItem)
{
    connectWorker(fastTiming(5000));
    // This copy is never read by the rest of the test.
    QByteArray hash = kHash;
    hash[5] = '=';
    // The simulator's item texts for amplifier 0, scene 4. The store echo fills the item's
    // file-name fields from the text after each '='.
    simulator.state().ampSceneItemTexts[{0, 4}] = QStringList{"SGPRPST=PRE1.PST", "CTRLPST=C.PST"};
    run("cmd_AmpScnStore", requestType::ampSceneStore,
        {{"scnNo", 4}, {"scnLabel", "Foyer"}, {"scnOption", 1}});
    const QByteArray item = nextReport("ntf_ScnStore").value("scnItem").toByteArray();
    // Expected layout: u16 1 at offset 2, a NUL-ended label at 4, and file names at 44 and 104.
    ASSERT_EQ(item.size(), 1384);
    EXPECT_EQ(u16At(item, 2), 1);
    EXPECT_EQ(item.mid(4, 6), QByteArray("Foyer\0", 6));
    EXPECT_EQ(item.mid(44, 9), QByteArray("PRE1.PST\0", 9));
    EXPECT_EQ(item.mid(104, 6), QByteArray("C.PST\0", 6));
}

TEST_F(SceneExchangeTest, TheSceneInformationRecordAsTheDeviceTakesIt)
{
    connectWorker(fastTiming(5000));
    // With scene echoes turned off, each case checks only the reply, the sent block and the stored
    // record.
    simulator.state().sceneEcho = false;
    struct Case
    {
        const char *what;
        QVariantMap extra;
        std::function<void(const QByteArray &)> check;
    };
    // Each é takes two bytes in UTF-8, so 20 of them exactly fill the 40-byte label field and
    // leave no room for a terminator.
    const QString accents = QString(20, QChar(0xE9)); // 40 bytes of UTF-8
    const Case cases[] = {
        {"plain", {},
            [](const QByteArray &r) {
                // The expected 152-byte record holds a u16 option at 0, a 40-byte label at 2,
                // 44-byte panel and SCP file fields at 42 and 86, a u32 mask at 132, 8 GPI bytes
                // at 136, an MP3 u16 at 144 and a scheduler u16 at 146. Everything not set is
                // zero, and the mask is all ones.
                EXPECT_EQ(u16At(r, 0), 0);
                EXPECT_EQ(r.mid(2, 40), QByteArray("Main").leftJustified(40, '\0'));
                EXPECT_EQ(r.mid(42, 88), QByteArray(88, '\0'));
                EXPECT_EQ(u32At(r, 132), 0xFFFFFFFFu);
                EXPECT_EQ(r.mid(136, 16), QByteArray(16, '\0'));
            }},
        {"panel and SCP files", {{"scnPNL", "SCN01"}, {"scnSCP", "S"}},
            [](const QByteArray &r) {
                // Each file name gets ".DAT" added and is padded with NULs to 44 bytes.
                EXPECT_EQ(r.mid(42, 44), QByteArray("SCN01.DAT").leftJustified(44, '\0'));
                EXPECT_EQ(r.mid(86, 44), QByteArray("S.DAT").leftJustified(44, '\0'));
            }},
        {"partial flags", {{"scnPNLPartial", "1/0/1/0"}, {"scnMP3Partial", "0"}},
            [](const QByteArray &r) { EXPECT_EQ(u32At(r, 132), ~((1u << 17) | (1u << 19) | 1u)); }},
        {"partial fields beyond the mask",
            {{"scnPNLPartial", QStringList(17, "0").join('/')},
                {"scnSCPPartial", QStringList(9, "0").join('/')}},
            [](const QByteArray &r) { EXPECT_EQ(u32At(r, 132), 0x000000FFu); }},
        {"GPI, option, MP3, scheduler",
            {{"scnGPI", "3/x/255/256"}, {"scnOption", 0x10002u}, {"scnMP3", "7"},
                {"scnEnableScd", true}},
            [](const QByteArray &r) {
                // "3/x/255/256" gives 3, 0, 255, 0. The text field and the out-of-range field
                // become zero, and the unused GPI bytes stay zero.
                EXPECT_EQ(r.mid(136, 8), QByteArray("\x03\x00\xFF\x00\x00\x00\x00\x00", 8));
                // scnOption 0x10002 keeps only its low 16 bits, which is 2.
                EXPECT_EQ(u16At(r, 0), 2);
                EXPECT_EQ(u16At(r, 144), 7);
                EXPECT_EQ(u16At(r, 146), 1);
            }},
        {"45-character label", {{"scnLabel", QString(45, 'a')}},
            [](const QByteArray &r) { EXPECT_EQ(r.mid(2, 40), QByteArray(39, 'a') + '\0'); }},
        {"label cut before a whole character", {{"scnLabel", accents}},
            [&](const QByteArray &r) {
                // Of the 40 bytes, 39 would split a character and 40 would leave no terminator. So
                // 19 accents (38 bytes) are kept, followed by NULs.
                EXPECT_EQ(r.mid(2, 40), accents.left(19).toUtf8().leftJustified(40, '\0'));
            }},
    };
    int sent = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QVariantMap map = scene(3);
        for (auto it = c.extra.begin(); it != c.extra.end(); ++it)
            map.insert(it.key(), it.value());
        const QVariantMap report = run("cmd_ScnInfo", requestType::sceneInfo, map);
        expectSuccess(report);
        // A scene info reply reports mode 3, which is also the first u16 of the sent block,
        // followed by the scene number.
        EXPECT_EQ(report.value("scnMode"), QVariant::fromValue(quint16(3)));
        EXPECT_EQ(report.value("scnNo"), QVariant::fromValue(quint16(3)));
        ASSERT_TRUE(waitReceived(0, 10, ++sent));
        EXPECT_EQ(
            received(0, 10).last().blocks.value(0).mid(0, 2), (QStringList{"u16:3", "u16:3"}));
        // The simulator stores the received record under the scene number, where its raw bytes can
        // be checked.
        const QByteArray record = simulator.state().matrixScenes.value(3);
        ASSERT_EQ(record.size(), 152);
        c.check(record);
    }
}

TEST_F(SceneExchangeTest, ARequestThatCannotBeCarriedFailsBeforeAnythingIsSent)
{
    connectWorker(fastTiming(5000));
    struct Case
    {
        const char *what;
        const char *name;
        requestType type;
        QVariantMap change;
        // Key removed from the request after the change is applied.
        const char *removed;
        const char *message; // null: no "message"
    };
    const Case cases[] = {
        {"panel name of 40 characters", "cmd_ScnInfo", requestType::sceneInfo,
            {{"scnPNL", QString(40, 'P')}}, nullptr, "Scene:EditError"},
        {"panel name leaving its folder", "cmd_ScnStore", requestType::sceneStore,
            {{"scnPNL", "..\\x"}}, nullptr, "Scene:StoreError"},
        {"SCP name with a colon", "cmd_ScnGpiOut", requestType::sceneInfo, {{"scnSCP", "c:x"}},
            nullptr, "Scene:EditError"},
        {"SCP name not ASCII", "cmd_ScnPanelPartial", requestType::sceneInfo,
            {{"scnSCP", QString::fromUtf8("Bühne")}}, nullptr, "Scene:PanelPartialError"},
        {"nine GPI fields", "cmd_ScnInfo", requestType::sceneInfo,
            {{"scnGPI", "1/2/3/4/5/6/7/8/9"}}, nullptr, "Scene:EditError"},
        {"no label", "cmd_ScnStore", requestType::sceneStore, {}, "scnLabel", "Scene:StoreError"},
        {"no scheduler flag", "cmd_ScnInfo", requestType::sceneInfo, {}, "scnEnableScd",
            "Scene:EditError"},
        {"recall without a number", "cmd_ScnRecall", requestType::sceneRecall, {}, "scnNo",
            "Scene:RecallError"},
        {"clear without a number", "cmd_ScnClear", requestType::sceneClear, {}, "scnNo", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QVariantMap map = scene(2);
        for (auto it = c.change.begin(); it != c.change.end(); ++it)
            map.insert(it.key(), it.value());
        if (c.removed)
            map.remove(c.removed);
        const QVariantMap report = run(c.name, c.type, map);
        // These failures carry devErrCode 0, because no device ever answered.
        expectFailure(report, 0);
        if (c.message)
            EXPECT_EQ(report.value("message"), marked(c.message));
        else
            EXPECT_FALSE(report.contains("message"));
        // Apart from result, devErrCode and message, the report must equal the request exactly.
        QVariantMap request = report;
        for (const char *key : {"result", "devErrCode", "message"})
            request.remove(key);
        EXPECT_EQ(request, map);
    }
    // No case may reach the device. One invalid request per case leaves nothing received on (0,
    // 10).
    EXPECT_TRUE(received(0, 10).isEmpty());
}

TEST_F(SceneExchangeTest, MatrixScenesStoredRecalledAndClearedWithTheirEchoes)
{
    connectWorker(fastTiming(5000));
    // The simulator returns this preset item with a store of scene 8, and the store echo must pass
    // it on unchanged.
    QByteArray item(1384, '\x11');
    simulator.state().matrixSceneItems[8] = item;

    EXPECT_EQ(run("cmd_ScnStore", requestType::sceneStore, scene(8)).value("result").toUInt(), 0u);
    QVariantMap echo = nextReport("ntf_ScnStore");
    EXPECT_EQ(echo.value("scnItem").toByteArray(), item);

    expectSuccess(run("cmd_ScnRecall", requestType::sceneRecall, scene(8)));
    echo = nextReport("ntf_ScnRecall");
    EXPECT_EQ(echo.value("scnEmergencyRecall"), false);

    expectSuccess(run("cmd_ScnClear", requestType::sceneClear, scene(8)));
    echo = nextReport("ntf_ScnClear");
    EXPECT_FALSE(echo.contains("scnItem"));

    // The scene is gone: the device refuses, and only the request comes back.
    const QVariantMap refused = run("cmd_ScnRecall", requestType::sceneRecall, scene(8));
    expectFailure(refused, kNoSuchScene);
    EXPECT_EQ(refused.value("message"), marked("Scene:RecallError"));
    EXPECT_FALSE(refused.contains("scnMode"));

    devsim::Fault fault;
    // An injected fault makes the next (0, 10) request fail with this code. The report keeps the
    // request's scnNo, and no echo follows it.
    fault.code = quint32(-5);
    simulator.faults().set(0, 10, fault);
    const QVariantMap failed = run("cmd_ScnStore", requestType::sceneStore, scene(8));
    expectFailure(failed, quint32(-5));
    EXPECT_EQ(failed.value("message"), marked("Scene:StoreError"));
    EXPECT_FALSE(failed.contains("scnMode"));
    EXPECT_EQ(failed.value("scnNo"), 8);
    // Confirms that no echo arrives after the failed store: the next report must be the marker.
    expectNoReportBefore("cmd_Marker");
}

TEST_F(SceneExchangeTest, MatrixSceneNotifications)
{
    connectWorker(fastTiming(5000));
    using devsim::notifications::matrixScene;
    struct Case
    {
        const char *what;
        devsim::ParamList params;
        const char *name; // null: nothing reported
        QVariantMap reported; // besides mode, number and state
    };
    const QByteArray item(1384, '\x22');
    // Refused notifications report a failed result with devErrCode 0, together with the mode,
    // number and state.
    const QVariantMap refused{{"result", code(resultCode::failed)}, {"devErrCode", 0u}};
    auto with = [](QVariantMap map, const char *key, const QVariant &value) {
        map.insert(key, value);
        return map;
    };
    const Case cases[] = {
        {"store refused", matrixScene(1, 4, 2), "ntf_OnlineStore",
            with(refused, "message", marked("Scene:StoreError"))},
        {"clear refused", matrixScene(2, 4, 2), "ntf_OnlineClear",
            with(refused, "message", QString())},
        {"emergency recall", matrixScene(0, 4, 0, {"EMERGENCY=ON"}), "ntf_ScnRecall",
            {{"scnEmergencyRecall", true}}},
        {"plain recall", matrixScene(0, 4, 1, {"EMERGENCY=OFF"}), "ntf_ScnRecall",
            {{"scnEmergencyRecall", false}}},
        {"recall of another kind", matrixScene(0, 4, 0, {"STOP=ON"}), "ntf_OnlineRecall",
            with(refused, "message", marked("Scene:RecallError"))},
        {"recall without its text", matrixScene(0, 4, 0), "ntf_OnlineRecall",
            with(with(refused, "message", marked("Scene:RecallError")), "devErrCode", 0x80000402u)},
        {"store", matrixScene(1, 4, 0, {item}), "ntf_ScnStore", {{"scnItem", item}}},
        {"store on its way", matrixScene(3, 4, 1), "ntf_ScnEdit", {}},
        {"a mode beyond the four", matrixScene(4, 4, 0), nullptr, {}},
        {"too few parameters", {devsim::Param::u16(1), devsim::Param::u16(4)}, nullptr, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(simulator.sendNotification(0, 10, c.params));
        if (!c.name) {
            expectNoReportBefore("cmd_Marker");
            continue;
        }
        // Every report carries the notification's mode, scene number 4 and its state, in addition
        // to the case's own keys.
        QVariantMap expected = c.reported;
        expected.insert("scnMode", quint16(c.params[0].toU16()));
        expected.insert("scnNo", quint16(4));
        expected.insert("scnState", c.params[2].toS32());
        EXPECT_EQ(nextReport(c.name), expected);
    }
}

TEST_F(SceneExchangeTest, AmplifierSceneNotifications)
{
    connectWorker(fastTiming(5000));
    using devsim::notifications::ampScene;
    // A digest holding an '=' byte must still be taken whole, all 16 bytes.
    QByteArray hashWithEquals = kHash;
    hashWithEquals[3] = '=';
    const auto texts = [](const QList<QByteArray> &extra) {
        // Store notification for amplifier 2, scene 7, state 0. "OTHER=1" is not taken. "NAME=x=y"
        // holds a second '=' and does not replace "Stage".
        devsim::ParamList params = ampScene(1, 2, 7, 0);
        const QList<QByteArray> base{
            "NAME=Stage", "PROTECT=ON", "SGPRPST=A.PST", "CTRLPST=B.PST", "OTHER=1", "NAME=x=y"};
        for (const QByteArray &text : base + extra)
            params << devsim::Param::bytes(text);
        return params;
    };
    struct Case
    {
        const char *what;
        devsim::ParamList params;
        const char *name; // null: nothing reported
        std::function<void(const QVariantMap &)> check;
    };
    const Case cases[] = {
        {"store with digests", texts({"SGPRSIG=" + hashWithEquals, "CTRLSIG=" + kHash}),
            "ntf_ScnStore",
            [&](const QVariantMap &report) {
                EXPECT_EQ(report.value("scnAmpNo").toUInt(), 2u);
                EXPECT_EQ(report.value("scnNo").toUInt(), 7u);
                const QByteArray item = report.value("scnItem").toByteArray();
                ASSERT_EQ(item.size(), 1384);
                // Expected item: u16 1 at offset 2, name at 4, file names at 44 and 104, and
                // 16-byte digests at 88 and 148.
                QByteArray expected(1384, '\0');
                expected[2] = 1;
                expected.replace(4, 5, "Stage");
                expected.replace(44, 5, "A.PST");
                expected.replace(88, 16, hashWithEquals);
                expected.replace(104, 5, "B.PST");
                expected.replace(148, 16, kHash);
                EXPECT_EQ(item, expected);
            }},
        {"a digest cut short", texts({"SGPRSIG=" + kHash.left(15), "CTRLSIG="}), nullptr, {}},
        {"a file name of 44 bytes", texts({"SGPRPST=" + QByteArray(44, 'f')}), nullptr, {}},
        {"store with too few texts", ampScene(1, 2, 7, 0, {"NAME=a"}), nullptr, {}},
        {"store on its way", ampScene(1, 2, 7, 1), "ntf_ScnStore",
            [](const QVariantMap &report) { EXPECT_FALSE(report.contains("scnItem")); }},
        {"store failed", ampScene(1, 2, 7, 2), nullptr, {}},
        {"emergency recall", ampScene(0, 2, 7, 0, {"EMERGENCY=ON"}), "ntf_ScnRecall",
            [](const QVariantMap &report) { EXPECT_EQ(report.value("scnEmergencyRecall"), true); }},
        {"recall of another kind", ampScene(0, 2, 7, 0, {"STOP=ON"}), nullptr, {}},
        {"clear", ampScene(2, 2, 7, 0), "ntf_ScnClear",
            [](const QVariantMap &report) { EXPECT_EQ(report.size(), 4); }},
        {"a mode beyond the four", ampScene(4, 2, 7, 0), nullptr, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(simulator.sendNotification(0, 6, c.params));
        if (!c.name) {
            expectNoReportBefore("cmd_Marker");
            continue;
        }
        c.check(nextReport(c.name));
    }
}

namespace {

// The replies the simulator does not give, fed to the exchange directly.
class CraftedSceneReplyTest : public HandDrivenSessionTest
{
};

} // namespace

TEST_F(CraftedSceneReplyTest, OnlyKeyAndValueTextsOfAStoreReplyAreTaken)
{
    struct Case
    {
        const char *what;
        QByteArray text;
        // Invalid means the request's "Old" label is expected to stay.
        QVariant label; // invalid: the request's stays
    };
    const Case cases[] = {
        {"a value holding =", "NAME=a=b", QVariant()},
        {"an empty name", "NAME=", QString()},
        {"a name", "NAME=Hall", QString("Hall")},
        {"no =", "NAME", QVariant()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh exchange is built for each case, so no case sees an earlier case's state.
        seq_sceneAmp exchange(&notify, &session, QStringLiteral("cmd_AmpScnStore"));
        cmndContainer request;
        request.parameters = {{"scnNo", 1}, {"scnLabel", "Old"}};
        ASSERT_TRUE(exchange.start(0, requestType::ampSceneStore, &request));
        rcvMessageContainer reply;
        reply.id = receivedId::sceneAmp;
        // Each parameter is allocated, filled and appended to the reply, in the order the reply is
        // read: s32 result, u16 mode, u8, u16 scene, then the text.
        const auto add = [&reply](auto set) {
            auto *parameter = new ParameterData;
            set(*parameter);
            reply.parameters.append(parameter);
        };
        add([](ParameterData &p) { p.setS32(0); });
        add([](ParameterData &p) { p.setU16(1); });
        add([](ParameterData &p) { p.setU8(0); });
        add([](ParameterData &p) { p.setU16(1); });
        add([&c](ParameterData &p) { p.setBytes(c.text.constData(), int(c.text.size())); });
        // One reply ends this exchange, so onReceive is expected to return false.
        EXPECT_FALSE(exchange.onReceive(1, receivedId::sceneAmp, &reply));
        const QVariantMap report = notify.at(notify.count() - 1).list.value(0);
        expectSuccess(report);
        // Only a text with exactly one '=' sets the label, and "NAME=" sets it to an empty string.
        EXPECT_EQ(report.value("scnLabel"), c.label.isValid() ? c.label : QVariant("Old"));
    }
}

TEST_F(CraftedSceneReplyTest, AnotherRequestTypeEndsTheExchangeWithoutAReport)
{
    // The amplifier exchange accepts only ampSceneStore for this name, and the matrix exchange
    // does not accept it.
    for (requestType type : {requestType::sceneStore, requestType::setPrm}) {
        seq_sceneAmp exchange(&notify, &session, QStringLiteral("cmd_AmpScnStore"));
        cmndContainer request;
        request.parameters = {{"scnNo", 1}};
        EXPECT_FALSE(exchange.start(0, type, &request));
    }
    seq_sceneZOR exchange(&notify, &session, QStringLiteral("cmd_ScnStore"));
    cmndContainer request;
    request.parameters = {{"scnNo", 1}};
    EXPECT_FALSE(exchange.start(0, requestType::ampSceneStore, &request));
    // A refused start produces no report and sends nothing to the device.
    EXPECT_EQ(notify.count(), 0);
    EXPECT_TRUE(device.messages().empty());
}
