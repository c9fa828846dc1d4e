/*
 * Builds request bytes from a pageRequest, filling "{port}" in every header value, and reads the
 * reply bytes received so far into an httpReply. parse is meant to be called again on the growing
 * buffer. It sets headerComplete once the blank line is in. It sets complete once the body is
 * settled by Content-Length, by a closed connection or by a bodyless status.
 */
#include "codec/httpMessages.h"

namespace pageclient {

namespace {

constexpr char kLineEnd[] = "\r\n";

bool hasBodylessStatus(int code)
{
    // Without a Content-Length, 1xx, 204 and 304 replies count as complete as soon as the header
    // is in, since they carry no body.
    return (code >= 100 && code < 200) || code == 204 || code == 304;
}

} // namespace

QByteArray fillPort(const QByteArray &value, quint16 port)
{
    QByteArray filled = value;
    // Every occurrence is replaced, in a copy, so the caller's value keeps its placeholder.
    return filled.replace(kPortPlaceholder, QByteArray::number(port));
}

void appendHeaderLine(
    QByteArray &out, const QByteArray &name, const std::optional<QByteArray> &value, quint16 port)
{
    if (value)
        out += name + ": " + fillPort(*value, port) + kLineEnd;
}

QByteArray pageRequest::requestBytes(quint16 port) const
{
    QByteArray out = method + ' ' + target + " HTTP/1.1" + kLineEnd;
    appendHeaderLine(out, "Host", host, port);
    appendHeaderLine(out, "Origin", origin, port);
    for (const auto &[name, value] : headers)
        appendHeaderLine(out, name, value, port);
    // With contentLength false a body is sent without a length line.
    if (body && contentLength)
        appendHeaderLine(out, "Content-Length", QByteArray::number(body->size()), port);
    out += kLineEnd;
    if (body)
        out += *body;
    return out;
}

QByteArray httpRequestBytes(const QByteArray &method, const QByteArray &target, quint16 port,
    const std::optional<QByteArray> &body)
{
    pageRequest request;
    request.method = method;
    request.target = target;
    request.body = body;
    return request.requestBytes(port);
}

QByteArray httpReply::header(const QByteArray &name) const
{
    for (const auto &[headerName, value] : headers) {
        if (headerName.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return QByteArray();
}

bool httpReply::hasHeader(const QByteArray &name) const
{
    for (const auto &entry : headers) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

httpReply httpReply::parse(const QByteArray &bytes, bool closed)
{
    httpReply reply;
    const qsizetype headerEnd = bytes.indexOf("\r\n\r\n");
    // Without the blank line nothing is read: headerComplete and complete stay false.
    if (headerEnd < 0)
        return reply;
    const QList<QByteArray> lines = bytes.left(headerEnd).split('\n');
    // Lines are split on LF and a trailing CR is stripped, so a header whose lines end in bare LF
    // still reads.
    reply.statusLine = lines.first().chopped(lines.first().endsWith('\r') ? 1 : 0);
    const QList<QByteArray> statusParts = reply.statusLine.split(' ');
    if (statusParts.size() >= 2)
        reply.statusCode = statusParts.at(1).toInt();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).endsWith('\r') ? lines.at(i).chopped(1) : lines.at(i);
        const qsizetype colon = line.indexOf(':');
        if (colon < 0)
            reply.headers.append({line, QByteArray()});
        else
            reply.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
    }
    reply.headerComplete = true;
    reply.body = bytes.mid(headerEnd + 4);

    bool lengthValid = false;
    const qsizetype length = reply.header("Content-Length").toLongLong(&lengthValid);
    if (reply.hasHeader("Content-Length") && lengthValid && length >= 0) {
        // Bytes past the announced length are cut off; e.g. Content-Length 5 with 8 body bytes
        // keeps 5.
        reply.complete = reply.body.size() >= length;
        if (reply.complete)
            reply.body.truncate(length);
    } else {
        // An absent, negative or non-numeric Content-Length falls back to the connection closing
        // or a bodyless status.
        reply.complete = closed || hasBodylessStatus(reply.statusCode);
    }
    return reply;
}

} // namespace pageclient
