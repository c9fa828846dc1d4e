/*
 * Drives httpRequestReader through whole, split, capped and broken requests, checking the status
 * each feed returns along with request(), rest() and the raw bytes. A reader is fed bytes until
 * feed reports Complete or a refusal, and from then on its status is fixed. After completion,
 * request() holds the parsed method, target, headers, body and raw bytes, while rest() holds the
 * bytes that came past the request in the feeds up to completion. Tests that need limits pass a
 * header cap, and a body cap as the second argument, to the constructor.
 */
#include "httpRequestReader.h"

#include <gtest/gtest.h>

namespace {

using Status = httpRequestReader::Status;

// An opening handshake is a GET whose Connection is exactly Upgrade and that carries a key header,
// so the reader takes the eight bytes after the blank line as its body.
const QByteArray opening("GET /ws/preset HTTP/1.1\r\n"
                         "Host: 127.0.0.1:49152\r\n"
                         "Connection: Upgrade\r\n"
                         "Upgrade: WebSocket\r\n"
                         "Sec-WebSocket-Key1: 4 @1  46546xW%0l 1 5\r\n"
                         "Sec-WebSocket-Key2: 12998 5 Y3 1  .P00\r\n"
                         "\r\n");
// Exactly eight bytes, the count the reader waits for after an opening's blank line.
const QByteArray key3("^n:ds[4U");
// The explicit length of 4 is needed because the literal starts with a NUL, so built from the
// pointer alone it would hold no bytes. These are sent after the handshake and must land in
// rest(), not in the body.
const QByteArray frameBytes = QByteArray("\x00hi\xFF", 4);

struct formRow
{
    const char *name;
    QByteArray input;
    QByteArray method, target, body, rest;
};

// Valid requests of every shape the server meets; each must complete with the
// body and the bytes after it told apart.
TEST(HttpRequestReader, readsEveryFormWithItsBodyAndTheBytesAfter)
{
    const formRow rows[] = {
        {"plain GET, query kept", "GET /a/b.html?x=1&y HTTP/1.1\r\nHost: h\r\n\r\n", "GET",
            "/a/b.html?x=1&y", "", ""},
        {"GET without headers", "GET / HTTP/1.0\r\n\r\n", "GET", "/", "", ""},
        {"POST with its body", "POST /f.txt HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello", "POST",
            "/f.txt", "hello", ""},
        {"POST, bytes after the body", "POST /f HTTP/1.1\r\ncontent-length: 2\r\n\r\nabGET", "POST",
            "/f", "ab", "GET"},
        {"POST with an empty body", "POST /f HTTP/1.1\r\nContent-Length: 0\r\n\r\n", "POST", "/f",
            "", ""},
        {"DELETE", "DELETE /old.txt HTTP/1.1\r\nHost: h\r\n\r\n", "DELETE", "/old.txt", "", ""},
        {"GET with a body takes it", "GET /x HTTP/1.1\r\nContent-Length: 3\r\n\r\nabcdef", "GET",
            "/x", "abc", "def"},
        {"opening: 8 key bytes, then frames", opening + key3 + frameBytes, "GET", "/ws/preset",
            key3, frameBytes},
        {"opening with Key2 only",
            "GET /ws/k HTTP/1.1\r\nConnection: Upgrade\r\nSec-WebSocket-Key2: 1 2\r\n\r\n12345678x",
            "GET", "/ws/k", "12345678", "x"},
        {"Connection: Upgrade without keys ends at the blank line",
            "GET /ws/k HTTP/1.1\r\nConnection: Upgrade\r\n\r\n12345678", "GET", "/ws/k", "",
            "12345678"},
        {"Connection not exactly Upgrade is no opening",
            "GET /ws/k HTTP/1.1\r\nConnection: keep-alive, Upgrade\r\nSec-WebSocket-Key1: 1 "
            "2\r\n\r\n12345678",
            "GET", "/ws/k", "", "12345678"},
        {"a POST is never an opening",
            "POST /k HTTP/1.1\r\nConnection: Upgrade\r\nSec-WebSocket-Key1: 1 2\r\n"
            "Content-Length: 1\r\n\r\nz12345678",
            "POST", "/k", "z", "12345678"},
    };
    for (const formRow &row : rows) {
        SCOPED_TRACE(row.name);
        httpRequestReader reader;
        ASSERT_EQ(reader.feed(row.input), Status::Complete);
        EXPECT_EQ(reader.request().method, row.method);
        EXPECT_EQ(reader.request().target, row.target);
        EXPECT_EQ(reader.request().body, row.body);
        EXPECT_EQ(reader.rest(), row.rest);
        // Raw plus rest gives back the input byte for byte, so nothing is dropped or repeated at
        // the boundary; in the row with bytes after the body, raw ends at "ab" and rest is "GET".
        EXPECT_EQ(reader.request().raw + reader.rest(), row.input);
        // In every row the body is the tail of raw, the eight key bytes of an opening included.
        EXPECT_TRUE(reader.request().raw.endsWith(row.body));
    }
}

// Lookups ignore case and trim spaces and tabs on both sides of a value. A present empty header
// and a missing one both read as "", so only hasHeader tells them apart, and the first of repeated
// headers wins.
TEST(HttpRequestReader, headersAreFoundWithoutRegardToCaseAndTrimmed)
{
    httpRequestReader reader;
    ASSERT_EQ(reader.feed("GET / HTTP/1.1\r\nhOsT: \t 127.0.0.1:1 \t\r\nX-Empty:\r\n"
                          "Origin: a\r\nOrigin: b\r\n\r\n"),
        Status::Complete);
    const httpRequest &request = reader.request();
    EXPECT_EQ(request.header("Host"), "127.0.0.1:1");
    EXPECT_TRUE(request.hasHeader("x-empty"));
    EXPECT_EQ(request.header("X-Empty"), "");
    EXPECT_FALSE(request.hasHeader("Referer"));
    EXPECT_EQ(request.header("Referer"), "");
    EXPECT_EQ(request.header("Origin"), "a");
}

// A request cut anywhere, even inside the CR LF pairs or the key bytes,
// completes exactly once and reads as the whole.
TEST(HttpRequestReader, aRequestSplitAtAnyByteCompletesOnceAsTheWhole)
{
    const QByteArray requests[] = {
        "POST /data/a.json HTTP/1.1\r\nHost: 127.0.0.1:49152\r\nContent-Length: 4\r\n\r\n{}\r\n"
        "extra",
        opening + key3 + frameBytes,
        "GET /index.html HTTP/1.1\r\nHost: localhost:49152\r\n\r\n",
    };
    for (const QByteArray &input : requests) {
        httpRequestReader whole;
        ASSERT_EQ(whole.feed(input), Status::Complete);
        // Size is where the request ends in input, so any cut at or past it hands the whole
        // request to the first feed. For the POST, size is input.size() minus the 5 bytes of
        // "extra"; a cut at input.size() - 3 leaves rest() as "ex", and any earlier cut leaves all
        // of "extra".
        const qsizetype size = whole.request().raw.size();
        // At cut 0 the first piece is empty and must still give NeedMore; at input.size() the
        // second piece is empty.
        for (qsizetype cut = 0; cut <= input.size(); ++cut) {
            SCOPED_TRACE(input.left(24).toStdString() + " cut at " + std::to_string(cut));
            httpRequestReader reader;
            int completions = 0;
            for (const QByteArray &piece : {input.left(cut), input.mid(cut)}) {
                const Status before = reader.status();
                const Status status = reader.feed(piece);
                ASSERT_TRUE(status == Status::NeedMore || status == Status::Complete);
                // Only the feed that moves the reader from NeedMore to Complete counts, so a
                // second Complete after the request ended adds nothing.
                completions += before == Status::NeedMore && status == Status::Complete;
            }
            EXPECT_EQ(completions, 1);
            EXPECT_EQ(reader.request().raw, whole.request().raw);
            EXPECT_EQ(reader.request().body, whole.request().body);
            EXPECT_EQ(reader.request().headers, whole.request().headers);
            // Completed by the first piece, the second is not the reader's any more.
            EXPECT_EQ(reader.rest(), cut >= size ? input.mid(size, cut - size) : whole.rest());
        }
    }
}

TEST(HttpRequestReader, anOpeningWaitsForItsKeyBytesInLaterFeeds)
{
    httpRequestReader reader;
    // The headers end at the blank line, but the opening still lacks its key bytes. Feeds of five
    // and then three bytes are needed, and the surplus of the last feed becomes rest().
    EXPECT_EQ(reader.feed(opening), Status::NeedMore);
    EXPECT_EQ(reader.feed(key3.left(5)), Status::NeedMore);
    EXPECT_EQ(reader.feed(key3.mid(5) + frameBytes), Status::Complete);
    EXPECT_EQ(reader.request().body, key3);
    EXPECT_EQ(reader.request().raw, opening + key3);
    EXPECT_EQ(reader.rest(), frameBytes);
}

TEST(HttpRequestReader, afterTheEndFurtherBytesChangeNothing)
{
    const QByteArray get("GET / HTTP/1.1\r\n\r\n");
    httpRequestReader done;
    // Completion puts "a" in rest(), and the later "b" goes into neither raw nor rest().
    ASSERT_EQ(done.feed(get + "a"), Status::Complete);
    EXPECT_EQ(done.feed("b"), Status::Complete);
    EXPECT_EQ(done.request().raw, get);
    EXPECT_EQ(done.rest(), "a");

    httpRequestReader broken;
    // A refusal is final as well: a valid request fed after it is not parsed, and nothing is kept
    // as rest.
    ASSERT_EQ(broken.feed("GET /\r\n\r\n"), Status::Malformed);
    EXPECT_EQ(broken.feed(get), Status::Malformed);
    EXPECT_EQ(broken.rest(), "");
}

struct malformedRow
{
    const char *name;
    QByteArray input;
};

TEST(HttpRequestReader, refusesMalformedRequests)
{
    // The two NUL rows give their lengths, 21 and 24, because the embedded NUL would otherwise end
    // the literal early. A repeated Content-Length is refused even when the values agree, and an
    // opening may not carry one at all.
    const malformedRow rows[] = {
        {"method with a colon", "GE:T / HTTP/1.1\r\n\r\n"},
        {"method with a byte past ASCII", "G\xC9T / HTTP/1.1\r\n\r\n"},
        {"no request line", "\r\nGET / HTTP/1.1\r\n\r\n"},
        {"request line without version", "GET /\r\n\r\n"},
        {"bad version", "GET / HTTX/1.1\r\n\r\n"},
        {"version without minor", "GET / HTTP/1.\r\n\r\n"},
        {"two spaces", "GET  / HTTP/1.1\r\n\r\n"},
        {"space in the target", "GET /a b HTTP/1.1\r\n\r\n"},
        {"header line without colon", "GET / HTTP/1.1\r\nHost 127.0.0.1\r\n\r\n"},
        {"header without a name", "GET / HTTP/1.1\r\n: x\r\n\r\n"},
        {"folded header line", "GET / HTTP/1.1\r\nA: b\r\n c\r\n\r\n"},
        {"space before the colon", "GET / HTTP/1.1\r\nHost : h\r\n\r\n"},
        {"NUL in the target", QByteArray("GET /a\0b HTTP/1.1\r\n\r\n", 21)},
        {"NUL in a value", QByteArray("GET / HTTP/1.1\r\nA: \0\r\n\r\n", 24)},
        {"bare LF", "GET / HTTP/1.1\nHost: h\n\n"},
        {"bare CR", "GET / HTTP/1.1\rHost: h\r\n\r\n"},
        {"Content-Length not a number", "POST / HTTP/1.1\r\nContent-Length: 1a\r\n\r\nx"},
        {"Content-Length negative", "POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n"},
        {"Content-Length empty", "POST / HTTP/1.1\r\nContent-Length:\r\n\r\n"},
        {"Content-Length with a sign", "POST / HTTP/1.1\r\nContent-Length: +1\r\n\r\nx"},
        {"Content-Length overflowing",
            "POST / HTTP/1.1\r\nContent-Length: 99999999999999999999999\r\n\r\n"},
        {"Content-Length repeated equal",
            "POST / HTTP/1.1\r\nContent-Length: 1\r\ncontent-length: 1\r\n\r\nx"},
        {"Content-Length repeated on a GET",
            "GET / HTTP/1.1\r\nContent-Length: 0\r\nContent-Length: 0\r\n\r\n"},
        {"opening with a Content-Length",
            "GET /ws/k HTTP/1.1\r\nConnection: Upgrade\r\nSec-WebSocket-Key1: 1 2\r\n"
            "Content-Length: 0\r\n\r\n12345678"},
    };
    for (const malformedRow &row : rows) {
        SCOPED_TRACE(row.name);
        httpRequestReader reader;
        EXPECT_EQ(reader.feed(row.input), Status::Malformed);
    }
}

// A client that never sends the blank line, or sends a NUL or a bare LF, is
// refused at once rather than held open until the cap.
TEST(HttpRequestReader, refusesABrokenHeaderBeforeItsEnd)
{
    httpRequestReader nul;
    // The header has no blank line yet, but the NUL in the next feed is refused at once.
    EXPECT_EQ(nul.feed("GET / HTTP/1.1\r\nA: b"), Status::NeedMore);
    EXPECT_EQ(nul.feed(QByteArray(1, '\0')), Status::Malformed);

    httpRequestReader bareLf;
    // The CR ending the first feed is held until the next byte, where it pairs with the LF; the
    // bare LF after "A: b" is then refused.
    EXPECT_EQ(bareLf.feed("GET / HTTP/1.1\r"), Status::NeedMore);
    EXPECT_EQ(bareLf.feed("\nA: b\n"), Status::Malformed);
}

TEST(HttpRequestReader, theHeaderCapCountsTheWholeHeaderSection)
{
    // This is nineteen bytes: the 16-byte request line with its CR LF, plus the 3 bytes of "X: ".
    const QByteArray start("GET / HTTP/1.1\r\nX: ");
    const qsizetype cap = 64;
    // 19 plus 41 filler bytes plus the 4 bytes of CR LF CR LF make 64, so the cap counts the
    // closing blank line and a header of exactly the cap passes.
    const QByteArray atCap = start + QByteArray(cap - start.size() - 4, 'a') + "\r\n\r\n";
    ASSERT_EQ(atCap.size(), cap);

    httpRequestReader fits(cap);
    EXPECT_EQ(fits.feed(atCap + "after"), Status::Complete);
    EXPECT_EQ(fits.rest(), "after");

    httpRequestReader over(cap);
    // One more filler byte makes 65, one past the cap, and the request is refused although its
    // blank line arrives in the same feed.
    EXPECT_EQ(
        over.feed(start + QByteArray(cap - start.size() - 3, 'a') + "\r\n\r\n"), Status::Malformed);

    // Without a blank line the header is refused once it passes the cap.
    httpRequestReader endless(cap);
    // 19 plus 45 bytes fill the cap with no line end, so the reader still waits, and the 65th byte
    // refuses it.
    const QByteArray filler = start + QByteArray(cap - start.size(), 'a');
    EXPECT_EQ(endless.feed(filler), Status::NeedMore);
    EXPECT_EQ(endless.feed("a"), Status::Malformed);
}

struct bodyRuleRow
{
    const char *name;
    QByteArray header;
    Status status;
};

// Decided at the blank line: the body is neither awaited nor held.
TEST(HttpRequestReader, aRequestRefusedForItsHeaderIsDecidedAtTheBlankLine)
{
    const qsizetype bodyCap = 100;
    // The method is judged before the body length: lower-case "get" is refused, and OPTIONS with
    // 101 bytes is MethodNotAllowed rather than TooLarge. A second Host is Ambiguous whether or
    // not it matches, even on a POST with its length or on an opening.
    const bodyRuleRow rows[] = {
        {"POST without Content-Length", "POST /f HTTP/1.1\r\nHost: h\r\n\r\n",
            Status::LengthRequired},
        {"POST above the cap", "POST /f HTTP/1.1\r\nHost: h\r\nContent-Length: 101\r\n\r\n",
            Status::TooLarge},
        {"GET with a body above the cap",
            "GET /f HTTP/1.1\r\nHost: h\r\nContent-Length: 101\r\n\r\n", Status::TooLarge},
        {"POST at the cap awaits its body",
            "POST /f HTTP/1.1\r\nHost: h\r\nContent-Length: 100\r\n\r\n", Status::NeedMore},
        {"HEAD", "HEAD /f HTTP/1.1\r\nHost: h\r\n\r\n", Status::MethodNotAllowed},
        {"PUT with a body", "PUT /f HTTP/1.1\r\nHost: h\r\nContent-Length: 1\r\n\r\n",
            Status::MethodNotAllowed},
        {"method in lower case", "get /f HTTP/1.1\r\nHost: h\r\n\r\n",
            Status::MethodNotAllowed},
        {"OPTIONS above the body cap",
            "OPTIONS /f HTTP/1.1\r\nHost: h\r\nContent-Length: 101\r\n\r\n",
            Status::MethodNotAllowed},
        {"Host twice, the same", "GET /f HTTP/1.1\r\nHost: h\r\nHost: h\r\n\r\n",
            Status::Ambiguous},
        {"Host twice, ours first",
            "GET /f HTTP/1.1\r\nHost: h\r\nX: y\r\nhOST: evil.example\r\n\r\n",
            Status::Ambiguous},
        {"Host twice on a POST with its length",
            "POST /f HTTP/1.1\r\nHost: h\r\nContent-Length: 3\r\nHost: h\r\n\r\n",
            Status::Ambiguous},
        {"Host twice on an opening",
            "GET /f HTTP/1.1\r\nHost: h\r\nConnection: Upgrade\r\nSec-WebSocket-Key1: 1 2\r\n"
            "Host: h\r\n\r\n",
            Status::Ambiguous},
    };
    for (const bodyRuleRow &row : rows) {
        SCOPED_TRACE(row.name);
        httpRequestReader reader(64 * 1024, bodyCap);
        EXPECT_EQ(reader.feed(row.header), row.status);
        // A refused request still keeps its parsed method, target and first Host; the expected
        // method is read off the row as the bytes before the first space.
        EXPECT_EQ(reader.request().method, row.header.left(row.header.indexOf(' ')));
        EXPECT_EQ(reader.request().target, "/f");
        EXPECT_EQ(reader.request().header("Host"), "h");
        EXPECT_EQ(reader.rest(), "");
    }

    httpRequestReader atCap(64 * 1024, bodyCap);
    atCap.feed("POST /f HTTP/1.1\r\nContent-Length: 100\r\n\r\n");
    // 99 bytes leave one to go. Of "bc", the b completes the 100-byte body and the c stays in
    // rest().
    EXPECT_EQ(atCap.feed(QByteArray(99, 'b')), Status::NeedMore);
    EXPECT_EQ(atCap.feed("bc"), Status::Complete);
    EXPECT_EQ(atCap.request().body, QByteArray(100, 'b'));
    EXPECT_EQ(atCap.rest(), "c");
}

} // namespace
