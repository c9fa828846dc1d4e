// The channel information page against the real process: the editor
// simulator starts it and asks for the page server's port, the page client
// opens a page there over 127.0.0.1.

#include "pagesOnlineFixture.h"

namespace {

// The sample device's page descriptor and its model with every pair switch
// off: each position of each list unpaired, in the reply's exact text.
TEST_F(PagesOnline, theChannelPageGetsEveryPositionUnpairedFromAFreshModel)
{
    startProcess(41230);
    openPage();
    ASSERT_FALSE(HasFatalFailure());

    const QString entry = QStringLiteral(R"({"type":"0","label":""})");
    const auto list = [&](int n) { return QStringList(n, entry).join(','); };
    const QString expected
        = QStringLiteral(R"({"cmd":"get_ch_info_reply","guid":"%1","result":"ok","input":[%2],)"
                         R"("matrix":[%3],"output":[%3], "priority1":[%3], "priority2":[%3],)"
                         R"("dca":[%3]})")
              .arg(processId, list(24), list(8));
    const int from = int(page.frames().size());
    ASSERT_TRUE(page.sendFrame(QStringLiteral(R"(<cmd cmd="get_ch_info"/>)")));
    ASSERT_TRUE(page.waitForFrames(from + 1, kAnswerWithin)) << stderrText();
    EXPECT_TRUE(quietBehindMarker(page));
    EXPECT_EQ(page.frames().mid(from), QStringList{expected});
    closeAndWait();
}

} // namespace
