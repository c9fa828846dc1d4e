// The page client's own codecs, against bytes worked out by hand: the opening
// and its digest, the frames both ways and the HTTP replies it reads.

#include "codec/frameCodec.h"
#include "codec/httpMessages.h"
#include "codec/openingHandshake.h"

#include <QCryptographicHash>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace pageclient;

namespace {

// The port is substituted into the Host, Origin and Location values, as the expected request and
// reply show.
constexpr quint16 kPort = 49152;
const QByteArray kKey2 = "12998 5 Y3 1  .P00";
// Eight bytes written after the request's blank line; they end the challenge that the digest is
// taken over.
const QByteArray kKey3 = "^n:ds[4U";

// ---- the opening ----

struct KnownDigest
{
    const char *key1;
    const char *digest;
};

class HandshakeDigest : public ::testing::TestWithParam<KnownDigest>
{
};

TEST_P(HandshakeDigest, MatchesTheDigestWorkedOutByHand)
{
    const KnownDigest &row = GetParam();
    // The digest is taken over both key numbers and the last 8 bytes of the request passed in,
    // here kKey3.
    EXPECT_EQ(handshakeDigest(QByteArray(row.key1), kKey2, "GET / HTTP/1.1\r\n\r\n" + kKey3),
        QByteArray(row.digest));
}

INSTANTIATE_TEST_SUITE_P(KnownKeys, HandshakeDigest,
    ::testing::Values(KnownDigest{"4 @1  46546xW%0l 1 5", "OGpLUyd5OkcqQ28sV3hhLQ=="},
        // No spaces: the key adds nothing to the challenge.
        KnownDigest{"123456", "XUUtB9aGbiJC7yWHvWvNzQ=="},
        // The number wraps past 32 bits: only its low 32 bits count.
        KnownDigest{"99999999999 1", "kcCVcGJ0x3x4/Q/tZsA7FA=="}));

TEST(KeyNumber, DividesTheLow32BitsByTheSpacesOrAddsNothing)
{
    // Each row gives a key, whether it yields a number and, when it does, the number expected.
    struct Row
    {
        const char *key;
        bool usable;
        quint32 number;
    } rows[] = {
        {"4 @1  46546xW%0l 1 5", true, 4146546015u / 5}, // 4146546015 over 5 spaces
        {"1\t2", true, 12}, // a tab counts as a space
        {"99999999999 1", true, quint32(999999999991ull % (1ull << 32))},
        {"123456", false, 0},
        {"", false, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.key);
        // The challenge starts as "x" so the test can show keyNumber appends four big-endian bytes
        // instead of replacing the array.
        QByteArray challenge = "x";
        EXPECT_EQ(keyNumber(row.key, challenge), row.usable);
        if (row.usable) {
            EXPECT_EQ(qFromBigEndian<quint32>(challenge.constData() + 1), row.number);
        }
        // A usable key adds exactly 4 bytes; an unusable one leaves the challenge as it was.
        EXPECT_EQ(challenge.size(), row.usable ? 5 : 1);
    }
}

TEST(PageOpening, WritesTheRequestAndTheExactReplyItIsOwed)
{
    pageOpening opening;
    opening.key1 = "4 @1  46546xW%0l 1 5";
    opening.key2 = kKey2;
    opening.key3 = kKey3;
    EXPECT_EQ(opening.requestBytes(kPort),
        QByteArray("GET /ws/preset HTTP/1.1\r\n"
                   "Host: 127.0.0.1:49152\r\n"
                   "Origin: http://127.0.0.1:49152\r\n"
                   "Upgrade: WebSocket\r\n"
                   "Connection: Upgrade\r\n"
                   "Sec-WebSocket-Key1: 4 @1  46546xW%0l 1 5\r\n"
                   "Sec-WebSocket-Key2: 12998 5 Y3 1  .P00\r\n"
                   "\r\n"
                   "^n:ds[4U"));
    EXPECT_EQ(opening.expectedReply(kPort),
        QByteArray("HTTP/1.1 101 Web Socket Protocol Handshake\r\n"
                   "Upgrade: WebSocket\r\n"
                   "Connection: Upgrade\r\n"
                   "WebSocket-Origin: http://127.0.0.1:49152\r\n"
                   "WebSocket-Location: ws://127.0.0.1:49152/ws/preset\r\n"
                   "\r\n"
                   "OGpLUyd5OkcqQ28sV3hhLQ==\r\n")
            + QByteArray("\x00\xff", 2));
}

// Omitted lines are left out of the request and echoed as empty values; the
// challenge then ends in whatever the last 8 bytes of the request are.
TEST(PageOpening, LeavesOutOmittedLinesAndEchoesThemEmpty)
{
    pageOpening opening;
    // The query stays part of the target in the location echo.
    opening.target = "/preset?x=1";
    opening.host.reset();
    opening.origin = QByteArray("http://evil.example:{port}");
    opening.key1 = "1 2";
    const QByteArray request = opening.requestBytes(kPort);
    EXPECT_FALSE(request.contains("Host:"));
    EXPECT_FALSE(request.contains("Sec-WebSocket-Key2"));
    // With no Key2 line and no key3, the request ends right after Key1's line and the blank line.
    EXPECT_TRUE(request.endsWith("1 2\r\n\r\n"));

    // The challenge holds only Key1's number, 12 / 1, followed by the request's last 8 bytes.
    QByteArray challenge;
    ASSERT_TRUE(keyNumber("1 2", challenge));
    challenge += request.right(8);
    const QByteArray digest
        = QCryptographicHash::hash(challenge, QCryptographicHash::Md5).toBase64();
    EXPECT_EQ(opening.expectedReply(kPort),
        "HTTP/1.1 101 Web Socket Protocol Handshake\r\n"
        "Upgrade: WebSocket\r\n"
        "Connection: Upgrade\r\n"
        "WebSocket-Origin: http://evil.example:49152\r\n"
        "WebSocket-Location: ws:///preset?x=1\r\n"
        "\r\n"
            + digest + "\r\n" + QByteArray("\x00\xff", 2));
}

// What a server reads from a random key: digits and spaces apart from noise.
struct ReadKey
{
    quint64 digits = 0;
    int spaces = 0;
    int noise = 0;
};

// Reads a key as a server would: digits concatenate into one number, only ' ' counts as a space,
// and every other byte is noise.
ReadKey readKey(const QByteArray &key)
{
    ReadKey read;
    for (const char c : key) {
        if (c >= '0' && c <= '9')
            read.digits = read.digits * 10 + quint64(c - '0');
        else if (c == ' ')
            ++read.spaces;
        else
            ++read.noise;
    }
    return read;
}

TEST(PageOpening, RandomOpeningsAreValidOldStyleOpeningsWithMatchingReplies)
{
    // A fixed seed makes the 200 openings the same on every run.
    QRandomGenerator generator(27);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        const pageOpening opening = pageOpening::random("/ws/k", &generator);
        ASSERT_TRUE(opening.key1 && opening.key2);
        QByteArray challenge;
        for (const QByteArray &key : {*opening.key1, *opening.key2}) {
            SCOPED_TRACE(key.toStdString());
            const ReadKey read = readKey(key);
            // Each key must have between 1 and 12 spaces and at least one noise byte, with no
            // space at either end.
            EXPECT_GE(read.spaces, 1);
            EXPECT_LE(read.spaces, 12);
            EXPECT_GE(read.noise, 1);
            EXPECT_FALSE(key.startsWith(' ') || key.endsWith(' '));
            // The number fits 32 bits and divides without remainder.
            EXPECT_LE(read.digits, 0xffffffffull);
            // The number must divide by the space count without remainder so the quotient the
            // server computes is exact.
            EXPECT_EQ(read.digits % quint64(read.spaces), 0u);
            char number[4];
            // The quotient is appended big-endian, as keyNumber does, to rebuild the challenge
            // independently.
            qToBigEndian(quint32(read.digits / quint64(read.spaces)), number);
            challenge.append(number, 4);
        }
        EXPECT_EQ(opening.key3.size(), 8);
        EXPECT_TRUE(opening.requestBytes(kPort).endsWith(opening.key3));
        challenge += opening.key3;
        const QByteArray digest
            = QCryptographicHash::hash(challenge, QCryptographicHash::Md5).toBase64();
        EXPECT_TRUE(opening.expectedReply(kPort).endsWith(
            "\r\n\r\n" + digest + "\r\n" + QByteArray("\x00\xff", 2)));
    }
}

