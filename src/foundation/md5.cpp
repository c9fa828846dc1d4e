/*
 * Computes MD5 digests through CMD5, a thin wrapper over QCryptographicHash used in the order
 * init, update, final. classify sorts a pointer and count into bytes, none or refused, and
 * md5Digest and md5Hex act on that choice. The file functions read a whole regular file,
 * optionally unscramble it with CScramble, and append the upper-case hexadecimal digest.
 */
#include "md5.h"

#include "fileHelpers.h"
#include "scramble.h"

#include <QFile>
#include <QFileInfo>

namespace {

enum class Input { bytes, none, refused };

// Pointer with 5 gives bytes; null with 0 gives none; pointer with 0, null with 5, or any negative
// count gives refused.
Input classify(const char *bytes, qsizetype count)
{
    if (bytes && count > 0)
        return Input::bytes;
    if (!bytes && count == 0)
        return Input::none;
    return Input::refused;
}

} // namespace

void CMD5::init(Context &context)
{
    // Resetting drops any data added earlier, so a reused context starts fresh.
    context.hash.reset();
}

void CMD5::update(Context &context, const char *bytes, qsizetype count)
{
    if (bytes && count > 0)
        context.hash.addData(QByteArrayView(bytes, count));
}

void CMD5::final(QByteArray &digest, Context &context)
{
    // result() covers everything added since the last reset, and the reset then readies the
    // context for another digest.
    digest = context.hash.result();
    context.hash.reset();
}

QByteArray md5Buffer(const char *bytes, qsizetype count)
{
    CMD5::Context context;
    CMD5::init(context);
    CMD5::update(context, bytes, count);
    QByteArray digest;
    CMD5::final(digest, context);
    return digest;
}

bool md5Hex(const char *bytes, qsizetype count, QString &text)
{
    QByteArray digest;
    if (!md5Digest(bytes, count, digest))
        return false;
    // toHex gives 32 lower-case digits for the 16 bytes, upper-cased here before being appended.
    text.append(QString::fromLatin1(digest.toHex().toUpper()));
    return true;
}

bool md5Digest(const char *bytes, qsizetype count, QByteArray &digest)
{
    switch (classify(bytes, count)) {
    case Input::bytes:
        digest = md5Buffer(bytes, count);
        return true;
    case Input::none:
        return true;
    case Input::refused:
        break;
    }
    return false;
}

bool readFileBuffer(const QString &path, QByteArray &buffer)
{
    // Only a regular file with content is read: a pipe or a device would block
    // the reader or never end, and an empty file holds nothing to digest.
    const QFileInfo info(path);
    return info.isFile() && info.size() > 0 && readFile(buffer, path);
}

bool readUnscrambledFileBuffer(const QString &path, QByteArray &buffer)
{
    QByteArray scrambled;
    if (!readFileBuffer(path, scrambled))
        return false;
    return CScramble::decode(scrambled, buffer);
}

bool fileMd5Hex(const QString &path, QString &text, bool unscramble)
{
    // A missing path is treated as "no value", not as an error, and appends nothing.
    if (!QFile::exists(path))
        return true;
    QByteArray content;
    const bool read
        = unscramble ? readUnscrambledFileBuffer(path, content) : readFileBuffer(path, content);
    if (!read)
        return false;
    // QByteArray::constData is never null, so unscrambled content of zero bytes reaches md5Hex as
    // a pointer with count 0 and is refused.
    return md5Hex(content.constData(), content.size(), text);
}
