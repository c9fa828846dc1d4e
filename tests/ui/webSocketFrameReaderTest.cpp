/*
 * Unit tests for webSocketFrameReader. Its feed(bytes, messages) call appends the UTF-8 text of
 * each frame completed so far to messages, and returns false once a frame passes the cap given at
 * construction. Each row feeds a reader byte chunks one after another, checking what each chunk
 * adds, because state carries over between feeds: an unfinished frame, a restart on 00, and bytes
 * skipped outside frames.
 */
#include "webSocketFrameReader.h"

#include <gtest/gtest.h>

namespace {

// An explicit size is needed because the literals hold 00 bytes, which would end a plain C string
// early.
QByteArray bytes(const char *text, qsizetype size)
{
    return QByteArray(text, size);
}

const QString accented = QString::fromUtf8("Grüße, € und 😀");
const QByteArray accentedFrame = '\x00' + accented.toUtf8() + '\xFF';

struct frameRow
{
    const char *name;
    QList<QByteArray> feeds;
    // There is one list per feed, in the same order as feeds.
    QList<QStringList> messagesPerFeed; // what each feed appends
};

TEST(WebSocketFrameReader, deliversEveryCompleteFrameOnceInOrder)
{
    const frameRow rows[] = {
        {"one frame", {bytes("\0hi\xFF", 4)}, {{"hi"}}},
        {"empty frame", {bytes("\0\xFF", 2)}, {{""}}},
        {"two frames in one feed, both", {bytes("\0a\xFF\0b\xFF", 6)}, {{"a", "b"}}},
        {"frame over three feeds, once at its end",
            {bytes("\0ab", 3), bytes("cd", 2), bytes("e\xFF", 2)}, {{}, {}, {"abcde"}}},
        {"the rest of a feed waits for the next", {bytes("\0a\xFF\0b", 5), bytes("c\xFF", 2)},
            {{"a"}, {"bc"}}},
        {"00 inside an unfinished frame restarts it", {bytes("\0old", 4), bytes("\0new\xFF", 5)},
            {{}, {"new"}}},
        {"00 restarts within one feed", {bytes("\0x\0y\xFF", 5)}, {{"y"}}},
        {"bytes before 00 are skipped", {bytes("junk\xFF\0ok\xFF", 9)}, {{"ok"}}},
        {"bytes between frames are skipped", {bytes("\0a\xFFzz\0b\xFF", 8)}, {{"a", "b"}}},
        {"a closing pair starts nothing that a later frame keeps",
            {bytes("\xFF\0", 2), bytes("\0c\xFF", 3)}, {{}, {"c"}}},
        {"non-ASCII UTF-8", {accentedFrame}, {{accented}}},
        {"UTF-8 cut inside a character",
            {accentedFrame.left(4), accentedFrame.mid(4, 6), accentedFrame.mid(10)},
            {{}, {}, {accented}}},
    };
    for (const frameRow &row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets a new reader and each feed a new list, so every expectation covers only
        // what that one feed added.
        webSocketFrameReader reader;
        for (qsizetype i = 0; i < row.feeds.size(); ++i) {
            QStringList messages;
            EXPECT_TRUE(reader.feed(row.feeds[i], messages));
            EXPECT_EQ(messages, row.messagesPerFeed[i]) << "feed " << i;
        }
    }
}

TEST(WebSocketFrameReader, messagesAreAppendedToWhatTheListHolds)
{
    webSocketFrameReader reader;
    QStringList messages{"earlier"};
    reader.feed(bytes("\0a\xFF", 3), messages);
    // feed appends to the list and does not replace it.
    EXPECT_EQ(messages, QStringList({"earlier", "a"}));
}

struct capRow
{
    const char *name;
    QList<QByteArray> feeds;
    QList<bool> results;
    QStringList messages; // over all feeds
};

// The cap counts only the bytes of one frame; once passed, the frame is
// dropped whole and the reader holds nothing of it.
TEST(WebSocketFrameReader, aFrameAboveTheCapIsRefused)
{
    // With a cap of 4, a body of 4 bytes is taken and a body of 5 is refused. A 00 restart starts
    // the count again, so "\0abc\0abcd\xFF" is accepted.
    const qsizetype cap = 4;
    const capRow rows[] = {
        {"frame at the cap", {bytes("\0abcd\xFF", 6)}, {true}, {"abcd"}},
        {"unfinished frame above the cap", {bytes("\0abcde", 6)}, {false}, {}},
        {"above the cap over feeds", {bytes("\0ab", 3), bytes("cde", 3)}, {true, false}, {}},
        {"finished frame above the cap in one feed", {bytes("\0abcde\xFF", 7)}, {false}, {}},
        {"frames before it still delivered", {bytes("\0ok\xFF\0abcde", 10)}, {false}, {"ok"}},
        {"nothing kept after the refusal", {bytes("\0abcde", 6), bytes("fg\xFF", 3)}, {false, true},
            {}},
        {"a new frame after the refusal", {bytes("\0abcde", 6), bytes("\0ok\xFF", 4)},
            {false, true}, {"ok"}},
        {"skipped bytes do not count", {QByteArray(100, 'x') + bytes("\0ok\xFF", 4)}, {true},
            {"ok"}},
        {"a restart resets the count", {bytes("\0abc\0abcd\xFF", 10)}, {true}, {"abcd"}},
    };
    for (const capRow &row : rows) {
        SCOPED_TRACE(row.name);
        webSocketFrameReader reader(cap);
        QStringList messages;
        for (qsizetype i = 0; i < row.feeds.size(); ++i)
            EXPECT_EQ(reader.feed(row.feeds[i], messages), row.results[i]) << "feed " << i;
        EXPECT_EQ(messages, row.messages);
    }
}

} // namespace
