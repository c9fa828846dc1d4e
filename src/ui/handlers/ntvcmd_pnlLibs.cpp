// The library list of the wall panels: list, add, delete, rename and
// duplicate, and the answers that adding and deleting give on the model's
// report.

#include "ntvcmd_pnl.h"

#include "interfaces.h"
#include "jsonText.h"
#include "pageValues.h"

namespace {

// The name under which every library request goes to iData; ntfAdded and ntfDeleted are the report
// names that adding and deleting wait on through sendAndWaitForSlot and that replyAdded and
// replyDeleted take their entries from.
const QString cmdLibrary = QStringLiteral("cmd_PnlLib");
const QString ntfAdded = QStringLiteral("ntf_AddPnl");
const QString ntfDeleted = QStringLiteral("ntf_DelPnl");
// The two keys of a library record: its id, read from the page's slot number by readSlot, and its
// shown name.
const QString keyId = QStringLiteral("libID");
const QString keyName = QStringLiteral("name");

// The reply templates fill their placeholders in the order the jsonReply calls follow; the list's
// %2 is put in raw inside the brackets, so it must already be JSON array items.
const QString listReply
    = QStringLiteral(R"({"cmd":"enum_pnl_libs_reply", "guid":"%1", "libs":[%2], "result":"%3"})");
const QString addReply = QStringLiteral(
    R"({"cmd":"add_pnl_lib_reply", "guid":"%1", "no":"%2", "label":"%3", "result":"%4"})");
const QString deleteReply
    = QStringLiteral(R"({"cmd":"del_pnl_lib_reply","guid":"%1", "no":"%2", "result":"%3"})");
const QString renameReply = QStringLiteral(
    R"({"cmd":"rename_pnl_lib_reply", "guid":"%1", "no":"%2", "label":"%3", "result":"%4"})");
const QString duplicateReply = QStringLiteral(
    R"({"cmd":"dup_pnl_lib_reply", "guid":"%1", "src":"%2", "dst":"%3","label":"%4", "result":"%5"})");

} // namespace

// The list is always answered: on failure the reply carries no libraries and a failed result. The
// return value only reports whether iData gave the list.
bool ntvcmd_pnl::enumLibs(const QDomElement &args, const QString &htmlType)
{
    QVariantMap keys;
    QList<QVariantMap> libraries;
    // A null iData fails here without a call; the empty keys map asks for the whole list.
    const bool success = iData && iData->getList(cmdLibrary, keys, libraries);
    // The UI descriptors of the request's document are loaded only when the list was had, and
    // before slotLabels formats it.
    if (success)
        loadUiDescs(args.ownerDocument());
    emit signalNotify(jsonReply(listReply)
                          .text(attribute(args, "guid"))
                          .raw(success ? slotLabels(libraries) : QString())
                          .text(resultText(success))
                          .toString(),
        htmlType);
    return success;
}

// The answer comes with the model's report of the new library; a refusal is
// answered at once and leaves no waiting entry.
bool ntvcmd_pnl::addLib(const QDomElement &args, const QString &htmlType)
{
    const QString no = attribute(args, "no");
    // The label is cut to labelLimit while still escaped, so the limit counts the escaped text.
    // The escaped, cut text is what a refusal echoes, and its unescaped form goes to the model.
    const QString label = pageValues::truncateLabel(attribute(args, "label"), labelLimit);
    int slot = 0;
    QString id;
    // A null iData or a slot number that readSlot cannot turn into a slot and id refuses the add
    // before anything is sent.
    bool success = iData && readSlot(no, slot, id);
    if (success) {
        QVariantMap library{{keyId, id}, {keyName, pageValues::unescapeQuot(label)}};
        success = sendAndWaitForSlot(
            ntfAdded, slot, htmlType, [&] { return iData->add(cmdLibrary, library); });
    }
    // Only a refusal is answered here; an accepted add is answered by replyAdded once the model
    // reports it.
    if (!success)
        emit signalNotify(jsonReply(addReply)
                              .text(attribute(args, "guid"))
                              .text(no)
                              .label(label)
                              .text(resultText(false))
                              .toString(),
            htmlType);
    return success;
}

