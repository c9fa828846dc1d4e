/*
 * Exercises the page server end to end through pagesFixture: each test sends raw request bytes
 * with exchange, compares the exact reply bytes and whether the connection closed, and often
 * inspects the folder on disk afterwards. GET answers come from a cache filled at start, so later
 * disk changes, POST writes and DELETE removals leave cached replies as they were.
 * limitedCacheTest starts its own server with small cache limits to reach files served from disk.
 * Content types, listings, write targets, Host and Origin checks, body limits and refusals are
 * also covered.
 */
#include "pagesFixture.h"

#include <QHostAddress>

namespace {

using httpServerTest = pagesFixture;

TEST_F(httpServerTest, servesACachedFileWithExactHeadersAndClosesAfterIt)
{
    const QByteArray expected = okReply("text/html", "<html>index</html>");
    // The target with a query must give the same bytes, so the query plays no part in the lookup.
    for (const QByteArray target : {"/index.html", "/index.html?v=2"}) {
        SCOPED_TRACE(target.toStdString());
        const auto result = exchange(request("GET", target));
        EXPECT_EQ(result.received, expected);
        EXPECT_TRUE(result.closed);
    }
}

TEST_F(httpServerTest, judgesTheContentTypeByTheFileNameAlone)
{
    const struct
    {
        QByteArray target;
        QString file;
        QByteArray type;
    } rows[] = {
        {"/index.html", "index.html", "text/html"},
        {"/README", "README", "text/html"},
        // A dot in a folder's name says nothing of the file.
        {"/v1.2/page", "v1.2/page", "text/html"},
        {"/sub/page.html", "sub/page.html", "text/html"},
        {"/logo.png", "logo.png", "image/png"},
        {"/photo.small.jpg", "photo.small.jpg", "image/small.jpg"},
        {"/app.js", "app.js", "application/x-javascript; charset=utf-8"},
        {"/app.js?x=.png", "app.js", "application/x-javascript; charset=utf-8"},
        {"/data.json", "data.json", "application/x-javascript; charset=utf-8"},
        {"/cache.manifest", "cache.manifest", "text/cache-manifest"},
        {"/style.css", "style.css", "text/plain"},
        {"/alpha.txt", "alpha.txt", "text/plain"},
        {"/sub/alias.txt", "alpha.txt", "text/plain"},
    };
    // The type depends only on the last path component. A name without a dot is served as
    // text/html, and "/app.js?x=.png" stays script because the query is ignored. The alias link is
    // served with the bytes of alpha.txt.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.target.toStdString());
        EXPECT_EQ(exchange(request("GET", row.target)).received,
            okReply(row.type, read("html/" + row.file).value_or("?")));
    }
}

TEST_F(httpServerTest, answersNotFoundForWhatTheStartUpCacheDoesNotHold)
{
    // None of these is in the cache: another case, doubled slashes, dot segments plain or encoded,
    // hidden names, the out.txt and outdir entries, bad or NUL escapes, and a target without its
    // leading slash.
    for (const QByteArray target : {"/missing.html", "/INDEX.html", "//index.html",
             "/sub/../index.html", "/.hidden", "/.hiddenDir/page.html", "/out.txt", "/outdir",
             "/outdir/secret.txt", "/../outside.txt", "/%2e%2e/outside.txt", "/..%5coutside.txt",
             "/sub/../../outside.txt", "/%ff.html", "/index.html%00", "index.html"}) {
        SCOPED_TRACE(target.toStdString());
        const auto result = exchange(request("GET", target));
        EXPECT_EQ(result.received, kNotFound);
        EXPECT_TRUE(result.closed);
    }
}

