#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>

// MD5 digests (RFC 1321) of buffers and of files, plain or scrambled. A digest
// is 16 bytes; its text form is 32 upper-case hexadecimal digits.
//
// Where a function takes a pointer and a count, "no bytes" (null and 0) is a
// valid empty input that yields nothing, while a pointer without a count or a
// count without a pointer is refused: the callers use the difference to tell
// an absent value from a broken one. A negative count is always refused.

class CMD5
{
public:
    static constexpr int digestSize = 16;

    // The running state of one digest, owned by the caller; only CMD5 reads it.
    class Context
    {
    private:
        friend class CMD5;
        QCryptographicHash hash{QCryptographicHash::Md5};
    };

    virtual ~CMD5() = default;

    static void init(Context &context);
    // A null pointer or a count of 0 or less adds nothing.
    static void update(Context &context, const char *bytes, qsizetype count);
    // The context is back in its initial state afterwards, so nothing of this
    // digest leaks into the next one.
    static void final(QByteArray &digest, Context &context);
};

// The digest of `count` bytes; a null pointer or a count of 0 or less is the
// empty input.
QByteArray md5Buffer(const char *bytes, qsizetype count);

// Appends the text form to `text`, never replacing what it holds. Bytes with a
// count: appended, true. No bytes: nothing appended, true. Otherwise nothing
// appended, false.
bool md5Hex(const char *bytes, qsizetype count, QString &text);

// The same rules as md5Hex; `digest` becomes the 16 digest bytes only when
// there are bytes, and is untouched otherwise.
bool md5Digest(const char *bytes, qsizetype count, QByteArray &digest);

// Replaces `buffer` by the whole file. An empty or missing file, anything but
// a regular file, or one that cannot be opened gives false and leaves `buffer`
// untouched.
bool readFileBuffer(const QString &path, QByteArray &buffer);

// Replaces `buffer` by the file's unscrambled content. A file that readFileBuffer
// refuses, or whose content does not unscramble, gives false and leaves
// `buffer` untouched; the raw bytes are never taken in place of the content.
bool readUnscrambledFileBuffer(const QString &path, QByteArray &buffer);

// Appends the text form of the digest of the file's content, or of its
// unscrambled content when `unscramble` is set. No file at `path`: true with
// nothing appended, a digest that matches nothing. A file that cannot be read
// (empty, unreadable, not scrambled when it must be): false, nothing appended.
bool fileMd5Hex(const QString &path, QString &text, bool unscramble);