bool ntvcmd_pnl::delLib(const QDomElement &args, const QString &htmlType)
{
    const QString no = attribute(args, "no");
    int slot = 0;
    QString id;
    // Same path as addLib, but the record holds only the id and replyDeleted gives the answer.
    bool success = iData && readSlot(no, slot, id);
    if (success) {
        QVariantMap library{{keyId, id}};
        success = sendAndWaitForSlot(
            ntfDeleted, slot, htmlType, [&] { return iData->remove(cmdLibrary, library); });
    }
    if (!success)
        emit signalNotify(jsonReply(deleteReply)
                              .text(attribute(args, "guid"))
                              .text(no)
                              .text(resultText(false))
                              .toString(),
            htmlType);
    return success;
}

// Unlike add and delete, the rename is one synchronous set, so the reply with its result goes out
// at once. It echoes the unescaped name, where a refused add echoes the escaped label.
bool ntvcmd_pnl::renameLib(const QDomElement &args, const QString &htmlType)
{
    const QString no = attribute(args, "no");
    const QString name
        = pageValues::unescapeQuot(pageValues::truncateLabel(attribute(args, "label"), labelLimit));
    int slot = 0;
    QString id;
    bool success = iData && readSlot(no, slot, id);
    if (success) {
        QVariantMap library{{keyId, id}, {keyName, name}};
        success = iData->set(cmdLibrary, library);
    }
    emit signalNotify(jsonReply(renameReply)
                          .text(attribute(args, "guid"))
                          .text(no)
                          .label(name)
                          .text(resultText(success))
                          .toString(),
        htmlType);
    return success;
}

// A refused copy stops here: the paste would take whatever was copied before.
bool ntvcmd_pnl::dupLib(const QDomElement &args, const QString &htmlType)
{
    const QString src = attribute(args, "src");
    const QString dst = attribute(args, "dst");
    // This label is not cut to labelLimit, unlike those of add and rename.
    const QString name = pageValues::unescapeQuot(attribute(args, "label"));
    int from = 0;
    int to = 0;
    QString source;
    QString destination;
    // Both slot numbers must read; the destination is not read when the source fails.
    bool success = iData && readSlot(src, from, source) && readSlot(dst, to, destination);
    if (success) {
        QVariantMap copy{{keyId, source}};
        QVariantMap paste{{keyId, destination}};
        QVariantMap library{{keyId, destination}, {keyName, name}};
        // Copy, paste, then naming the destination: each runs only after the one before it
        // succeeded, so a failed paste leaves the destination's name as it was.
        success = iData->set(QStringLiteral("cmd_PnlCopy"), copy)
            && iData->set(QStringLiteral("cmd_PnlPaste"), paste) && iData->set(cmdLibrary, library);
    }
    emit signalNotify(jsonReply(duplicateReply)
                          .text(attribute(args, "guid"))
                          .text(src)
                          .text(dst)
                          .label(name)
                          .text(resultText(success))
                          .toString(),
        htmlType);
    return success;
}

// Returns false without a reply when takeSlotPending finds no waiting add that this report
// matches; otherwise it has the slot and the page that asked.
bool ntvcmd_pnl::replyAdded(const QVariantMap &data)
{
    int slot = 0;
    QString htmlType;
    if (!takeSlotPending(ntfAdded, data, slot, htmlType))
        return false;
    // The model's report counts as a success only when it carries the new name, which becomes the
    // reply's label. The guid is the device's, since the request's is not kept.
    const bool success = data.contains(keyName);
    emit signalNotify(jsonReply(addReply)
                          .text(devUID)
                          .text(QString::number(slot))
                          .label(data.value(keyName).toString())
                          .text(resultText(success))
                          .toString(),
        htmlType);
    return success;
}

// Like replyAdded, but any matched delete report is answered as a success.
bool ntvcmd_pnl::replyDeleted(const QVariantMap &data)
{
    int slot = 0;
    QString htmlType;
    if (!takeSlotPending(ntfDeleted, data, slot, htmlType))
        return false;
    emit signalNotify(jsonReply(deleteReply)
                          .text(devUID)
                          .text(QString::number(slot))
                          .text(resultText(true))
                          .toString(),
        htmlType);
    return true;
}