TEST_F(httpServerTest, servesFilesAsTheyWereAtStart)
{
    // These changes come after the server started, so the new file stays unknown, the rewritten
    // one keeps its first content, and the removed one is still served.
    ASSERT_TRUE(write("html/new.html", "new"));
    ASSERT_TRUE(write("html/index.html", "rewritten"));
    ASSERT_TRUE(QFile::remove(rootPath("html/app.js")));

    EXPECT_EQ(exchange(request("GET", "/new.html")).received, kNotFound);
    EXPECT_EQ(exchange(request("GET", "/index.html")).received,
        okReply("text/html", "<html>index</html>"));
    EXPECT_EQ(exchange(request("GET", "/app.js")).received,
        okReply("application/x-javascript; charset=utf-8", "var page = 1;"));
}

// A server on a folder of its own with small cache limits; every file is
// rewritten on disk after the start, so a reply tells whether the file was
// cached (its first bytes) or read from disk (the second).
class limitedCacheTest : public pagesFixture
{
protected:
    // The server is built only after the 'a' versions exist, so its cache can only have seen
    // those. The 'b' versions written afterwards are what a read from disk returns.
    void start(const QList<QPair<QString, qint64>> &sizes, const pageCacheLimits &limits)
    {
        for (const auto &[name, size] : sizes)
            ASSERT_TRUE(write("limited/" + name, content('a', size)));
        server = std::make_unique<recordingServer>(nullptr, rootPath("limited"), limits);
        ASSERT_NE(port(), 0);
        for (const auto &[name, size] : sizes)
            ASSERT_TRUE(write("limited/" + name, content('b', size)));
    }
    static QByteArray content(char first, qint64 size)
    {
        QByteArray bytes(size, first);
        // Every 997th byte from index 1 becomes a digit of its index (byte 1 is '1', byte 998 is
        // '8'), so misplaced or repeated pieces show up as a mismatch.
        for (qint64 i = 1; i < size; i += 997)
            bytes[i] = char('0' + i % 10); // not one byte repeated
        return bytes;
    }
    // 'a' when the cached bytes came, 'b' when the file on disk did, '?'
    // for any other reply.
    char servedFrom(const QByteArray &name, qint64 size) const
    {
        const auto result = exchange(request("GET", "/" + name));
        // Only an exact text/plain reply counts; a reply that is cut short or mixes both versions
        // gives '?'.
        for (const char first : {'a', 'b'}) {
            if (result.received == okReply("text/plain", content(first, size)))
                return first;
        }
        return '?';
    }
};

TEST_F(limitedCacheTest, aFileLargerThanItsLimitIsServedWholeFromDisk)
{
    // The first limit applies per file and is inclusive: 1000 bytes are cached, 1001 are not. The
    // 3 MiB file checks that a whole reply read from disk arrives intact.
    constexpr qint64 large = 3 * 1024 * 1024; // many pieces and socket buffers
    start({{"small.txt", 10}, {"atLimit.txt", 1000}, {"overLimit.txt", 1001}, {"large.txt", large}},
        {1000, 64 * 1024 * 1024});
    EXPECT_EQ(servedFrom("small.txt", 10), 'a');
    EXPECT_EQ(servedFrom("atLimit.txt", 1000), 'a');
    EXPECT_EQ(servedFrom("overLimit.txt", 1001), 'b');
    EXPECT_EQ(servedFrom("large.txt", large), 'b');
}

TEST_F(limitedCacheTest, filesPastTheTotalLimitAreServedFromDisk)
{
    // Each 100-byte file fits the per-file limit, but a total of 250 holds only two of them. Which
    // two come from the cache is not checked.
    start({{"1.txt", 100}, {"2.txt", 100}, {"3.txt", 100}, {"4.txt", 100}}, {100, 250});
    QString sources;
    for (const QByteArray name : {"1.txt", "2.txt", "3.txt", "4.txt"})
        sources += QLatin1Char(servedFrom(name, 100));
    EXPECT_EQ(sources.count('a'), 2) << sources.toStdString();
    EXPECT_EQ(sources.count('b'), 2) << sources.toStdString();
}

