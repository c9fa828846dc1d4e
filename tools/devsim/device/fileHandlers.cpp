/*
 * Registers the five file requests of category 0x02 (read, write, delete, digest, list) over the
 * device's FileStore. Each goes through FileHandler::handle, which checks the parameter count and
 * that the first parameter is a byte-string path, then hands the decoded path to the subclass.
 * Every failure replies through refuse with a result code. Writes to firmware image paths also
 * need update mode and a valid image, and are added to DeviceState::stagedImages for the next
 * restart to install.
 */
#include "device/fileHandlers.h"

#include "codec/wire.h"
#include "device/deviceState.h"
#include "device/exchangeHandler.h"
#include "device/firmwareImage.h"
#include "device/resultCodes.h"

#include <QCryptographicHash>

namespace devsim {

namespace {

// The family's common start: the first request parameter is the device path
// as a byte string of UTF-8 without a terminator.
class FileHandler : public ExchangeHandler
{
public:
    ParamList handle(const ParamList &request, quint16, LinkContext &link) override
    {
        // The count must match exactly: a request with an extra trailing parameter is refused as a
        // bad request rather than ignored.
        if (request.size() != requestSize() || !hasTypes(request, {TypeBytes}))
            return refuse(request, kResultBadRequest);
        const QString path = QString::fromUtf8(request[0].payload());
        // Re-encoding and comparing rejects bytes that are not valid UTF-8, because decoding would
        // have replaced them and produced a different path.
        if (!FileStore::isValidPath(path) || path.toUtf8() != request[0].payload())
            return refuse(request, kResultBadPath);
        return handlePath(path, request, link);
    }

protected:
    // Only the write request overrides this; the others carry the path alone.
    virtual int requestSize() const { return 1; }
    virtual ParamList handlePath(const QString &path, const ParamList &request, LinkContext &link)
        = 0;
};

class FileReadHandler : public FileHandler
{
protected:
    int replySize() const override { return 3; }
    ParamList handlePath(const QString &path, const ParamList &request, LinkContext &link) override
    {
        FileStore &files = link.device().files;
        if (!files.contains(path))
            return refuse(request, kResultNoSuchFile);
        const QByteArray data = files.read(path);
        // The reply carries the result, the byte length and the contents.
        return {Param::s32(0), Param::u32(quint32(data.size())), Param::bytes(data)};
    }
};

class FileWriteHandler : public FileHandler
{
protected:
    int replySize() const override { return 3; }
    int requestSize() const override { return 2; }
    ParamList handlePath(const QString &path, const ParamList &request, LinkContext &link) override
    {
        FileStore &files = link.device().files;
        // hasTypes in handle checked only the path, so the type of the data parameter is checked
        // here.
        if (request[1].type() != TypeBytes)
            return refuse(request, kResultBadRequest);
        const QByteArray data = request[1].payload();
        const bool image = firmwareImage::isImagePath(path);
        // Checks run in this order: mode, image content, then room. A non-image path is written in
        // any mode, and an image outside update mode is refused before its bytes are examined.
        if (image && link.device().deviceMode != 1)
            return refuse(request, kResultNotInUpdateMode);
        if (image && !firmwareImage::isValid(data))
            return refuse(request, kResultBadImage);
        // The path is already known to be valid, so a false from write means the new total would
        // exceed the store's limit.
        if (!files.write(path, data))
            return refuse(request, kResultStoreFull);
        if (image) {
            QStringList &staged = link.device().stagedImages;
            // Writing the same image path twice leaves one staged entry, kept in the order of
            // first write.
            if (!staged.contains(path))
                staged.append(path);
            link.note(QStringLiteral("image staged: ") + path);
        }
        // The reply echoes the path parameter exactly as received, followed by the stored length.
        return {Param::s32(0), request[0], Param::u32(quint32(data.size()))};
    }
};

class FileDeleteHandler : public FileHandler
{
protected:
    int replySize() const override { return 2; }
    ParamList handlePath(const QString &path, const ParamList &request, LinkContext &link) override
    {
        FileStore &files = link.device().files;
        if (!files.remove(path))
            return refuse(request, kResultNoSuchFile);
        return {Param::s32(0), request[0]};
    }
};

class FileHashHandler : public FileHandler
{
protected:
    int replySize() const override { return 4; }
    ParamList handlePath(const QString &path, const ParamList &request, LinkContext &link) override
    {
        FileStore &files = link.device().files;
        if (!files.contains(path))
            return refuse(request, kResultNoSuchFile);
        const QByteArray data = files.read(path);
        // The digest is MD5 of the stored bytes, sent as a 16-byte string after the path and the
        // length.
        return {Param::s32(0), request[0], Param::u32(quint32(data.size())),
            Param::bytes(QCryptographicHash::hash(data, QCryptographicHash::Md5))};
    }
};

// Entry count, then per entry three words the system does not read (zeros),
// the name length and the name padded to four bytes; all little-endian.
class FileListHandler : public FileHandler
{
protected:
    int replySize() const override { return 3; }
    ParamList handlePath(const QString &path, const ParamList &, LinkContext &link) override
    {
        FileStore &files = link.device().files;
        // Names come from entriesUnder, so a subfolder appears as one entry. A folder with no
        // files gives a count of zero and a four-byte list.
        const QStringList names = files.entriesUnder(path);
        QByteArray list;
        appendU32Le(list, quint32(names.size()));
        for (const QString &name : names) {
            const QByteArray bytes = name.toUtf8();
            for (int word = 0; word < 3; ++word)
                appendU32Le(list, 0);
            appendU32Le(list, quint32(bytes.size()));
            list.append(bytes);
            // (4 - n % 4) % 4 pads each name to a multiple of four: a 5-byte name gets 3 zero
            // bytes, and an 8-byte name gets none.
            list.append(QByteArray((4 - bytes.size() % 4) % 4, '\0'));
        }
        // The entry count appears both as its own parameter and at the start of the list bytes.
        return {Param::s32(0), Param::u32(quint32(names.size())), Param::bytes(list)};
    }
};

} // namespace

void addFileHandlers(HandlerTable &table)
{
    table.add(0x02, 0, std::make_unique<FileReadHandler>());
    table.add(0x02, 1, std::make_unique<FileWriteHandler>());
    table.add(0x02, 2, std::make_unique<FileDeleteHandler>());
    table.add(0x02, 4, std::make_unique<FileHashHandler>());
    table.add(0x02, 5, std::make_unique<FileListHandler>());
}

} // namespace devsim