// ---- frames ----

TEST(FrameBytes, WrapsTheUtf8OfTheMessage)
{
    // A frame is a 0x00 byte, the UTF-8 text and a 0xff byte; the euro sign takes 3 bytes, giving
    // 6 in all.
    EXPECT_EQ(frameBytes(QStringLiteral("a\u20ac")),
        QByteArray("\x00"
                   "a\xe2\x82\xac\xff",
            6));
    EXPECT_EQ(frameBytes(QString()), QByteArray("\x00\xff", 2));
}

struct FrameRow
{
    const char *name;
    QByteArray stream;
    QStringList messages;
    // Counts bytes that sit outside any frame and are skipped.
    qsizetype stray;
};

void PrintTo(const FrameRow &row, std::ostream *os)
{
    *os << row.name;
}

class FrameDecoding : public ::testing::TestWithParam<FrameRow>
{
};

// Whole, batched or cut anywhere into two or into single bytes: the same
// messages in the same order.
TEST_P(FrameDecoding, GivesTheSameMessagesHoweverTheStreamIsCut)
{
    const FrameRow &row = GetParam();
    QList<QList<QByteArray>> feedings;
    // Every two-way cut, both ends included, plus one feeding of single bytes; the trace shows the
    // first piece's size.
    for (qsizetype cut = 0; cut <= row.stream.size(); ++cut)
        feedings.append({row.stream.left(cut), row.stream.mid(cut)});
    QList<QByteArray> bytes;
    for (const char c : row.stream)
        bytes.append(QByteArray(1, c));
    feedings.append(bytes);

    for (const QList<QByteArray> &feeding : feedings) {
        SCOPED_TRACE(feeding.first().size());
        frameDecoder decoder;
        QStringList messages;
        for (const QByteArray &piece : feeding)
            ASSERT_TRUE(decoder.feed(piece, messages));
        EXPECT_EQ(messages, row.messages);
        EXPECT_EQ(decoder.strayBytes(), row.stray);
        EXPECT_FALSE(decoder.midFrame());
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, FrameDecoding,
    ::testing::Values(FrameRow{"one", QByteArray("\x00{\"a\":1}\xff", 9), {"{\"a\":1}"}, 0},
        FrameRow{"empty", QByteArray("\x00\xff", 2), {""}, 0},
        FrameRow{
            "batched", QByteArray("\x00one\xff\x00two\xff\x00\xff", 12), {"one", "two", ""}, 0},
        FrameRow{"nonAscii", QByteArray("\x00\xc3\xa4\xe2\x82\xac\xff", 7), {"\u00e4\u20ac"}, 0},
        FrameRow{"strayBytes",
            QByteArray("ab\x00x\xff\xff"
                       "c",
                7),
            {"x"}, 4}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(FrameDecoding, StopsForGoodOnceAnUnfinishedFramePassesTheCap)
{
    frameDecoder decoder(4);
    QStringList messages;
    // With a cap of 4, "abcd" fits exactly and is taken; the pending "ab" is still under the cap,
    // so this feed succeeds.
    EXPECT_TRUE(decoder.feed(QByteArray("\x00"
                                        "abcd\xff\x00"
                                        "ab",
                                 9),
        messages));
    EXPECT_EQ(messages, QStringList{"abcd"});
    // "ab" plus "cde" makes 5 unfinished bytes, over the cap, so the feed fails and the decoder
    // stays failed.
    EXPECT_FALSE(decoder.feed("cde", messages));
    EXPECT_TRUE(decoder.failed());
    // Even a good frame is refused after the failure, and no message is added.
    EXPECT_FALSE(decoder.feed(QByteArray("\x00x\xff", 3), messages));
    EXPECT_EQ(messages, QStringList{"abcd"});
}

// ---- HTTP ----

TEST(PageRequest, DefaultsHostFillsThePortAndCanLeaveLinesOut)
{
    EXPECT_EQ(httpRequestBytes("POST", "/a.txt", kPort, QByteArray("hi")),
        QByteArray("POST /a.txt HTTP/1.1\r\n"
                   "Host: 127.0.0.1:49152\r\n"
                   "Content-Length: 2\r\n"
                   "\r\n"
                   "hi"));
    pageRequest request;
    request.method = "DELETE";
    request.target = "/b";
    request.host.reset();
    request.origin = QByteArray("http://localhost:{port}");
    // Headers are written as given, duplicates included, after Origin; with contentLength off no
    // header of its own is added.
    request.headers = {{"Content-Length", "5"}, {"Content-Length", "5"}};
    request.body = QByteArray("12345");
    request.contentLength = false;
    EXPECT_EQ(request.requestBytes(kPort),
        QByteArray("DELETE /b HTTP/1.1\r\n"
                   "Origin: http://localhost:49152\r\n"
                   "Content-Length: 5\r\n"
                   "Content-Length: 5\r\n"
                   "\r\n"
                   "12345"));
}

TEST(HttpReply, IsCompleteOnlyWithItsContentLengthOrAtTheClose)
{
    const QByteArray ok = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n"
                          "Content-Type: text/html\r\n\r\nhello";
    // Every proper prefix, cut from 0 to one byte short, must be incomplete until all 5 body bytes
    // are in.
    for (qsizetype cut = 0; cut < ok.size(); ++cut) {
        SCOPED_TRACE(cut);
        EXPECT_FALSE(httpReply::parse(ok.left(cut), false).complete);
    }
    const httpReply whole = httpReply::parse(ok, false);
    EXPECT_TRUE(whole.complete);
    EXPECT_EQ(whole.statusLine, "HTTP/1.1 200 OK");
    EXPECT_EQ(whole.statusCode, 200);
    // Header lookup ignores case: "content-type" finds Content-Type.
    EXPECT_EQ(whole.header("content-type"), "text/html");
    EXPECT_EQ(whole.body, "hello");

    const QByteArray noLength = "HTTP/1.1 404 Not Found\r\n\r\n";
    EXPECT_FALSE(httpReply::parse(noLength, false).complete);
    // Without a Content-Length the reply counts as complete only when the caller says the
    // connection has closed.
    EXPECT_TRUE(httpReply::parse(noLength, true).complete);
    const httpReply noContent
        = httpReply::parse("HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n", false);
    // This 204 reply is complete without a Content-Length even though the connection is not marked
    // closed.
    EXPECT_TRUE(noContent.complete);
    EXPECT_FALSE(noContent.hasHeader("Content-Length"));
}

} // namespace
