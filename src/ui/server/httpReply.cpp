/*
 * Builds raw HTTP/1.1 replies as byte strings; each one asks for the connection to be closed, and
 * bodyless statuses carry only a status line and a few headers.
 */
#include "httpReply.h"

namespace httpReply {

namespace {

QByteArray statusText(Status status)
{
    switch (status) {
    case Status::NoContent:
        return "204 No Content";
    case Status::BadRequest:
        return "400 Bad Request";
    case Status::Forbidden:
        return "403 Forbidden";
    case Status::NotFound:
        return "404 Not Found";
    case Status::MethodNotAllowed:
        return "405 Method Not Allowed";
    case Status::LengthRequired:
        return "411 Length Required";
    case Status::PayloadTooLarge:
        return "413 Payload Too Large";
    case Status::InternalServerError:
        return "500 Internal Server Error";
    case Status::ServiceUnavailable:
        return "503 Service Unavailable";
    case Status::InsufficientStorage:
        return "507 Insufficient Storage";
    }
    // Reached only for a value outside the enum's listed cases.
    return "500 Internal Server Error";
}

} // namespace

QByteArray ok(const QByteArray &contentType, const QByteArray &body)
{
    return okHead(contentType, body.size()) + body;
}

QByteArray okHead(const QByteArray &contentType, qint64 length)
{
    // The length is given in decimal with no chunking, so the body sent after okHead must be
    // exactly length bytes.
    return "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(length)
        + "\r\nConnection: close\r\nContent-Type: " + contentType + "\r\n\r\n";
}

QByteArray status(Status status)
{
    // A 204 has no body to measure; every other one says its body is empty.
    const QByteArray length = status == Status::NoContent ? "" : "Content-Length: 0\r\n";
    // Only a 405 names the allowed methods.
    const QByteArray allow
        = status == Status::MethodNotAllowed ? "Allow: GET, POST, DELETE\r\n" : "";
    // For example, status(NotFound) gives "HTTP/1.1 404 Not Found", then "Content-Length: 0" and
    // "Connection: close", each ending in CRLF, then an empty line.
    return "HTTP/1.1 " + statusText(status) + "\r\n" + allow + length
        + "Connection: close\r\n\r\n";
}

} // namespace httpReply