// What the cache left on disk is still only what was there at start and
// stays inside the folder.
TEST_F(limitedCacheTest, aFileLeftOnDiskIsNotFoundOnceGoneOrLeadingOut)
{
    // With a per-file limit of 10, both 20-byte files stay on disk. A disk file is served only if
    // it was known at start, is still there and does not lead out of the folder.
    start({{"gone.txt", 20}, {"linked.txt", 20}}, {10, 1000});
    ASSERT_TRUE(write("limited/later.txt", content('b', 20)));
    ASSERT_TRUE(QFile::remove(rootPath("limited/gone.txt")));
    ASSERT_TRUE(QFile::remove(rootPath("limited/linked.txt")));
    ASSERT_TRUE(QFile::link(rootPath("outside.txt"), rootPath("limited/linked.txt")));
    for (const QByteArray target : {"/later.txt", "/gone.txt", "/linked.txt"}) {
        SCOPED_TRACE(target.toStdString());
        EXPECT_EQ(exchange(request("GET", target)).received, kNotFound);
    }
}

TEST_F(httpServerTest, listsTheVisibleRegularFilesOfAFolderAsJson)
{
    const struct
    {
        QByteArray target;
        QByteArray body;
    } rows[] = {
        // Names escaped, sorted regardless of case; folders, hidden files and
        // links leading out left out.
        {"/",
            R"({"files":["alpha.txt","app.js","cache.manifest","data.json","index.html",)"
            R"("logo.png","photo.small.jpg","q\"uo\\te.txt","README","style.css","Zeta.txt"]})"},
        {"/sub", R"({"files":["alias.txt","page.html"]})"},
        {"/sub/", R"({"files":["alias.txt","page.html"]})"},
        {"/v1.2?x=1", R"({"files":["page"]})"},
        {"/empty", R"({"files":[]})"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.target.toStdString());
        // Listings are text/plain, and a folder may be named with or without a trailing slash and
        // with a query.
        EXPECT_EQ(exchange(request("GET", row.target)).received, okReply("text/plain", row.body));
    }
}

TEST_F(httpServerTest, writesAndRemovesFilesInsideWithoutTouchingTheCache)
{
    const struct
    {
        QByteArray method;
        QByteArray target;
        std::optional<QByteArray> body;
        QByteArray reply;
    } steps[] = {
        {"POST", "/new.txt", "abc", kNoContent},
        {"POST", "/style.css", "changed", kNoContent},
        {"POST", "/sub/a+b%20c.txt", "plus", kNoContent},
        {"POST", "/nofolder/x.txt", "x", kServerError},
        {"DELETE", "/app.js", std::nullopt, kNoContent},
        {"DELETE", "/app.js", std::nullopt, kNotFound},
        {"DELETE", "/empty", std::nullopt, kServerError},
    };
    // The steps run in order. The second DELETE of app.js finds it gone, a missing parent folder
    // gives a server error and is not created, and a folder cannot be removed.
    for (const auto &step : steps) {
        SCOPED_TRACE((step.method + " " + step.target).toStdString());
        const auto result = exchange(request(step.method, step.target, step.body));
        EXPECT_EQ(result.received, step.reply);
        EXPECT_TRUE(result.closed);
    }
    EXPECT_EQ(read("html/new.txt"), "abc");
    EXPECT_EQ(read("html/style.css"), "changed");
    // Writing percent-decodes the target, so "%20" becomes a space, while "+" is kept as it is.
    EXPECT_EQ(read("html/sub/a+b c.txt"), "plus");
    EXPECT_FALSE(QFileInfo::exists(rootPath("html/nofolder")));
    EXPECT_FALSE(QFileInfo::exists(rootPath("html/app.js")));
    EXPECT_TRUE(QFileInfo(rootPath("html/empty")).isDir());

    // GET still answers from the start-up cache: new.txt is unknown, style.css keeps its old text,
    // and the removed app.js is still served.
    EXPECT_EQ(exchange(request("GET", "/new.txt")).received, kNotFound);
    EXPECT_EQ(exchange(request("GET", "/style.css")).received, okReply("text/plain", "p { }"));
    EXPECT_EQ(exchange(request("GET", "/app.js")).received,
        okReply("application/x-javascript; charset=utf-8", "var page = 1;"));
}

