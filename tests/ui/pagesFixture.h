#pragma once

#include "httpServer.h"
#include "pageConnection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QPair>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

// A page server that records every frame with the key it came under and,
// unless told to be silent, answers "re:" and the message to that key, as a
// handler would. The pages of the keys in `owed` wait for an answer still to
// come.
class recordingServer : public httpServer
{
public:
    using httpServer::httpServer;

    QList<QPair<QString, QString>> frames; // message, key
    bool answering = true;
    QSet<QString> owed;

    bool owesAnswer(const QString &htmlType) const override { return owed.contains(htmlType); }

    bool responseWebSocket(const QString &message, const QString &htmlType) override
    {
        frames.append({message, htmlType});
        if (answering)
            slotSendHost(QStringLiteral("re:") + message, htmlType);
        return true;
    }
};

// The replies without a body, as a page receives them.
inline const QByteArray kNoContent("HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n");
inline const QByteArray kForbidden(
    "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
inline const QByteArray kNotFound(
    "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
inline const QByteArray kLengthRequired(
    "HTTP/1.1 411 Length Required\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
inline const QByteArray kPayloadTooLarge(
    "HTTP/1.1 413 Payload Too Large\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
inline const QByteArray kServerError(
    "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");

// A temporary folder holding the pages folder "html", a file and a folder
// beside it that no request may reach, links from the pages to both and one
// staying inside; a server started on the pages.
class pagesFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        const QList<QPair<QString, QByteArray>> files = {
            {"html/index.html", "<html>index</html>"},
            {"html/app.js", "var page = 1;"},
            {"html/data.json", "{\"a\":1}"},
            {"html/style.css", "p { }"},
            {"html/logo.png", "PNG"},
            {"html/photo.small.jpg", "JPG"},
            {"html/cache.manifest", "CACHE MANIFEST"},
            {"html/README", "read me"},
            {"html/Zeta.txt", "z"},
            {"html/alpha.txt", "a"},
            {"html/q\"uo\\te.txt", "q"},
            {"html/.hidden", "hidden"},
            {"html/.hiddenDir/page.html", "hidden"},
            {"html/sub/page.html", "<p>sub</p>"},
            {"html/v1.2/page", "versioned"},
            {"outside.txt", "outside"},
            {"outsideDir/secret.txt", "secret"},
        };
        for (const auto &[path, bytes] : files)
            ASSERT_TRUE(write(path, bytes)) << path.toStdString();
        ASSERT_TRUE(QDir(m_root.path()).mkpath("html/empty"));
        ASSERT_TRUE(QFile::link(rootPath("outside.txt"), rootPath("html/out.txt")));
        ASSERT_TRUE(QFile::link(rootPath("outsideDir"), rootPath("html/outdir")));
        ASSERT_TRUE(QFile::link(rootPath("html/alpha.txt"), rootPath("html/sub/alias.txt")));

        server = std::make_unique<recordingServer>(nullptr, rootPath("html"));
        ASSERT_NE(server->serverPort(), 0);
    }

    QString rootPath(const QString &path) const { return m_root.filePath(path); }
    quint16 port() const { return server->serverPort(); }

    bool write(const QString &path, const QByteArray &bytes) const
    {
        const QString full = rootPath(path);
        QFile file(full);
        return QDir().mkpath(QFileInfo(full).path()) && file.open(QIODevice::WriteOnly)
            && file.write(bytes) == bytes.size();
    }
    // The file's bytes; nullopt when there is none.
    std::optional<QByteArray> read(const QString &path) const
    {
        QFile file(rootPath(path));
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return file.readAll();
    }

    struct exchangeResult
    {
        QByteArray received;
        bool closed = false;
    };
    // Sends the bytes on a new connection (in pieces cut at `cuts`) and takes
    // everything until the server closes.
    exchangeResult exchange(const QByteArray &request, const QList<qsizetype> &cuts = {}) const
    {
        pageclient::pageConnection page;
        EXPECT_TRUE(page.connectTo(port()));
        EXPECT_TRUE(cuts.isEmpty() ? page.send(request) : page.sendInPieces(request, cuts));
        const bool closed = page.waitClosed();
        return {page.received(), closed};
    }
    QByteArray request(const QByteArray &method, const QByteArray &target,
        const std::optional<QByteArray> &body = std::nullopt) const
    {
        return pageclient::httpRequestBytes(method, target, port(), body);
    }
    // The exact "200 OK" of a file.
    static QByteArray okReply(const QByteArray &contentType, const QByteArray &body)
    {
        return "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size())
            + "\r\nConnection: close\r\nContent-Type: " + contentType + "\r\n\r\n" + body;
    }

    // A page opened with random keys under the target.
    std::unique_ptr<pageclient::pageConnection> openPage(const QByteArray &target) const
    {
        auto page = std::make_unique<pageclient::pageConnection>();
        EXPECT_TRUE(page->connectTo(port()));
        EXPECT_TRUE(page->open(pageclient::pageOpening::random(target))) << target.toStdString();
        return page;
    }

    QTemporaryDir m_root; // outlives the server
    std::unique_ptr<recordingServer> server;
};
