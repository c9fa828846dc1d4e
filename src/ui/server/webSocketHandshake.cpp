/*
 * Builds the reply to an old-style WebSocket opening from the two key headers and the request's
 * last eight bytes, and wraps messages in frames.
 */
#include "webSocketHandshake.h"

#include "httpRequestReader.h"
#include "md5.h"

namespace webSocketHandshake {

// Joins every digit into one number and counts the whitespace. It then appends the low 32 bits
// divided by that count as four bytes, most significant first; for "1 2" that is 12 divided by 1.
// A key with no whitespace appends nothing and returns false.
bool webSocketKeyNumber(const QByteArray &value, QByteArray &challenge)
{
    quint64 number = 0;
    quint32 spaces = 0;
    for (const char c : value) {
        if (c >= '0' && c <= '9')
            number = number * 10 + quint64(c - '0');
        else if (c == ' ' || (c >= '\t' && c <= '\r'))
            ++spaces;
    }
    if (spaces == 0)
        return false;
    const quint32 quotient = quint32(number & 0xFFFFFFFFu) / spaces;
    for (int shift = 24; shift >= 0; shift -= 8)
        challenge.append(char((quotient >> shift) & 0xFF));
    return true;
}

void appendMd5Digest(const QByteArray &bytes, QByteArray &out)
{
    CMD5::Context context;
    CMD5::init(context);
    CMD5::update(context, bytes.constData(), bytes.size());
    QByteArray digest;
    CMD5::final(digest, context);
    out.append(digest);
}

QByteArray replyHandshake(const httpRequest &request)
{
    QByteArray challenge;
    // An unusable key only shortens the challenge; the page still gets its reply.
    webSocketKeyNumber(request.header("Sec-WebSocket-Key1"), challenge);
    webSocketKeyNumber(request.header("Sec-WebSocket-Key2"), challenge);
    // The challenge is four bytes for each usable key, followed by the last eight bytes of the
    // request, all hashed with MD5.
    challenge.append(request.raw.right(8));
    QByteArray digest;
    appendMd5Digest(challenge, digest);

    QByteArray reply("HTTP/1.1 101 Web Socket Protocol Handshake\r\n");
    reply += "Upgrade: " + request.header("Upgrade") + "\r\n";
    reply += "Connection: " + request.header("Connection") + "\r\n";
    reply += "WebSocket-Origin: " + request.header("Origin") + "\r\n";
    reply += "WebSocket-Location: ws://" + request.header("Host") + request.target + "\r\n";
    reply += "\r\n";
    reply += digest.toBase64() + "\r\n";
    reply += frame(QString());
    return reply;
}

QString pageKey(const QByteArray &target)
{
    // For "/socket/editor" the key is "editor"; a target ending in "/" gives an empty key.
    return QString::fromUtf8(target.mid(target.lastIndexOf('/') + 1));
}

QByteArray frame(const QString &message)
{
    return '\x00' + message.toUtf8() + '\xFF';
}

} // namespace webSocketHandshake
