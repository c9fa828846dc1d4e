#pragma once

#include <QByteArray>
#include <QString>

struct httpRequest;

// The opening of the old-style WebSocket protocol the pages speak, and its frames.
namespace webSocketHandshake {

// Appends the 4-byte big-endian number of a "Sec-WebSocket-Key" value to the
// challenge: its digits read as one unsigned number, the low 32 bits of it
// divided by the count of white-space characters. False, nothing appended, for
// an empty value or one without white space.
bool webSocketKeyNumber(const QByteArray &value, QByteArray &challenge);

// Appends the 16-byte MD5 digest of the bytes.
void appendMd5Digest(const QByteArray &bytes, QByteArray &out);

// The exact reply bytes to an opening: the 101 lines, the Base64 digest of the
// challenge and an empty frame.
QByteArray replyHandshake(const httpRequest &request);

// The key a page connects under: the target's text after its last "/", query
// included; "" when the target ends in "/".
QString pageKey(const QByteArray &target);

// 0x00, the message as UTF-8, 0xFF.
QByteArray frame(const QString &message);

} // namespace webSocketHandshake
