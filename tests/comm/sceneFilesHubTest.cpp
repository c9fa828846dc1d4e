// A changed recall filter or player assignment of a scene, made through the
// real hub and model while the simulated device is online, reaches the
// device's files.
#include "englishTranslation.h"
#include "files/cvtFile_libraryList.h"
#include "onlineHubFixture.h"

#include <ostream>

// Texts in failure messages as text rather than bytes.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

constexpr quint16 sceneNo = 3;

// One report as result, progress and message.
QString brief(const QVariantMap &report)
{
    return QStringLiteral("%1 %2 %3")
        .arg(report.value("result").toUInt(), 0, 16)
        .arg(report.value("progress").toInt())
        .arg(report.value("message").toString());
}

class SceneFilesThroughTheHub : public onlineHubTest
{
public:
    englishTranslation messages{":/Message"};
    int firstLogEntry = 0;

    // The reports of the operation once one of them ended it.
    QStringList finalReports(const QString &name)
    {
        const bool ended = QTest::qWaitFor(
            [&] {
                const QList<QVariantMap> found = reports(name);
                return !found.isEmpty()
                    && found.last().value("result").toUInt() != code(resultCode::running);
            },
            10000);
        EXPECT_TRUE(ended);
        QStringList found;
        for (const QVariantMap &report : reports(name))
            found << brief(report);
        return found;
    }
    // The device's requests since the mark, keep-alives left out.
    QList<QPair<int, int>> requests()
    {
        QList<QPair<int, int>> found = requestsFrom(firstLogEntry);
        found.removeAll(QPair<int, int>(0xF0, 5));
        return found;
    }
    void mark() { firstLogEntry = int(sim.log().entries().size()); }
};

} // namespace

// The sample device keeps a stored scene's preset in memory 0, which has no
// folder on the device: its recall filter cannot become a device file, and
// the update fails before anything is sent. A scene without presets has
// nothing on the device at all.
TEST_F(SceneFilesThroughTheHub, aRecallFilterOfAMemoryWithoutDeviceFolderFailsWithNothingSent)
{
    QVariantMap store{{"scnNo", sceneNo}, {"scnLabel", "Hall"}};
    ASSERT_TRUE(hub->set("cmd_ScnStore", store));
    goOnline();
    mark();
    QList<QVariantMap> none;

    QVariantMap empty{{"scnNo", sceneNo + 1}};
    ASSERT_TRUE(hub->setList("cmd_ScnPartial", empty, none));

    // Operations run in turn, each reporting its end: the empty scene's,
    // whose commit this model without working folders refuses too, then
    // that of the one behind.
    QVariantMap stored{{"scnNo", sceneNo}};
    ASSERT_TRUE(hub->setList("cmd_ScnPartial", stored, none));
    ASSERT_TRUE(QTest::qWaitFor([&] { return reports("cmd_ScnPartial").size() >= 2; }, 10000));
    const QString failed = "80000000 0 " + comSequencer::translate("Scene:PartialError");
    EXPECT_EQ(finalReports("cmd_ScnPartial"), QStringList({failed, failed}));
    EXPECT_TRUE(requests().isEmpty());
}

TEST_F(SceneFilesThroughTheHub, aSongGivenToASceneBringsThePlayerLibraryToTheDevice)
{
    QVariantMap store{
        {"scnNo", sceneNo}, {"scnLabel", "Hall"}, {"scnOption", "0"}, {"scnEnableScd", "0"}};
    ASSERT_TRUE(hub->set("cmd_ScnStore", store));
    goOnline();

    mark();
    QVariantMap song{{"scnNo", sceneNo}, {"mem", "512"}, {"cpt", "1"}, {"mp3_folder", "music"},
        {"mp3_name", "a.mp3"}};
    ASSERT_TRUE(hub->set("cmd_ScnWave", song));
    EXPECT_EQ(finalReports("cmd_ScnWave"),
        QStringList({"1 16 Get scene wave player library", "1 33 Update scene wave player library",
            "1 50 Update scene wave player support", "1 66 File synchronizing",
            "1 83 Edit scene info", "0 100 Complete"}));
    // What follows the scene's information belongs to the device's echo of it.
    EXPECT_EQ(
        requests().mid(0, 5), (QList<QPair<int, int>>{{2, 4}, {2, 1}, {2, 1}, {0, 5}, {0, 10}}));

    QVariantMap library;
    ASSERT_TRUE(hub->get("cmd_Mp3LibDat", library));
    QByteArray file;
    QByteArray list;
    ASSERT_TRUE(cvtFile_libraryList().toDevice(library.value("data").toByteArray(), file, list));
    EXPECT_EQ(sim.state().files.read(R"(h:\VENUE00\SCENE\ZOR\Library\MP3.DAT)"), file);
    EXPECT_EQ(sim.state().files.read(R"(h:\EDITOR\MP3_APP.DAT)"), list);
    EXPECT_EQ(sim.state().fileSyncModes.value(0), 6);
    EXPECT_TRUE(sim.state().matrixScenes.contains(sceneNo));
}
