#pragma once

#include "codec/httpMessages.h"

#include <QByteArray>
#include <QRandomGenerator>

#include <optional>

// The opening of the pages' old-style WebSocket: two key headers whose numbers,
// with the 8 bytes after the blank line, make the challenge the server answers
// with its MD5 digest.
namespace pageclient {

// The 4 big-endian bytes of one key header: its digits as a number (the low
// 32 bits) divided by its count of white-space characters. An empty key or
// one without spaces adds nothing and gives false.
bool keyNumber(const QByteArray &value, QByteArray &challenge);

// The Base64 of the MD5 digest of the challenge: the numbers of key1 and key2
// (each when usable), then the last 8 bytes of the request.
QByteArray handshakeDigest(const std::optional<QByteArray> &key1,
    const std::optional<QByteArray> &key2, const QByteArray &requestBytes);

// A key as the old draft made them: a random number times a random count of
// spaces, in decimal, with random non-digit characters and then the spaces
// put inside (never first or last).
QByteArray randomKey(QRandomGenerator *generator);
// Eight random bytes, any value.
QByteArray randomKey3(QRandomGenerator *generator);

struct pageOpening
{
    QByteArray target = "/ws/preset";
    // Header values; nullopt omits the line. "{port}" is the server's port.
    std::optional<QByteArray> host = QByteArray(kDefaultHost);
    std::optional<QByteArray> origin = QByteArray(kDefaultOrigin);
    std::optional<QByteArray> upgrade = QByteArray("WebSocket");
    std::optional<QByteArray> connection = QByteArray("Upgrade");
    std::optional<QByteArray> key1;
    std::optional<QByteArray> key2;
    QByteArray key3; // the bytes after the blank line

    // Valid random keys (both key headers and 8 key3 bytes) for the target.
    static pageOpening random(
        const QByteArray &target, QRandomGenerator *generator = QRandomGenerator::global());
    // The request line, the header lines in the order above, a blank line, key3.
    QByteArray requestBytes(quint16 port) const;
    // The exact 101 reply the server owes this opening, ending in 00 FF.
    QByteArray expectedReply(quint16 port) const;
};

} // namespace pageclient
