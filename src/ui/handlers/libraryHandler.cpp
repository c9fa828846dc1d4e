/*
 * Implements the library-list commands shared by every panel-library family on top of the model
 * interface `iData`, plus helpers the family handlers use to address items and recall a library. A
 * page command names a slot, readSlot turns it into the family's identifier, and the request goes
 * to the model under the family's request names. Add and delete reply at once only on refusal;
 * otherwise the page waits under pendingName(report, slot) until notify routes the model's report
 * to replyAdded or replyDeleted, which take that waiting entry. List, rename and duplicate reply
 * immediately with the outcome.
 */
#include "libraryHandler.h"

#include "interfaces.h"
#include "jsonText.h"
#include "libSlots.h"
#include "pageValues.h"
#include "stringHelpers.h"

#include <QDomElement>

#include <QStringList>

namespace {

// The model's record keys for a library's identifier and its label.
const QString keyId = QStringLiteral("libID");
const QString keyName = QStringLiteral("name");

// Every field of the address is a number once any "Prm1" has been filled.
bool numericAddress(const QVariantMap &item)
{
    // Each field is taken as text and must pass isDecimalNumber; one failure rejects the whole
    // address.
    for (const char *key : {"mem", "cpt", "elm", "xPos", "yPos", "prmNo", "index"}) {
        if (!isDecimalNumber(item.value(QLatin1String(key)).toString()))
            return false;
    }
    return true;
}

} // namespace

QString libraryHandler::pendingName(const QString &report, int slot)
{
    return ntvcmd::pendingName(report, QString::number(slot));
}

bool libraryHandler::readSlot(const QString &text, int &slot, QString &guid) const
{
    quint32 number = 0;
    // Assignments come after both checks, so a refusal leaves the outputs alone; with 32 slots,
    // "31" gives slot 31 while "32" is refused.
    if (!readDecimalNumber(text, number) || number >= quint32(libSlotCount()))
        return false;
    slot = int(number);
    guid = libGuid(slot);
    return true;
}

bool libraryHandler::sendAndWaitForSlot(
    const QString &report, int slot, const QString &htmlType, const std::function<bool()> &send)
{
    return sendAndWait(pendingName(report, slot), htmlType, send);
}

bool libraryHandler::takeSlotPending(
    const QString &report, const QVariantMap &record, int &slot, QString &htmlType)
{
    // An identifier that no slot has gives -1 and stops before any waiting entry is taken.
    const int found = libIndex(record.value(QStringLiteral("libID")).toString());
    if (found < 0 || !takePending(pendingName(report, found), htmlType, true))
        return false;
    slot = found;
    return true;
}

QString libraryHandler::libNameOfSlot(const QList<QVariantMap> &libraries, int slot) const
{
    const QString guid = libGuid(slot);
    for (const QVariantMap &library : libraries) {
        if (library.value(QStringLiteral("libID")).toString() == guid)
            return library.value(QStringLiteral("name")).toString();
    }
    return QString();
}

QString libraryHandler::slotLabels(const QList<QVariantMap> &libraries) const
{
    QStringList labels;
    // Every slot gets a label, an empty one when no library has its identifier, so a label's
    // position in the array is its slot number.
    for (int slot = 0; slot < libSlotCount(); ++slot)
        labels << QLatin1Char('"') + jsonLabel(libNameOfSlot(libraries, slot)) + QLatin1Char('"');
    return jsonArrayItems(labels);
}

QString libraryHandler::attribute(const QDomElement &element, const char *name)
{
    return element.attribute(QLatin1String(name));
}

bool libraryHandler::notify(const QString &name, const QVariantMap &data)
{
    // Reports with other names return false without touching any waiting entry.
    if (name == names().added)
        return replyAdded(data);
    if (name == names().deleted)
        return replyDeleted(data);
    return false;
}

