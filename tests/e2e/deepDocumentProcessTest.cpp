// A page frame nested far deeper than any document must not hold the process:
// it is refused at once, and the editor and the page stay served.

#include "pagesOnlineFixture.h"

namespace {

class DeepDocumentProcess : public PagesOnline
{};

TEST_F(DeepDocumentProcess, aDeepPageFrameIsRefusedWhileTheEditorIsAnswered)
{
    startProcess(41431);
    openPage();
    ASSERT_FALSE(HasFatalFailure());
    const int depth = 100000;
    // Answered like the marker if it were ever parsed.
    const QString deep = QStringLiteral(R"(<cmd cmd="get_edit_mark">)")
        + QStringLiteral("<a>").repeated(depth) + QStringLiteral("</a>").repeated(depth)
        + QStringLiteral("</cmd>");
    const int frames = int(page.frames().size());
    ASSERT_TRUE(page.sendFrame(deep));

    // Sent behind the deep frame, so answered only after the process has
    // dealt with it.
    const int replies = int(nativeReplies().size());
    ASSERT_TRUE(editor.send({native({{"command", "get_view_port"}})}));
    ASSERT_TRUE(waitForNativeReplies(replies + 1)) << stderrText();
    EXPECT_EQ(nativeReplies().last().value(QStringLiteral("<result>")), QStringLiteral("ok"));

    EXPECT_TRUE(quietBehindMarker(page));
    EXPECT_EQ(int(page.frames().size()), frames);
    closeAndWait();
}

} // namespace
