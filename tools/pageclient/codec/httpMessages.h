#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

#include <optional>

// Plain HTTP as the pages' browser would send it, and the server's replies
// read back. Header values may hold "{port}", replaced by the server's port
// when the bytes are made, so defaults and forgeries read the same.
namespace pageclient {

using headerList = QList<QPair<QByteArray, QByteArray>>;

constexpr char kPortPlaceholder[] = "{port}";
constexpr char kDefaultHost[] = "127.0.0.1:{port}";
constexpr char kDefaultOrigin[] = "http://127.0.0.1:{port}";

// The value with the placeholder filled.
QByteArray fillPort(const QByteArray &value, quint16 port);

// "Name: value" CR LF with the placeholder filled; nothing for an omitted value.
void appendHeaderLine(
    QByteArray &out, const QByteArray &name, const std::optional<QByteArray> &value, quint16 port);

struct pageRequest
{
    QByteArray method = "GET";
    QByteArray target = "/";
    std::optional<QByteArray> host = QByteArray(kDefaultHost); // nullopt omits the line
    std::optional<QByteArray> origin; // none unless given
    headerList headers; // further lines, in order
    std::optional<QByteArray> body; // sent after the blank line
    bool contentLength = true; // with a body: a "Content-Length" line of its size

    QByteArray requestBytes(quint16 port) const;
};

// A GET, POST or DELETE with the default Host; a body makes its Content-Length.
QByteArray httpRequestBytes(const QByteArray &method, const QByteArray &target, quint16 port,
    const std::optional<QByteArray> &body = std::nullopt);

// One reply as read so far. Complete when the header's blank line and the
// Content-Length bytes are in; without a Content-Length, when the header is
// in and the connection closed (or at once for 1xx, 204 and 304).
struct httpReply
{
    QByteArray statusLine; // "HTTP/1.1 200 OK", without CR LF
    int statusCode = 0;
    headerList headers;
    QByteArray body;
    bool headerComplete = false;
    bool complete = false;

    QByteArray header(const QByteArray &name) const; // case-insensitive; "" when absent
    bool hasHeader(const QByteArray &name) const;

    static httpReply parse(const QByteArray &bytes, bool closed);
};

} // namespace pageclient