bool libraryHandler::enumLibs(const QDomElement &args, const QString &htmlType)
{
    QVariantMap keys;
    QList<QVariantMap> libraries;
    // Page descriptors are loaded only after a successful list read.
    const bool success = iData && iData->getList(names().library, keys, libraries);
    if (success)
        loadUiDescs(args.ownerDocument());
    // The reply goes out on success and failure alike; a failed read fills the labels placeholder
    // with nothing.
    emit signalNotify(jsonReply(names().listReply)
                          .text(attribute(args, "guid"))
                          .raw(success ? slotLabels(libraries) : QString())
                          .text(resultText(success))
                          .toString(),
        htmlType);
    return success;
}

// The answer comes with the model's report of the new library; a refusal is
// answered at once and leaves no waiting entry.
bool libraryHandler::addLib(const QDomElement &args, const QString &htmlType)
{
    const QString no = attribute(args, "no");
    // The label is cut while still escaped; the model gets it unescaped, and a refusal reply
    // echoes the cut text.
    const QString label = pageValues::truncateLabel(attribute(args, "label"), labelLimit);
    int slot = 0;
    QString id;
    // A missing model interface or a bad slot fails before anything is sent.
    bool success = iData && readSlot(no, slot, id);
    if (success) {
        QVariantMap library{{keyId, id}, {keyName, pageValues::unescapeQuot(label)}};
        success = sendAndWaitForSlot(
            names().added, slot, htmlType, [&] { return iData->add(names().library, library); });
    }
    if (!success)
        emit signalNotify(jsonReply(names().addReply)
                              .text(attribute(args, "guid"))
                              .text(no)
                              .label(label)
                              .text(resultText(false))
                              .toString(),
            htmlType);
    return success;
}

bool libraryHandler::delLib(const QDomElement &args, const QString &htmlType)
{
    const QString no = attribute(args, "no");
    int slot = 0;
    QString id;
    bool success = iData && readSlot(no, slot, id);
    if (success) {
        QVariantMap library{{keyId, id}};
        success = sendAndWaitForSlot(names().deleted, slot, htmlType,
            [&] { return iData->remove(names().library, library); });
    }
    // As in addLib, only a refusal replies here; replyDeleted answers a removal once it is
    // reported.
    if (!success)
        emit signalNotify(jsonReply(names().deleteReply)
                              .text(attribute(args, "guid"))
                              .text(no)
                              .text(resultText(false))
                              .toString(),
            htmlType);
    return success;
}

bool libraryHandler::renameLib(const QDomElement &args, const QString &htmlType)
{
    const QString no = attribute(args, "no");
    // Cut to the limit while escaped, then unescaped; the reply escapes quotes again through
    // label().
    const QString name
        = pageValues::unescapeQuot(pageValues::truncateLabel(attribute(args, "label"), labelLimit));
    int slot = 0;
    QString id;
    bool success = iData && readSlot(no, slot, id);
    if (success) {
        QVariantMap library{{keyId, id}, {keyName, name}};
        // Renaming is a direct set with no report to wait for, so the reply below always goes out.
        success = iData->set(names().library, library);
    }
    emit signalNotify(jsonReply(names().renameReply)
                          .text(attribute(args, "guid"))
                          .text(no)
                          .label(name)
                          .text(resultText(success))
                          .toString(),
        htmlType);
    return success;
}

// A refused copy stops here: the paste would take whatever was copied before.
bool libraryHandler::dupLib(const QDomElement &args, const QString &htmlType)
{
    const QString src = attribute(args, "src");
    const QString dst = attribute(args, "dst");
    const QString name = pageValues::unescapeQuot(attribute(args, "label"));
    int from = 0;
    int to = 0;
    QString source;
    QString destination;
    bool success = iData && readSlot(src, from, source) && readSlot(dst, to, destination);
    if (success) {
        QVariantMap copy{{keyId, source}};
        QVariantMap paste{{keyId, destination}};
        QVariantMap library{{keyId, destination}, {keyName, name}};
        // Copy, paste and rename run in that order and stop at the first refusal, so the label is
        // set only on a destination that received the paste.
        success = iData->set(names().copy, copy) && iData->set(names().paste, paste)
            && iData->set(names().library, library);
    }
    emit signalNotify(jsonReply(names().duplicateReply)
                          .text(attribute(args, "guid"))
                          .text(src)
                          .text(dst)
                          .label(name)
                          .text(resultText(success))
                          .toString(),
        htmlType);
    return success;
}

