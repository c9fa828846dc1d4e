/*
 * Turns content into the scrambled form and back. encode draws a one-byte salt, computes a 22-bit
 * check value over the plain bytes, writes the marker, the check and the salt into the 4-byte
 * header, then masks the copied content with a key stream drawn from the salt and the length.
 * decode reads the header back, unmasks with the same stream and accepts the result only when the
 * recomputed check equals the stored one.
 */
#include "scramble.h"

#include <QRandomGenerator>

namespace {

constexpr quint32 streamKey = 0x5C3A91E7u;
constexpr quint32 checkKey = 0xA7D2468Bu;
constexpr quint32 checkMask = 0x3FFFFFu; // 22 bits; 2 more are the first byte's marker
constexpr quint8 markerBits = 0x80;
constexpr quint8 markerMask = 0xC0;

quint32 mix(quint32 h)
{
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return h;
}

// Masks (or unmasks: the operation is its own inverse) `data` in place with a
// key stream that depends on the salt and the length.
void applyKeyStream(char *data, qsizetype size, quint8 salt)
{
    // The seed takes in the salt and the length, so the same content under another salt or of
    // another length gets a different stream; every fourth byte draws a fresh 32-bit state, and
    // byte i uses byte i % 4 of it, lowest first (byte 5 uses bits 8..15 of the state drawn at
    // byte 4).
    quint32 state = mix(streamKey ^ (quint32(salt) * 0x9E3779B9u) ^ quint32(size));
    for (qsizetype i = 0; i < size; ++i) {
        if (i % 4 == 0)
            state = mix(state + 0x6D2B79F5u);
        data[i] = char(quint8(data[i]) ^ quint8(state >> (8 * (i % 4))));
    }
}

quint32 checkValue(const char *plain, qsizetype size, quint8 salt)
{
    // The salt goes into the top byte and the size into the seed, so the check depends on both as
    // well as on every plain byte.
    quint32 h = 0x811C9DC5u ^ checkKey ^ (quint32(salt) << 24) ^ quint32(size);
    for (qsizetype i = 0; i < size; ++i) {
        h ^= quint8(plain[i]);
        h *= 0x01000193u;
    }
    return mix(h) & checkMask;
}

} // namespace

QByteArray CScramble::encode(const QByteArray &plain)
{
    const quint8 salt = quint8(QRandomGenerator::global()->generate());
    const quint32 check = checkValue(plain.constData(), plain.size(), salt);

    QByteArray out(headerSize + plain.size(), Qt::Uninitialized);
    // Check bits 21..16 fill the six low bits under the marker: a check of 0x2ABCDE gives the
    // header bytes 0xAA, 0xBC, 0xDE.
    out[0] = char(markerBits | quint8(check >> 16));
    out[1] = char(quint8(check >> 8));
    out[2] = char(quint8(check));
    out[3] = char(salt);
    std::copy(plain.cbegin(), plain.cend(), out.begin() + headerSize);
    // Only the content is masked; the header stays readable so decode can take the salt before
    // unmasking.
    applyKeyStream(out.data() + headerSize, plain.size(), salt);
    return out;
}

bool CScramble::decode(const QByteArray &scrambled, QByteArray &plain, int mode)
{
    Q_UNUSED(mode)
    if (scrambled.size() <= headerSize)
        return false;
    const quint8 first = quint8(scrambled[0]);
    if ((first & markerMask) != markerBits)
        return false;

    const quint32 stored = (quint32(first & ~markerMask) << 16)
        | (quint32(quint8(scrambled[1])) << 8) | quint8(scrambled[2]);
    const quint8 salt = quint8(scrambled[3]);
    // Unmasked in a copy, so `plain` is assigned only after the check passes.
    QByteArray content = scrambled.mid(headerSize);
    applyKeyStream(content.data(), content.size(), salt);
    if (checkValue(content.constData(), content.size(), salt) != stored)
        return false;
    plain = std::move(content);
    return true;
}