TEST_F(httpServerTest, refusesWritesThatLeaveThePagesFolder)
{
    // The listings, hidden entries included, are taken first so that any entry a refused request
    // creates or removes shows up afterwards.
    const QStringList rootBefore = QDir(rootPath("")).entryList(QDir::AllEntries | QDir::Hidden);
    const QStringList pagesBefore
        = QDir(rootPath("html")).entryList(QDir::AllEntries | QDir::Hidden);

    for (const QByteArray method : {"POST", "DELETE"}) {
        // Refused targets include dot segments (plain, encoded or with backslashes), links even
        // when they point inside, anything under outdir, a query, NUL or invalid escapes, the
        // folder itself, and a target without its leading slash.
        for (const QByteArray target : {"/../x", "/%2e%2e/x", "/..\\x", "/..%5cx", "/sub/../../x",
                 "/sub/..%2f..%2fx", "/out.txt", "/sub/alias.txt", "/outdir/secret.txt",
                 "/outdir/x", "/x?y=1", "/%00x", "/%ff", "/", "/sub/..", "x"}) {
            SCOPED_TRACE((method + " " + target).toStdString());
            const auto result = exchange(request(method, target, "written"));
            EXPECT_EQ(result.received, kForbidden);
            EXPECT_TRUE(result.closed);
        }
    }
    EXPECT_EQ(QDir(rootPath("")).entryList(QDir::AllEntries | QDir::Hidden), rootBefore);
    EXPECT_EQ(QDir(rootPath("html")).entryList(QDir::AllEntries | QDir::Hidden), pagesBefore);
    EXPECT_EQ(QDir(rootPath("outsideDir")).entryList(QDir::Files), QStringList{"secret.txt"});
    EXPECT_EQ(read("outside.txt"), "outside");
    EXPECT_EQ(read("outsideDir/secret.txt"), "secret");
    // The links themselves are still there, so DELETE did not remove them.
    EXPECT_TRUE(QFileInfo(rootPath("html/out.txt")).isSymLink());
    EXPECT_TRUE(QFileInfo(rootPath("html/sub/alias.txt")).isSymLink());
    EXPECT_EQ(read("html/alpha.txt"), "a");
}

