/*
 * Makes and checks the old-draft WebSocket opening used by the pages: random keys of the draft's
 * shape, the request bytes of a pageOpening, and the exact 101 reply a server owes. The expected
 * reply is computed from the values as the server receives them, port filled and blanks trimmed,
 * so forged or omitted headers give the reply that matches them. The digest joins keyNumber for
 * each sent key with the last eight request bytes, which are key3 when it holds at least eight.
 */
#include "codec/openingHandshake.h"

#include <QCryptographicHash>
#include <QtEndian>

namespace pageclient {

namespace {

constexpr int kKey3Size = 8;
constexpr int kMostSpaces = 12;
constexpr int kMostNoiseCharacters = 12;

bool isWhiteSpace(char c)
{
    // The same six characters isspace accepts in the C locale; each one counts as a space when the
    // key's number is divided.
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// A value as the server reads it: what the header line carries, without the
// blanks around it; "" for a line not sent.
QByteArray receivedValue(const std::optional<QByteArray> &value, quint16 port)
{
    return value ? fillPort(*value, port).trimmed() : QByteArray();
}

std::optional<QByteArray> receivedKey(const std::optional<QByteArray> &value, quint16 port)
{
    // An omitted key stays nullopt and adds nothing to the challenge, while a sent but empty key
    // reaches keyNumber and is refused there for having no spaces.
    if (!value)
        return std::nullopt;
    return receivedValue(value, port);
}

// The draft's noise: any printable character that is neither a digit nor a space.
char noiseCharacter(QRandomGenerator *generator)
{
    // 15 characters below the digits and 69 above, so pick runs from 0 to 83; e.g. pick 20 maps to
    // 0x3a + 5, which is '?'.
    constexpr char kBelowDigits = 0x2f - 0x21 + 1; // '!' to '/'
    constexpr char kAboveDigits = 0x7e - 0x3a + 1; // ':' to '~'
    const int pick = generator->bounded(kBelowDigits + kAboveDigits);
    return char(pick < kBelowDigits ? 0x21 + pick : 0x3a + pick - kBelowDigits);
}

} // namespace

bool keyNumber(const QByteArray &value, QByteArray &challenge)
{
    quint64 number = 0;
    quint32 spaces = 0;
    for (const char c : value) {
        if (c >= '0' && c <= '9')
            number = number * 10 + quint64(c - '0');
        else if (isWhiteSpace(c))
            ++spaces;
    }
    if (spaces == 0)
        return false;
    char bytes[4];
    // Integer division: 412 with two spaces gives 206, written as 00 00 00 CE.
    qToBigEndian(quint32(number) / spaces, bytes);
    challenge.append(bytes, sizeof(bytes));
    return true;
}

QByteArray handshakeDigest(const std::optional<QByteArray> &key1,
    const std::optional<QByteArray> &key2, const QByteArray &requestBytes)
{
    QByteArray challenge;
    if (key1)
        keyNumber(*key1, challenge);
    if (key2)
        keyNumber(*key2, challenge);
    challenge += requestBytes.right(kKey3Size);
    return QCryptographicHash::hash(challenge, QCryptographicHash::Md5).toBase64();
}

QByteArray randomKey(QRandomGenerator *generator)
{
    const quint32 spaces = 1 + generator->bounded(kMostSpaces);
    // The number is capped at 0xffffffff divided by the spaces, so number times spaces fits in 32
    // bits and the division gives back exactly the number.
    const quint32 largest = 0xffffffffu / spaces;
    const quint64 number = generator->bounded(quint64(largest) + 1);
    QByteArray key = QByteArray::number(number * spaces);
    const int noise = 1 + generator->bounded(kMostNoiseCharacters);
    for (int i = 0; i < noise; ++i)
        key.insert(generator->bounded(int(key.size()) + 1), noiseCharacter(generator));
    for (quint32 i = 0; i < spaces; ++i)
        key.insert(1 + generator->bounded(int(key.size()) - 1), ' ');
    return key;
}

QByteArray randomKey3(QRandomGenerator *generator)
{
    QByteArray bytes(kKey3Size, '\0');
    for (char &byte : bytes)
        byte = char(generator->bounded(256));
    return bytes;
}

pageOpening pageOpening::random(const QByteArray &target, QRandomGenerator *generator)
{
    pageOpening opening;
    opening.target = target;
    opening.key1 = randomKey(generator);
    opening.key2 = randomKey(generator);
    opening.key3 = randomKey3(generator);
    return opening;
}

QByteArray pageOpening::requestBytes(quint16 port) const
{
    QByteArray out = "GET " + target + " HTTP/1.1\r\n";
    appendHeaderLine(out, "Host", host, port);
    appendHeaderLine(out, "Origin", origin, port);
    appendHeaderLine(out, "Upgrade", upgrade, port);
    appendHeaderLine(out, "Connection", connection, port);
    appendHeaderLine(out, "Sec-WebSocket-Key1", key1, port);
    appendHeaderLine(out, "Sec-WebSocket-Key2", key2, port);
    // key3 follows the blank line without a length header, so it forms the request's last bytes,
    // the ones handshakeDigest takes.
    return out + "\r\n" + key3;
}

QByteArray pageOpening::expectedReply(quint16 port) const
{
    QByteArray reply = "HTTP/1.1 101 Web Socket Protocol Handshake\r\n";
    reply += "Upgrade: " + receivedValue(upgrade, port) + "\r\n";
    reply += "Connection: " + receivedValue(connection, port) + "\r\n";
    reply += "WebSocket-Origin: " + receivedValue(origin, port) + "\r\n";
    reply += "WebSocket-Location: ws://" + receivedValue(host, port) + target + "\r\n";
    reply += "\r\n";
    // The request is rebuilt here only for its last eight bytes.
    reply += handshakeDigest(receivedKey(key1, port), receivedKey(key2, port), requestBytes(port));
    reply += "\r\n";
    // The 00 FF, an empty frame, belongs to the bytes compared, so it is never decoded as a
    // message.
    reply += QByteArray("\x00\xff", 2);
    return reply;
}

} // namespace pageclient
