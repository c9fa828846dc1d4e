#pragma once

#include <QByteArray>

// The page server's replies. Every one of them ends the exchange: the server
// closes the connection once it is written.
namespace httpReply {

enum class Status {
    NoContent,
    BadRequest,
    Forbidden,
    NotFound,
    MethodNotAllowed,
    LengthRequired,
    PayloadTooLarge,
    InternalServerError,
    ServiceUnavailable,
    InsufficientStorage
};

// "200 OK" with the body and its content type (e.g. "text/html").
QByteArray ok(const QByteArray &contentType, const QByteArray &body);
// The head of that reply alone, for a body of `length` bytes sent after it.
QByteArray okHead(const QByteArray &contentType, qint64 length);

// A reply without a body.
QByteArray status(Status status);

} // namespace httpReply