TEST_F(httpServerTest, servesOnlyRequestsNamingItselfAndWritesOnlyFromItsOrigin)
{
    // All rows but the last two are refused. The Host may be missing, foreign, without a port or
    // with another port. For writes, an Origin that is not http with our host and port is refused
    // as well, "null" included.
    const std::optional<QByteArray> noOrigin;
    const struct
    {
        QByteArray method;
        QByteArray target;
        std::optional<QByteArray> host;
        std::optional<QByteArray> origin;
        QByteArray reply;
    } rows[] = {
        {"GET", "/alpha.txt", "evil.example:{port}", noOrigin, kForbidden},
        {"GET", "/alpha.txt", std::nullopt, noOrigin, kForbidden},
        {"GET", "/alpha.txt", "127.0.0.1:1", noOrigin, kForbidden},
        {"GET", "/alpha.txt", "127.0.0.1", noOrigin, kForbidden},
        {"GET", "/alpha.txt", "localhost.evil.example:{port}", noOrigin, kForbidden},
        {"POST", "/new.txt", "evil.example:{port}", "http://127.0.0.1:{port}", kForbidden},
        {"POST", "/new.txt", "127.0.0.1:{port}", "http://evil.example", kForbidden},
        {"POST", "/new.txt", "127.0.0.1:{port}", "http://127.0.0.1:1", kForbidden},
        {"POST", "/new.txt", "127.0.0.1:{port}", "https://127.0.0.1:{port}", kForbidden},
        {"POST", "/new.txt", "127.0.0.1:{port}", "null", kForbidden},
        {"DELETE", "/app.js", "127.0.0.1:{port}", "http://evil.example", kForbidden},
        // Reading needs no origin of ours; writing may name either form of it.
        {"GET", "/alpha.txt", "localhost:{port}", "http://evil.example",
            okReply("text/plain", "a")},
        {"POST", "/mine.txt", "localhost:{port}", "http://localhost:{port}", kNoContent},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE((row.method + " " + row.host.value_or("(no host)") + " "
            + row.origin.value_or("(no origin)"))
                         .toStdString());
        // The request is built field by field, so Host and Origin can be left out or set to any
        // value.
        pageclient::pageRequest forged;
        forged.method = row.method;
        forged.target = row.target;
        forged.host = row.host;
        forged.origin = row.origin;
        if (row.method == "POST")
            forged.body = "written";
        EXPECT_EQ(exchange(forged.requestBytes(port())).received, row.reply);
    }
    // The refused POST and DELETE left the disk unchanged, while the one accepted POST wrote
    // mine.txt.
    EXPECT_FALSE(QFileInfo::exists(rootPath("html/new.txt")));
    EXPECT_TRUE(QFileInfo::exists(rootPath("html/app.js")));
    EXPECT_EQ(read("html/mine.txt"), "written");
}

TEST_F(httpServerTest, refusesABodyWithoutLengthOrAboveTheCapWithoutWriting)
{
    // A body is sent without its Content-Length, which earns 411.
    pageclient::pageRequest unmeasured;
    unmeasured.method = "POST";
    unmeasured.target = "/style.css";
    unmeasured.body = "abc";
    unmeasured.contentLength = false;
    EXPECT_EQ(exchange(unmeasured.requestBytes(port())).received, kLengthRequired);

    // Refused at the header: the body is never awaited.
    pageclient::pageRequest oversized;
    oversized.method = "POST";
    oversized.target = "/style.css";
    // One byte past 8 MiB is announced but no body follows; the reply still comes, and style.css
    // is untouched.
    oversized.headers = {{"Content-Length", QByteArray::number(8 * 1024 * 1024 + 1)}};
    EXPECT_EQ(exchange(oversized.requestBytes(port())).received, kPayloadTooLarge);
    EXPECT_EQ(read("html/style.css"), "p { }");

    // Exactly 8 MiB is accepted and written in full, so the cap is inclusive.
    const QByteArray atCap(8 * 1024 * 1024, 'x');
    EXPECT_EQ(exchange(request("POST", "/big.bin", atCap)).received, kNoContent);
    EXPECT_EQ(read("html/big.bin"), atCap);
}

TEST_F(httpServerTest, closesWithoutReplyOnAMalformedRequest)
{
    const QByteArray host = "Host: 127.0.0.1:" + QByteArray::number(port()) + "\r\n";
    // Every row is malformed: no version, a header without a colon, a repeated Content-Length, a
    // negative one, a NUL in a value, 70 KiB of header with no blank line, and bytes that are no
    // request at all. The server closes with no reply.
    const QByteArray rows[] = {
        "GET /index.html\r\n" + host + "\r\n",
        "GET /index.html HTTP/1.1\r\n" + host + "no colon\r\n\r\n",
        "POST /x.txt HTTP/1.1\r\n" + host + "Content-Length: 1\r\nContent-Length: 1\r\n\r\nx",
        "POST /x.txt HTTP/1.1\r\n" + host + "Content-Length: -1\r\n\r\n",
        "GET /index.html HTTP/1.1\r\n" + host + "X: a" + QByteArray(1, '\0') + "b\r\n\r\n",
        "GET /index.html HTTP/1.1\r\n" + host + "X: " + QByteArray(70 * 1024, 'a'),
        QByteArray("\x00\xff", 2),
    };
    for (const QByteArray &bytes : rows) {
        SCOPED_TRACE(bytes.left(40).toStdString());
        const auto result = exchange(bytes);
        EXPECT_EQ(result.received, QByteArray());
        EXPECT_TRUE(result.closed);
    }
    EXPECT_FALSE(QFileInfo::exists(rootPath("html/x.txt")));
}

