/*
 * Tests for pageInput, which turns appended bytes into messages, each framed by a 0x00 byte and a
 * 0xFF byte. The tests feed bytes with append and drain messages with next. The first constructor
 * argument acts as a cap on a frame's size, and the second as the piece size. The queries
 * heldBytes, allRead, hasMore, inFrame, failed and takeFrameBegun are checked after each step.
 */
#include "pageInput.h"

#include <gtest/gtest.h>

namespace {

QByteArray frame(const QByteArray &text)
{
    // frame("ab") gives four bytes: 0x00, 'a', 'b', 0xFF.
    return '\x00' + text + '\xFF';
}

QStringList takeAll(pageInput &input)
{
    QStringList taken;
    QString message;
    // next returns false once no complete frame is ready, so the loop stops at an unfinished frame
    // or after a failure.
    while (input.next(message))
        taken << message;
    return taken;
}

// Pieces of 4 bytes: frames cut across pieces and appends come whole, once,
// in order, and nothing is held once all is taken.
TEST(PageInput, givesEveryCompleteFrameOnceInOrderAcrossPiecesAndAppends)
{
    const struct
    {
        const char *name;
        QList<QByteArray> appends;
        QStringList messages;
        bool inFrame;
    } rows[] = {
        {"frames longer than a piece", {frame("first frame") + frame("second")},
            {"first frame", "second"}, false},
        {"a frame over two appends", {QByteArray("\x00spl", 4), QByteArray("it\xFF", 3)}, {"split"},
            false},
        {"many short frames in one append", {frame("a") + frame("b") + frame("c") + frame("")},
            {"a", "b", "c", ""}, false},
        {"an unfinished frame stays", {frame("done") + QByteArray("\x00open", 5)}, {"done"}, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        pageInput input(1024, 4);
        QStringList taken;
        for (const QByteArray &bytes : row.appends) {
            input.append(bytes);
            // Right after an append, before anything is taken, some bytes are held.
            EXPECT_GT(input.heldBytes(), 0);
            taken += takeAll(input);
        }
        EXPECT_EQ(taken, row.messages);
        EXPECT_FALSE(input.hasMore());
        EXPECT_TRUE(input.allRead());
        EXPECT_EQ(input.inFrame(), row.inFrame);
        // Bytes stay held only for an unfinished frame.
        EXPECT_EQ(input.heldBytes() > 0, row.inFrame);
    }
}

// The bytes behind a frame wait undecoded until the frames before are taken.
TEST(PageInput, readsOnlyAsFramesAreTaken)
{
    pageInput input(1024, 8);
    QByteArray bytes;
    for (int i = 0; i < 100; ++i)
        bytes += frame(QByteArray::number(i));
    input.append(bytes);
    QString message;
    ASSERT_TRUE(input.next(message));
    EXPECT_EQ(message, "0");
    // After one frame is taken, the other 99 are still undecoded bytes.
    EXPECT_FALSE(input.allRead());
    EXPECT_TRUE(input.hasMore());
    const QStringList rest = takeAll(input);
    ASSERT_EQ(rest.size(), 99);
    EXPECT_EQ(rest.last(), "99");
    EXPECT_EQ(input.heldBytes(), 0);
}

TEST(PageInput, aFramePastTheCapEndsTheInputAfterTheFramesBeforeIt)
{
    pageInput input(8, 4);
    // With a cap of 8, "ok" fits but the 13 bytes of "much too long" do not, so "after" is never
    // given.
    input.append(frame("ok") + frame("much too long") + frame("after"));
    EXPECT_EQ(takeAll(input), QStringList{"ok"});
    EXPECT_TRUE(input.failed());
    // Once failed, appended bytes are dropped, so heldBytes stays 0.
    input.append(frame("later"));
    EXPECT_FALSE(input.hasMore());
    EXPECT_TRUE(takeAll(input).isEmpty());
    EXPECT_EQ(input.heldBytes(), 0);
}

// A frame's deadline starts when it begins: at its first byte, and again for
// a frame that begins behind one that ended.
TEST(PageInput, tellsOnceWhenAFrameBegan)
{
    pageInput input(1024, 64);
    input.append(QByteArray("\x00one", 4));
    EXPECT_TRUE(takeAll(input).isEmpty());
    EXPECT_TRUE(input.takeFrameBegun());
    EXPECT_FALSE(input.takeFrameBegun());
    input.append(QByteArray("more", 4));
    EXPECT_TRUE(takeAll(input).isEmpty());
    // "more" continues the frame already begun, so no new beginning is reported.
    EXPECT_FALSE(input.takeFrameBegun());
    input.append(QByteArray("\xFF\x00two", 5));
    EXPECT_EQ(takeAll(input), QStringList{"onemore"});
    // The 0xFF ends "onemore" and the 0x00 behind it begins "two", which reports a beginning
    // again.
    EXPECT_TRUE(input.takeFrameBegun());
}

} // namespace
