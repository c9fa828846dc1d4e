// Component-library files from the editor simulator through the real
// process: stored and recalled in the model offline, recalled onto the
// simulated amplifier online, and refused with nothing written where the
// editor's path is not a safe one.

#include "pagesOnlineFixture.h"

#include <QDir>

using namespace editorsim;

namespace {

constexpr quint16 cptRecallCategory = 0x01;
constexpr quint16 cptRecallCommand = 32;

class ComponentLibraryProcess : public PagesOnline
{
protected:
    QTemporaryDir files;

    QString path(const QString &name) const { return files.filePath(name); }

    QStringList entries() const
    {
        return QDir(files.path())
            .entryList(
                QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }
    TextMap store(const QString &file, const QString &address = QStringLiteral("0/40006"))
    {
        return replyTo({{"command", "cpt_lib_store"}, {"address", address}, {"path", file},
            {"mask", "0/1/0/2"}});
    }
    TextMap recall(const QString &file)
    {
        return replyTo({{"command", "cpt_lib_recall"}, {"address", "0/40006"}, {"path", file}});
    }
    int componentRecalls() { return received(cptRecallCategory, cptRecallCommand); }
};

} // namespace

TEST_F(ComponentLibraryProcess, storesAndRecallsInTheModelAndRefusesUnsafePaths)
{
    startProcess(41395);
    ASSERT_FALSE(HasFatalFailure());
    const TextMap stored = store(path("amp.ce3p"));
    EXPECT_EQ(stored.value("command"), "cpt_lib_store_reply");
    EXPECT_EQ(stored.value("<result>"), "ok") << stderrText();
    EXPECT_EQ(entries(), QStringList({"amp.ce3", "amp.ce3p"}));

    const TextMap recalled = recall(path("amp.ce3p"));
    EXPECT_EQ(recalled.value("command"), "cpt_lib_recall_reply");
    EXPECT_EQ(recalled.value("<result>"), "ok") << stderrText();

    for (const QString &unsafe : {QStringLiteral("lib.ce3p"), path("missing/lib.ce3p")}) {
        SCOPED_TRACE(unsafe.toStdString());
        EXPECT_EQ(store(unsafe).value("<result>"), "ng");
        EXPECT_EQ(recall(unsafe).value("<result>"), "ng");
    }
    EXPECT_EQ(entries(), QStringList({"amp.ce3", "amp.ce3p"}));
    EXPECT_FALSE(QDir(path("missing")).exists());
    EXPECT_EQ(componentRecalls(), 0);
    closeAndWait();
}

// A store while online goes to the device too, so a store of another
// component is the marker behind the recall: once the device has it, every
// message of the recall has come before it.
TEST_F(ComponentLibraryProcess, anOnlineRecallReachesTheDeviceOnce)
{
    startProcess(41396);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(store(path("amp.ce3p")).value("<result>"), "ok") << stderrText();
    setNetworkInfo();
    takeOnline();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(componentRecalls(), 0);

    EXPECT_EQ(recall(path("amp.ce3p")).value("<result>"), "ok") << stderrText();
    EXPECT_EQ(store(path("marker.ce3p"), "0/40014").value("<result>"), "ok") << stderrText();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return sim.state().recalledPresets.contains({0, 40014});
        },
        kAnswerWithin));
    EXPECT_EQ(componentRecalls(), 2);
    EXPECT_EQ(sim.state().recalledPresets.keys(),
        (QList<QPair<quint16, quint32>>{{0, 40006}, {0, 40014}}));
    EXPECT_FALSE(sim.state().recalledPresets.value({0, 40006}).isEmpty());
    closeAndWait();
}