// Refused with a status, so that a client is told rather than cut off; the
// connection ends after it.
TEST_F(httpServerTest, answersAMethodNotServedAndARepeatedHostWithAStatus)
{
    const QByteArray host = "Host: 127.0.0.1:" + QByteArray::number(port()) + "\r\n";
    const QByteArray notAllowed("HTTP/1.1 405 Method Not Allowed\r\nAllow: GET, POST, DELETE\r\n"
                                "Content-Length: 0\r\nConnection: close\r\n\r\n");
    const QByteArray badRequest(
        "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    // The PUT announcing 100 bytes it never sends still gets its answer, since the method is
    // refused at the blank line. A repeated Host gets 400 whether or not it matches.
    const struct
    {
        const char *name;
        QByteArray bytes;
        QByteArray reply;
    } rows[] = {
        {"HEAD", "HEAD /index.html HTTP/1.1\r\n" + host + "\r\n", notAllowed},
        {"PUT", "PUT /x.txt HTTP/1.1\r\n" + host + "Content-Length: 1\r\n\r\nx", notAllowed},
        {"PUT announcing a body it never sends",
            "PUT /x.txt HTTP/1.1\r\n" + host + "Content-Length: 100\r\n\r\n", notAllowed},
        {"Host twice, ours first", "GET /alpha.txt HTTP/1.1\r\n" + host + "Host: evil.example\r\n\r\n",
            badRequest},
        {"Host twice, both ours", "GET /alpha.txt HTTP/1.1\r\n" + host + host + "\r\n", badRequest},
        {"Host twice on a POST",
            "POST /x.txt HTTP/1.1\r\n" + host + "host: evil.example\r\nContent-Length: 1\r\n\r\nx",
            badRequest},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const auto result = exchange(row.bytes);
        EXPECT_EQ(result.received, row.reply);
        EXPECT_TRUE(result.closed);
    }
    EXPECT_FALSE(QFileInfo::exists(rootPath("html/x.txt")));
}

TEST_F(httpServerTest, answersARequestSplitOverSeveralReadsOnce)
{
    const QByteArray get = request("GET", "/index.html");
    // The GET is split at bytes 1, 5, 17 and between the last two CR LF pairs, and must still give
    // exactly one reply.
    EXPECT_EQ(exchange(get, {1, 5, 17, get.size() - 2}).received,
        okReply("text/html", "<html>index</html>"));

    const QByteArray post = request("POST", "/new.txt", "hello world");
    const qsizetype bodyStart = post.indexOf("\r\n\r\n") + 4;
    // bodyStart is the offset just past the blank line. The cuts split its last CR LF pair and
    // split the body after "hel".
    EXPECT_EQ(exchange(post, {10, bodyStart - 1, bodyStart + 3}).received, kNoContent);
    EXPECT_EQ(read("html/new.txt"), "hello world");
}

TEST_F(httpServerTest, listensOnTheIPv4LoopbackAlone)
{
    EXPECT_EQ(server->serverAddress(), QHostAddress(QHostAddress::LocalHost));
    EXPECT_GE(port(), 49152);
    // Any other address of the machine, even another loopback one, finds nothing.
    pageclient::pageConnection elsewhere;
    // Another loopback address on the same port must refuse the connection.
    EXPECT_FALSE(elsewhere.connectTo(port(), 10000, QHostAddress("127.0.0.2")));
}

} // namespace
