// The project file as the running process meets it: what stands in its place
// but a regular file is refused at once, and the process goes on serving the
// editor and ends cleanly.

#include "hostLinkProcessFixture.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

using namespace editorsim;

namespace {

struct Spoilt
{
    const char *name;
    quint16 port;
    bool fifo; // else a link to a device that never ends
};

void PrintTo(const Spoilt &row, std::ostream *os)
{
    *os << row.name;
}

class ProjectFileProcess : public HostLinkProcess, public ::testing::WithParamInterface<Spoilt>
{
};

TEST_P(ProjectFileProcess, RefusesTheLoadAndStillServesClose)
{
    start(GetParam().port);
    const QString folder = work.filePath(QStringLiteral("work/QAD-T1"));
    const QString frame = folder + QStringLiteral("/marshaller.xml");
    ASSERT_TRUE(QFileInfo(folder).isDir());
    if (GetParam().fifo)
        ASSERT_EQ(::mkfifo(QFile::encodeName(frame).constData(), 0600), 0);
    else
        ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), frame));

    ASSERT_TRUE(editor.send({command(QStringLiteral("load_project"))}));
    ASSERT_TRUE(editor.waitForMessages(1, kAnswerWithin)) << stderrText();
    EXPECT_EQ(editor.link().messages().first(),
        (HostMessage{{"command", "load_project_reply"}, {"id", "QAD-T1"}, {"result", "ng"}}));
    closeAndWait();
    EXPECT_FALSE(QFileInfo::exists(folder));
}

INSTANTIATE_TEST_SUITE_P(Rows, ProjectFileProcess,
    ::testing::Values(Spoilt{"FIFO", 41490, true}, Spoilt{"link to a device", 41491, false}));

} // namespace