bool libraryHandler::replyAdded(const QVariantMap &data)
{
    int slot = 0;
    QString htmlType;
    if (!takeSlotPending(names().added, data, slot, htmlType))
        return false;
    // The report counts as a success only when it carries a name.
    const bool success = data.contains(keyName);
    // The reply names the device by the handler's devUID, not by a request's guid.
    emit signalNotify(jsonReply(names().addReply)
                          .text(devUID)
                          .text(QString::number(slot))
                          .label(data.value(keyName).toString())
                          .text(resultText(success))
                          .toString(),
        htmlType);
    return success;
}

bool libraryHandler::replyDeleted(const QVariantMap &data)
{
    int slot = 0;
    QString htmlType;
    if (!takeSlotPending(names().deleted, data, slot, htmlType))
        return false;
    emit signalNotify(jsonReply(names().deleteReply)
                          .text(devUID)
                          .text(QString::number(slot))
                          .text(resultText(true))
                          .toString(),
        htmlType);
    // A matched delete report is always answered as a success.
    return true;
}

// The device and model name a page descriptor; the model is checked as a
// file name there before any file is opened.
bool libraryHandler::itemAddress(
    const QDomElement &element, int sendKind, QVariantMap &item, QVariantMap &uiPrm)
{
    const QString target = attribute(element, "target");
    const QString model = attribute(element, "model");
    // Both attributes and a non-empty descriptor address are required before any channel is
    // filled.
    if (target.isEmpty() || model.isEmpty()
        || !recordUiPrm(
            target, model, item.value(QStringLiteral("addrIdName")).toString(), uiPrm)
        || uiPrm.value(QStringLiteral("address")).toString().isEmpty())
        return false;
    if (sendKind >= 0 && !pageValues::fillPrmAddress(sendKind, attribute(element, "prm"), uiPrm))
        return false;
    QVariantMap address;
    if (!pageValues::addressToPrm(uiPrm, address) || !numericAddress(address))
        return false;
    // `item` gains the address fields only after every check has passed.
    item.insert(address);
    return true;
}

// The model merges what it holds into the copy; a key it does not hold keeps
// the request's value and so never counts as a change.
bool libraryHandler::writeIfDiffers(const QString &cmd, QVariantMap &record)
{
    // Reading into a copy keeps `record` as the value to write; when nothing differs the write is
    // skipped and counts as success.
    QVariantMap current = record;
    if (!iData->get(cmd, current))
        return false;
    return !pageValues::differs(record, current) || iData->set(cmd, record);
}

bool libraryHandler::switchPrmToUi(
    const QVariantMap &stored, QString &type, QString &prm, QString &prm2)
{
    QString id;
    if (!findUiPrmId(stored, id))
        return false;
    // An identifier containing "send" names a send switch, which also yields the second channel.
    if (id.contains(QLatin1String("send")))
        return pageValues::keyToSendSwitchName(id, stored, type, prm, prm2);
    return pageValues::keyToSwitchName(id, type, prm);
}

bool libraryHandler::ensureLib(const QVariantMap &keys, bool create)
{
    // The library is looked up by its identifier alone.
    QVariantMap library{{keyId, keys.value(keyId)}};
    if (!iData->get(names().library, library)) {
        // Any failed read is taken as a free slot; the add reuses the same record with an empty
        // name added.
        library.insert(keyName, QString());
        if (!create || !iData->add(names().library, library))
            return false;
    }
    // The recall gets a copy of every key the caller passed, not only the identifier.
    QVariantMap recall = keys;
    return iData->set(names().recall, recall);
}
