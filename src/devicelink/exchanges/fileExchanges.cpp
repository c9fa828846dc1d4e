/*
 * Implements the device file exchanges on top of singleStepSequencer. Every request begins with
 * the device path blob, and a write appends the file data after it. Read, hash and list go to the
 * read address; write and delete go to the write address. Reply handlers store their results under
 * "filedata", "fileHash" or "fileList" in the request map. Hash and list preset empty values into
 * their reports, and list decodes the device's name-list blob through parseList.
 */
#include "exchanges/fileExchanges.h"

#include "exchanges/requestBlock.h"
#include "mapGetters.h"
#include "session/deviceInterface.h"
#include "session/rcvMessageContainer.h"

#include <QStringList>
#include <QtEndian>

namespace {

constexpr qint64 kListCountBytes = 4;
constexpr qint64 kEntryHeaderBytes = 16;
// Within an entry's 16-byte head, the name length is the fourth little-endian word.
constexpr qint64 kNameLengthOffset = 12;

const QString kFileData = QStringLiteral("filedata");
const QString kFileHash = QStringLiteral("fileHash");
const QString kFileList = QStringLiteral("fileList");

quint32 readU32Le(const QByteArray &bytes, qint64 offset)
{
    return qFromLittleEndian<quint32>(bytes.constData() + offset);
}

// The names of the device's list blob: a little-endian count, then entries
// of three unread words, the name length and the name padded to four bytes.
// False when the blob is shorter than its count or a name claims.
bool parseList(const QByteArray &blob, QStringList &names)
{
    const qint64 size = blob.size();
    // A blob of fewer than 4 bytes has no count and is refused.
    if (size < kListCountBytes)
        return false;
    const quint32 count = readU32Le(blob, 0);
    QStringList found;
    qint64 offset = kListCountBytes;
    // The count comes from the device, but the loop stays bounded: each pass either uses at least
    // 16 bytes of the blob or returns false.
    for (quint32 i = 0; i < count; ++i) {
        if (size - offset < kEntryHeaderBytes)
            return false;
        const qint64 length = readU32Le(blob, offset + kNameLengthOffset);
        const qint64 nameStart = offset + kEntryHeaderBytes;
        // An entry with length 0 adds no name, and the next entry starts 16 bytes on.
        if (length > 0) {
            if (length > size - nameStart)
                return false;
            const QByteArray name = blob.mid(nameStart, length);
            // The name is cut at its first NUL byte, if it has one.
            const qsizetype zero = name.indexOf('\0');
            found.append(QString::fromLatin1(zero < 0 ? name : name.left(zero)));
        }
        // Names are padded to 4 bytes: length 5 moves on 8 bytes past the head, length 4 moves on
        // 4.
        offset = nameStart + ((length + 3) & ~qint64(3));
    }
    // Names are assigned only on success, so a failed parse leaves the caller's list untouched.
    names = found;
    return true;
}

} // namespace

fileExchange::fileExchange(IModuleNotify *notify, deviceInterface *device, const QString &name,
    receivedId replyId, int replyParams, int addressIndex)
    : singleStepSequencer(
        notify, device, name, replyId, replyParams, StartFailure::Reported, addressIndex)
{ }

bool fileExchange::buildBlock(requestBlock &block) const
{
    QString path;
    // A missing or empty path fails the build.
    if (!getMapString(path, m_request, "fileDevPath") || path.isEmpty())
        return false;
    block.bytes(path.toUtf8());
    return true;
}

QByteArray fileExchange::blobAt(const rcvMessageContainer &reply, int index)
{
    ProByteArray payload;
    // A parameter that cannot be read as bytes gives an empty array.
    if (!reply.parameters.at(index)->toBytes(payload))
        return {};
    return payload.toByteArray();
}

seq_fileRead::seq_fileRead(IModuleNotify *notify, deviceInterface *device, const QString &name)
    : fileExchange(notify, device, name, receivedId::fileRead, 3, deviceInterface::AddressRead)
{ }

void seq_fileRead::takeReply(const rcvMessageContainer &reply)
{
    // The file contents are taken from reply parameter 2.
    m_request.insert(kFileData, blobAt(reply, 2));
}

seq_fileWrite::seq_fileWrite(IModuleNotify *notify, deviceInterface *device, const QString &name)
    : fileExchange(notify, device, name, receivedId::fileWrite, 3, deviceInterface::AddressWrite)
{ }

bool seq_fileWrite::buildBlock(requestBlock &block) const
{
    QByteArray data;
    if (!getMapByteArray(data, m_request, "filedata") || data.isEmpty())
        return false;
    if (!fileExchange::buildBlock(block))
        return false;
    // The file data follows the path blob as a second blob.
    block.bytes(data);
    return true;
}

seq_fileDelete::seq_fileDelete(IModuleNotify *notify, deviceInterface *device, const QString &name)
    : fileExchange(notify, device, name, receivedId::fileDelete, 2, deviceInterface::AddressWrite)
{ }

bool seq_fileDelete::judge(const rcvMessageContainer &reply, quint32 &error)
{
    // The file being gone is what a delete asks for.
    if (quint32(reply.parameters.at(0)->toS32()) == code(devErrCode::noSuchFile))
        return true;
    return fileExchange::judge(reply, error);
}

seq_getFileHash::seq_getFileHash(
    IModuleNotify *notify, deviceInterface *device, const QString &name)
    : fileExchange(notify, device, name, receivedId::fileHash, 4, deviceInterface::AddressRead)
{ }

void seq_getFileHash::presetReport(QVariantMap &map) const
{
    map.insert(kFileHash, QStringLiteral(""));
}

void seq_getFileHash::takeReply(const rcvMessageContainer &reply)
{
    // Bytes 0x0a 0xff give "0AFF".
    m_request.insert(kFileHash, QString::fromLatin1(blobAt(reply, 3).toHex().toUpper()));
}

seq_getFileList::seq_getFileList(
    IModuleNotify *notify, deviceInterface *device, const QString &name)
    : fileExchange(notify, device, name, receivedId::fileList, 3, deviceInterface::AddressRead)
{ }

void seq_getFileList::presetReport(QVariantMap &map) const
{
    map.insert(kFileList, QStringList());
}

bool seq_getFileList::judge(const rcvMessageContainer &reply, quint32 &error)
{
    if (!fileExchange::judge(reply, error))
        return false;
    QStringList names;
    if (!parseList(blobAt(reply, 2), names)) {
        // A list blob that cannot be decoded fails the exchange with devErrCode::none as its
        // error.
        error = code(devErrCode::none);
        return false;
    }
    m_request.insert(kFileList, names);
    return true;
}
