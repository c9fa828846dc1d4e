#pragma once

#include <QByteArray>

// Scrambled files: descriptors, presets, recall filters, component libraries,
// security and application-information files.
//
// This is obfuscation for compatibility of the file forms, not protection: the
// transformation and its key are in this source, and anyone can undo it.
//
// The scrambled form is the plain content preceded by a 4-byte header and
// masked with a key stream drawn from a random salt; the header carries the
// salt and a check value over the plain content. The first byte always lies in
// 0x80..0xBF, a byte that starts no XML text, no whitespace and no byte-order
// mark, so plain text is refused by its first byte; other bytes that encode did
// not produce pass the check value with a chance of 1 in 2^24.
class CScramble
{
public:
    static constexpr int headerSize = 4;

    CScramble() = default;
    virtual ~CScramble() = default;

    // Always succeeds; the result is plain.size() + 4 bytes. Each call draws a
    // fresh salt, so two encodes of the same content generally differ.
    static QByteArray encode(const QByteArray &plain);

    // Replaces `plain` by the unscrambled content and returns true, or returns
    // false with `plain` untouched: for 4 bytes or fewer (checked before any
    // allocation), and for bytes that encode did not produce. `mode` names the
    // file family of the caller (the security files pass -1); this scrambler
    // has one form for every family, so the mode does not change the result.
    static bool decode(const QByteArray &scrambled, QByteArray &plain, int mode = 0);
};
