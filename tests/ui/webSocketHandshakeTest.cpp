/*
 * Tests the webSocketHandshake functions on requests parsed by httpRequestReader, the same way the
 * server parses them. replyHandshake writes the reply headers from Host, Origin and the target. It
 * then appends the base64 MD5 digest of a challenge, followed by CRLF and 00 FF. The challenge is
 * built from the two key numbers that webSocketKeyNumber appends and the last 8 bytes of the raw
 * request. pageKey and frame are checked on their own.
 */
#include "webSocketHandshake.h"
#include "httpRequestReader.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

using namespace webSocketHandshake;

namespace {

const QByteArray key1("4 @1  46546xW%0l 1 5");
const QByteArray key2("12998 5 Y3 1  .P00");
const QByteArray key3("^n:ds[4U");

// Read through the request reader, as the server does.
httpRequest openingRequest(const QList<QByteArray> &headerLines, const QByteArray &keyBytes)
{
    // The key bytes come after the blank line, so they end the raw request and form its last 8
    // bytes.
    QByteArray bytes("GET /ws/preset HTTP/1.1\r\n");
    for (const QByteArray &line : headerLines)
        bytes += line + "\r\n";
    bytes += "\r\n" + keyBytes;
    httpRequestReader reader;
    // The reader has to report Complete, meaning the key bytes were taken as part of the request.
    EXPECT_EQ(reader.feed(bytes), httpRequestReader::Status::Complete);
    return reader.request();
}

QByteArray digestOf(const QByteArray &reply)
{
    // The digest runs from just after the blank line to the next CRLF. For "...\r\n\r\nABC\r\n"
    // followed by 00 FF, the result is "ABC".
    const qsizetype start = reply.indexOf("\r\n\r\n") + 4;
    return reply.mid(start, reply.indexOf("\r\n", start) - start);
}

TEST(WebSocketHandshake, repliesWithTheExactBytes)
{
    // Host and Origin supply the origin and the location in the reply, and the location adds the
    // request target to the host.
    const httpRequest request
        = openingRequest({"Host: 127.0.0.1:49152", "Connection: Upgrade", "Upgrade: WebSocket",
                             "Origin: http://127.0.0.1:49152", "Sec-WebSocket-Key1: " + key1,
                             "Sec-WebSocket-Key2: " + key2},
            key3);
    EXPECT_EQ(replyHandshake(request),
        QByteArray("HTTP/1.1 101 Web Socket Protocol Handshake\r\n"
                   "Upgrade: WebSocket\r\n"
                   "Connection: Upgrade\r\n"
                   "WebSocket-Origin: http://127.0.0.1:49152\r\n"
                   "WebSocket-Location: ws://127.0.0.1:49152/ws/preset\r\n"
                   "\r\n"
                   "OGpLUyd5OkcqQ28sV3hhLQ==\r\n")
            + QByteArray("\x00\xFF", 2));
}

struct digestRow
{
    const char *name;
    QByteArray key1;
    QByteArray digest;
};

TEST(WebSocketHandshake, knownDigests)
{
    const digestRow rows[] = {
        {"both keys", key1, "OGpLUyd5OkcqQ28sV3hhLQ=="},
        {"Key1 without spaces adds nothing", "123456", "XUUtB9aGbiJC7yWHvWvNzQ=="},
        {"only the low 32 bits of Key1 count", "99999999999 1", "kcCVcGJ0x3x4/Q/tZsA7FA=="},
    };
    for (const digestRow &row : rows) {
        SCOPED_TRACE(row.name);
        // These requests have no Host or Origin, since only the digest is compared.
        const httpRequest request
            = openingRequest({"Connection: Upgrade", "Sec-WebSocket-Key1: " + row.key1,
                                 "Sec-WebSocket-Key2: " + key2},
                key3);
        EXPECT_EQ(digestOf(replyHandshake(request)), row.digest);
    }
}

// Every line is still there, empty; the challenge shrinks to the last 8 bytes.
TEST(WebSocketHandshake, missingHeadersGiveEmptyValues)
{
    const httpRequest request
        = openingRequest({"Connection: Upgrade", "Sec-WebSocket-Key2: nospaces"}, key3);
    // Neither key number is usable, so the challenge is key3 alone.
    const QByteArray digest = QCryptographicHash::hash(key3, QCryptographicHash::Md5).toBase64();
    EXPECT_EQ(replyHandshake(request),
        "HTTP/1.1 101 Web Socket Protocol Handshake\r\n"
        "Upgrade: \r\n"
        "Connection: Upgrade\r\n"
        "WebSocket-Origin: \r\n"
        "WebSocket-Location: ws:///ws/preset\r\n"
        "\r\n"
            + digest + "\r\n" + QByteArray("\x00\xFF", 2));

    // A request shorter than 8 bytes lends all of them.
    httpRequest tiny;
    // A request of only 3 bytes has no 8 to give, so all 3 are hashed.
    tiny.raw = "abc";
    EXPECT_EQ(digestOf(replyHandshake(tiny)),
        QCryptographicHash::hash("abc", QCryptographicHash::Md5).toBase64());
}

struct keyNumberRow
{
    const char *name;
    QByteArray value;
    bool usable;
    QByteArray number;
};

TEST(WebSocketHandshake, keyNumbers)
{
    const keyNumberRow rows[] = {
        {"4146546015 / 5", key1, true, QByteArray("\x31\x6E\x41\x13", 4)},
        {"1299853100 / 5 (two spaces in a row count twice)", key2, true,
            QByteArray("\x0F\x7E\xD6\x3C", 4)},
        {"empty", "", false, ""},
        {"no spaces", "123456", false, ""},
        {"spaces without digits", "a b", true, QByteArray(4, '\0')},
        {"tab counts as white space", "8\t", true, QByteArray("\0\0\0\x08", 4)},
        {"low 32 bits: 999999999991 mod 2^32 = 3567587319", "99999999999 1", true,
            QByteArray("\xD4\xA5\x0F\xF7", 4)},
        {"64-bit wrap keeps the low bits", "18446744073709551617 ", true,
            QByteArray("\0\0\0\x01", 4)},
    };
    for (const keyNumberRow &row : rows) {
        SCOPED_TRACE(row.name);
        // The challenge starts as "pre" to show that numbers are appended and that an unusable key
        // appends nothing.
        QByteArray challenge("pre");
        EXPECT_EQ(webSocketKeyNumber(row.value, challenge), row.usable);
        EXPECT_EQ(challenge, "pre" + row.number);
    }
}

TEST(WebSocketHandshake, md5DigestIsAppended)
{
    QByteArray out("x");
    appendMd5Digest("abc", out);
    // The MD5 of "abc" is a well-known digest, and it must be appended as 16 raw bytes, not as hex
    // text.
    EXPECT_EQ(out, "x" + QByteArray::fromHex("900150983cd24fb0d6963f7d28e17f72"));
}

TEST(WebSocketHandshake, pageKeyIsTheLastSegmentWithItsQuery)
{
    // The key is whatever follows the last '/', with its query, case and percent escapes kept as
    // they are; "/ws/" gives the empty key.
    const std::pair<QByteArray, QString> rows[] = {
        {"/ws/preset", "preset"},
        {"/preset", "preset"},
        {"/ws/preset?x=1", "preset?x=1"},
        {"/ws/", ""},
        {"/", ""},
        {"/ws/Preset", "Preset"},
        {"/ws/%C3%A9", "%C3%A9"},
    };
    for (const auto &[target, key] : rows) {
        SCOPED_TRACE(target.toStdString());
        EXPECT_EQ(pageKey(target), key);
    }
}

TEST(WebSocketHandshake, frameWrapsUtf8)
{
    // An empty string still gives a frame, 00 FF. Other text is written as UTF-8 between those two
    // bytes.
    EXPECT_EQ(frame(QString()), QByteArray("\x00\xFF", 2));
    EXPECT_EQ(frame(QString::fromUtf8("é€")), QByteArray("\x00\xC3\xA9\xE2\x82\xAC\xFF", 7));
}

} // namespace
