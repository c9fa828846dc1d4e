/*
 * Tests the host-link frame reader on hand-built frames. Each frame is a 4-byte big-endian length,
 * then a channel byte, then the payload, and the length counts the channel byte. Each case's bytes
 * are fed three ways: whole, in two pieces cut at every possible point, and one byte at a time.
 * All three must give the same frames and the same final error. The happy flows cover channels 0
 * to 2, a cap on the length, and input that is not yet complete. The rainy flows stop reading at
 * the first bad frame.
 */
#include "hostLinkFrameReader.h"
#include "handMadeFrames.h"

#include <QList>

#include <gtest/gtest.h>

#include <utility>

namespace {

using Error = hostLinkFrameReader::Error;
using frameList = QList<std::pair<int, QByteArray>>;

// maxFrameLength defaults to the reader's real cap; cases that set 4 test the boundary: "abc"
// makes a length of 4 (payload plus channel) and is read, "abcd" makes 5 and is refused.
struct readCase
{
    const char *name;
    QByteArray bytes;
    frameList frames;
    Error error = Error::None;
    quint32 maxFrameLength = hostLinkMaxFrameLength;
};

void PrintTo(const readCase &row, std::ostream *os)
{
    *os << row.name;
}

struct readResult
{
    frameList frames;
    Error error = Error::None;
};

// A fresh reader serves each call. After every feed the loop drains all complete frames, so a
// frame split across pieces comes out once its last byte arrives. The error is read only after all
// pieces, as the reader's final state.
readResult readPieces(const readCase &row, const QList<QByteArray> &pieces)
{
    hostLinkFrameReader reader(row.maxFrameLength);
    readResult result;
    hostLinkFrame frame;
    for (const QByteArray &piece : pieces) {
        reader.feed(piece);
        while (reader.takeFrame(frame))
            result.frames.append({int(frame.channel), frame.payload});
    }
    result.error = reader.error();
    return result;
}

class HostLinkFrameReader : public ::testing::TestWithParam<readCase>
{
protected:
    void expectRead(const QList<QByteArray> &pieces)
    {
        const readResult result = readPieces(GetParam(), pieces);
        EXPECT_EQ(result.frames, GetParam().frames);
        EXPECT_EQ(result.error, GetParam().error);
    }
};

TEST_P(HostLinkFrameReader, readsTheSameWhetherFedWholeOrInPieces)
{
    const QByteArray &bytes = GetParam().bytes;
    {
        SCOPED_TRACE("whole");
        expectRead({bytes});
    }
    // Cuts from 1 to size-1 put the boundary at every place inside the header and the payload,
    // never at the ends.
    for (qsizetype cut = 1; cut < bytes.size(); ++cut) {
        SCOPED_TRACE(::testing::Message() << "split at " << cut);
        expectRead({bytes.left(cut), bytes.mid(cut)});
    }
    QList<QByteArray> single;
    for (const char byte : bytes)
        single.append(QByteArray(1, byte));
    SCOPED_TRACE("byte by byte");
    expectRead(single);
}

// With the default cap, a length of exactly this is accepted and this plus one is refused, so the
// two cases below pin hostLinkMaxFrameLength to 8 MiB.
const quint32 eightMiB = 8 * 1024 * 1024;
// Holds 0 to 255 so the payload carries zero bytes and high bytes, none of which may end or alter
// a frame.
QByteArray allByteValues()
{
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    return all;
}

// incompleteLength (3 of the 4 header bytes) and incompletePayload (one byte short) give no frame
// and no error: the reader keeps waiting for more input.
INSTANTIATE_TEST_SUITE_P(HappyFlows, HostLinkFrameReader,
    ::testing::Values(readCase{"document", frameBytes(0, "<doc/>"), {{0, "<doc/>"}}},
        readCase{"meter", frameBytes(1, "<m/>"), {{1, "<m/>"}}},
        readCase{"control", frameBytes(2, "id=A"), {{2, "id=A"}}},
        readCase{"zeroLengthPayload", frameBytes(0, ""), {{0, ""}}},
        readCase{
            "twoFramesInOneFeed", frameBytes(0, "a") + frameBytes(1, "bc"), {{0, "a"}, {1, "bc"}}},
        readCase{"everyByteValue", frameBytes(0, allByteValues()), {{0, allByteValues()}}},
        readCase{"lengthAtTheCap", frameBytes(0, "abc"), {{0, "abc"}}, Error::None, 4},
        // The header of an 8 MiB frame is accepted: the reader waits for its payload.
        readCase{"lengthAtEightMiBHeaderOnly", lengthField(eightMiB) + char(0), {}},
        readCase{"incompleteLength", lengthField(5).left(3), {}},
        readCase{"incompletePayload", frameBytes(0, "abcd").chopped(1), {}}),
    [](const auto &info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(RainyDayFlows, HostLinkFrameReader,
    ::testing::Values(
        readCase{"lengthOverTheCap", frameBytes(0, "abcd"), {}, Error::FrameTooLarge, 4},
        // Refused from the header alone: nothing of the payload is ever held.
        readCase{
            "lengthOverEightMiBHeaderOnly", lengthField(eightMiB + 1), {}, Error::FrameTooLarge},
        readCase{"largestLength", lengthField(0xffffffffu), {}, Error::FrameTooLarge},
        readCase{"zeroLength", lengthField(0), {}, Error::EmptyFrame},
        readCase{"unknownChannel", frameBytes(3, "x"), {}, Error::UnknownChannel},
        readCase{"highestChannelValue", frameBytes(255, ""), {}, Error::UnknownChannel},
        // What came before a bad frame stands; nothing after it is read.
        readCase{"goodBadGood", frameBytes(0, "a") + frameBytes(7, "b") + frameBytes(0, "c"),
            {{0, "a"}}, Error::UnknownChannel},
        readCase{"payloadThenOversized",
            frameBytes(1, QByteArray(300, 'x')) + lengthField(eightMiB + 1),
            {{1, QByteArray(300, 'x')}}, Error::FrameTooLarge}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
