/*
 * Handles presets' store, recall, clear, cut, copy, paste, insert and buffer query for the pages.
 * Store and recall pass sendAndWait a key that scenePending builds from the notification name and
 * the slot number. The completion handlers rebuild that key from the reported slot, and
 * emitCompletion takes the entry to learn which page to answer. Every other command answers in the
 * same call through emitPresetReply or signalNotify. Each page handler returns true whatever the
 * outcome, and the result travels in the JSON reply.
 */
#include "ntvcmd_preset.h"
#include "presetKeys.h"

#include "interfaces.h"
#include "jsonText.h"
#include "logging.h"
#include "mapGetters.h"
#include "pageValues.h"
#include "requestCodes.h"
#include "stringHelpers.h"

#include <QDomElement>

// Store and recall are answered when the model reports completion; clear and
// the copy buffer at once. A pending entry is added only once the model has
// accepted the request: completions always arrive later as posted events, and
// a refused request then never has to take back an entry, which could be
// another page's older one.

namespace {

using presetKeys::getPresetError;
using presetKeys::keyScene;
using presetKeys::ntfRecall;
using presetKeys::ntfStore;
using presetKeys::setPresetError;

// These are keys for messageText, which is looked up only when a reply reports failure.
const char *const storeError = "Preset:StorePresetError";
const char *const recallError = "Preset:RecallPresetError";

// In the store, paste and insert templates one marker is filled with .raw() from presetMembers,
// which gives ready-formed JSON members rather than a quoted value. The chain must reach that
// marker in the right position.
const QString storeReply = QStringLiteral(
    R"({"cmd":"store_preset_reply", "guid":"%1", %2, "result":"%3", "message":"%4"})");
const QString recallReply = QStringLiteral(
    R"({"cmd":"recall_preset_reply", "guid":"%1", "no":"%2", "result":"%3", "message":"%4"})");
const QString clearReply = QStringLiteral(
    R"({"cmd":"clear_preset_reply", "guid":"%1", "no":"%2", "result":"%3", "message":"%4"})");
const QString cutReply = QStringLiteral(
    R"({"cmd":"cut_preset_reply","guid":"%1", "no":"%2", "result":"%3", "message":"%4"})");
const QString copyReply = QStringLiteral(
    R"({"cmd":"copy_preset_reply", "guid":"%1", "no":"%2", "result":"%3", "message":"%4"})");
const QString pasteReply = QStringLiteral(
    R"({"cmd":"paste_preset_reply", "guid":"%1", "result":"%2", "message":"%3", %4})");
const QString insertReply = QStringLiteral(
    R"({"cmd":"insert_preset_reply", "guid":"%1", "result":"%2", "message":"%3", %4})");

QString attribute(const QDomElement &args, const char *name)
{
    return args.attribute(QLatin1String(name));
}

// The model's failure text on failure, nothing on success.
QString failureMessage(const QVariantMap &data, bool success)
{
    return success ? QString() : data.value(QStringLiteral("message")).toString();
}

} // namespace

// Builds the slot record from the defaults, the slot's current info and the page's label, option
// and scheduler, then sends it. A refusal at any step is answered at once with a store reply built
// from whatever the record holds by then.
bool ntvcmd_preset::storePreset(const QDomElement &args, const QString &htmlType)
{
    const QString no = attribute(args, "no");
    const QString option = attribute(args, "option");
    QVariantMap record{{keyScene, canonicalDecimal(no)}};
    // Letters would store into slot 0.
    bool accepted = iData && isDecimalNumber(no) && (option.isEmpty() || isDecimalNumber(option))
        && setDefaultFlags(record);
    if (accepted) {
        // A stored preset overwrites the defaults; an empty slot keeps them.
        iData->get(QStringLiteral("cmd_ScnInfo"), record);
        record.insert(
            QStringLiteral("scnLabel"), pageValues::unescapeQuot(attribute(args, "label")));
        record.insert(QStringLiteral("scnOption"), option.toUInt());
        quint32 scheduler = 0;
        // The scheduler is on only for text that reads as exactly 1: "1" gives true, while "2", ""
        // or "x" give false.
        record.insert(QStringLiteral("scnEnableScd"),
            readDecimalNumber(attribute(args, "scheduler"), scheduler) && scheduler == 1);
        accepted = sendAndWait(scenePending(ntfStore, no), htmlType,
            [&] { return iData->set(QStringLiteral("cmd_ScnStore"), record); });
    }
    if (accepted)
        return true;
    qCDebug(lcUi).noquote() << "ntvcmd_preset::storePreset() store refused";
    // If the refusal came before the info read, the record holds only the number and the default
    // flags, so the reply shows no more than those.
    emit signalNotify(jsonReply(storeReply)
                          .text(devUID)
                          .raw(presetMembers(record))
                          .text(resultText(false))
                          .text(messageText(storeError))
                          .toString(),
        htmlType);
    return true;
}

// A slot the model has no scene info for is refused, as is an editor-only recall while online.
// Either refusal is answered at once.
bool ntvcmd_preset::recallPreset(const QDomElement &args, const QString &htmlType)
{
    const QString no = attribute(args, "no");
    QVariantMap record{{keyScene, canonicalDecimal(no)}};
    // Only textToBool sets device, so a recall without a readable "dev" text is refused.
    bool device = false;
    // While online the model passes on only a recall on the device; one in
    // the editor alone would never be completed.
    bool accepted = iData && isDecimalNumber(no) && pageValues::textToBool(attribute(args, "dev"), device)
        && (device || !deviceOnline()) && iData->get(QStringLiteral("cmd_ScnInfo"), record);
    if (accepted) {
        // enabled carries the page's device flag. scnStoreRecall 0 marks this as a page's recall,
        // the only kind that onScnRecall answers.
        record.insert(QStringLiteral("enabled"), quint32(device));
        record.insert(QStringLiteral("scnStoreRecall"), 0u);
        accepted = sendAndWait(scenePending(ntfRecall, no), htmlType,
            [&] { return iData->set(QStringLiteral("cmd_ScnRecall"), record); });
    }
    if (accepted)
        return true;
    qCDebug(lcUi).noquote() << "ntvcmd_preset::recallPreset() recall refused";
    emit signalNotify(jsonReply(recallReply)
                          .text(devUID)
                          .text(no)
                          .text(resultText(false))
                          .text(messageText(recallError))
                          .toString(),
        htmlType);
    return true;
}

// Clearing answers in the same call, and the page learns only whether the model accepted the
// request.
bool ntvcmd_preset::clearPreset(const QDomElement &args, const QString &htmlType)
{
    const QString no = attribute(args, "no");
    QVariantMap record{{keyScene, canonicalDecimal(no)}};
    const bool cleared
        = iData && isDecimalNumber(no) && iData->set(QStringLiteral("cmd_ScnClear"), record);
    if (!cleared)
        qCDebug(lcUi).noquote() << "ntvcmd_preset::clearPreset() clear refused";
    emitPresetReply(jsonReply(clearReply)
                        .text(devUID)
                        .text(no)
                        .text(resultText(cleared))
                        .text(cleared ? QString() : messageText(setPresetError))
                        .toString(),
        cleared, htmlType);
    return true;
}

// Reports online only when the status is read and its devStatus equals deviceStatus::online; an
// unreadable status or a missing field counts as offline. iData is dereferenced here, and
// recallPreset checks it before calling.
bool ntvcmd_preset::deviceOnline()
{
    QVariantMap status;
    quint32 value = 0;
    return iData->get(QStringLiteral("cmd_Status"), status)
        && getMapUInt(value, status, "devStatus") && value == quint32(deviceStatus::online);
}

// An in-progress report is ignored. Any other state answers the waiting page, and only success is
// reported as a success.
void ntvcmd_preset::onScnStore(const QVariantMap &data)
{
    const resultState state = stateOf(data);
    if (state != resultState::inProgress)
        replyStore(data, state == resultState::success);
}

// A report that did not finish answers the waiting page with a failure.
void ntvcmd_preset::onStoreReport(const QVariantMap &data)
{
    if (isUnfinished(data))
        replyStore(data, false);
}

// The pending key is rebuilt from the reported slot value. It finds the entry only when
// scenePending forms the same key from that value as it did from the page's text.
void ntvcmd_preset::replyStore(const QVariantMap &data, bool success)
{
    emitCompletion(jsonReply(storeReply)
                       .text(devUID)
                       .raw(presetMembers(data))
                       .text(resultText(success))
                       .text(failureMessage(data, success))
                       .toString(),
        success, scenePending(ntfStore, data.value(keyScene)));
}

// Without "scnStoreRecall" the recall is nobody's; with it true it is the
// recall that follows an online store, which answers no page and leaves the
// pages' entries alone.
void ntvcmd_preset::onScnRecall(const QVariantMap &data)
{
    bool storeRecall = false;
    // A missing flag returns here just as a true one does.
    if (!getMapBool(storeRecall, data, "scnStoreRecall") || storeRecall)
        return;
    const resultState state = stateOf(data);
    if (state != resultState::inProgress)
        replyRecall(data, state == resultState::success);
}

void ntvcmd_preset::onRecallReport(const QVariantMap &data)
{
    if (isUnfinished(data))
        replyRecall(data, false);
}

void ntvcmd_preset::replyRecall(const QVariantMap &data, bool success)
{
    // A report without a slot number cannot be a success, and its reply shows an empty number.
    success = success && data.contains(keyScene);
    emitCompletion(jsonReply(recallReply)
                       .text(devUID)
                       .text(data.value(keyScene).toString())
                       .text(resultText(success))
                       .text(failureMessage(data, success))
                       .toString(),
        success, scenePending(ntfRecall, data.value(keyScene)));
}

// The reply is emitted whether or not takePending found an entry; page is whatever takePending
// filled in.
void ntvcmd_preset::emitCompletion(const QString &json, bool success, const QString &awaited)
{
    QString page;
    takePending(awaited, page, true);
    emitPresetReply(json, success, page);
}

// Cut and copy differ only in the command and in the flag passed as emitPresetReply's second
// argument: an accepted cut passes true, while a copy always passes false.
bool ntvcmd_preset::cutPreset(const QDomElement &args, const QString &htmlType)
{
    return bufferCommand(
        QStringLiteral("cmd_ScnCut"), cutReply, getPresetError, true, args, htmlType);
}

bool ntvcmd_preset::copyPreset(const QDomElement &args, const QString &htmlType)
{
    return bufferCommand(
        QStringLiteral("cmd_ScnCopy"), copyReply, getPresetError, false, args, htmlType);
}

// Sends one buffer command for the slot and answers at once, reporting failure with errorKey.
bool ntvcmd_preset::bufferCommand(const QString &cmd, const QString &replyTemplate,
    const char *errorKey, bool toPanel, const QDomElement &args, const QString &htmlType)
{
    const QString no = attribute(args, "no");
    QVariantMap record{{keyScene, canonicalDecimal(no)}};
    const bool accepted = iData && isDecimalNumber(no) && iData->set(cmd, record);
    if (!accepted)
        qCDebug(lcUi).noquote() << "ntvcmd_preset::bufferCommand() request refused:" << cmd;
    emitPresetReply(jsonReply(replyTemplate)
                        .text(devUID)
                        .text(no)
                        .text(resultText(accepted))
                        .text(accepted ? QString() : messageText(errorKey))
                        .toString(),
        accepted && toPanel, htmlType);
    return true;
}

// Paste and insert share pasteCommand and differ only in the command and the reply template.
bool ntvcmd_preset::pastePreset(const QDomElement &args, const QString &htmlType)
{
    return pasteCommand(QStringLiteral("cmd_ScnPaste"), pasteReply, args, htmlType);
}

bool ntvcmd_preset::insertPreset(const QDomElement &args, const QString &htmlType)
{
    return pasteCommand(QStringLiteral("cmd_ScnInsert"), insertReply, args, htmlType);
}

// With an empty buffer the model clears the slot (an insert only makes room),
// and the reply shows the slot as "[No Data]".
bool ntvcmd_preset::pasteCommand(const QString &cmd, const QString &replyTemplate,
    const QDomElement &args, const QString &htmlType)
{
    const QString no = attribute(args, "no");
    QVariantMap record{{keyScene, canonicalDecimal(no)}};
    // valid decides which members the reply shows, and accepted decides its result. A readable
    // number that the model refuses still shows the slot as pastedMembers reads it.
    const bool valid = iData && isDecimalNumber(no);
    const bool accepted = valid && iData->set(cmd, record);
    if (!accepted)
        qCDebug(lcUi).noquote() << "ntvcmd_preset::pasteCommand() request refused:" << cmd;
    // A number the model cannot read names no slot to show.
    emitPresetReply(jsonReply(replyTemplate)
                        .text(devUID)
                        .text(resultText(accepted))
                        .text(accepted ? QString() : messageText(setPresetError))
                        .raw(valid ? pastedMembers(no) : presetMembers({{keyScene, no}}))
                        .toString(),
        accepted, htmlType);
    return true;
}

// Builds the reply members for a pasted slot. With an empty buffer they are the label "[No Data]"
// and the number; with a filled buffer, the number plus whatever cmd_ScnInfo adds.
QString ntvcmd_preset::pastedMembers(const QString &no)
{
    bool filled = false;
    readPresetBuffer(filled); // a buffer the model does not tell of counts as empty
    QVariantMap record;
    if (!filled)
        record.insert(QStringLiteral("scnLabel"), QStringLiteral("[No Data]"));
    // The number goes in before the info read, so the get can find the slot by it.
    record.insert(keyScene, no);
    if (filled)
        iData->get(QStringLiteral("cmd_ScnInfo"), record);
    return presetMembers(record);
}

// Returns false only when there is no model or the query is refused. Otherwise filled holds
// whatever getMapBool made of isCopyBuf.
bool ntvcmd_preset::readPresetBuffer(bool &filled)
{
    QVariantMap buffer;
    if (!iData || !iData->get(QStringLiteral("cmd_IsPstCopy"), buffer))
        return false;
    getMapBool(filled, buffer, "isCopyBuf");
    return true;
}

bool ntvcmd_preset::hasPresetBuffer(const QDomElement &, const QString &htmlType)
{
    bool filled = false;
    const bool asked = readPresetBuffer(filled);
    if (!asked)
        qCDebug(lcUi).noquote() << "ntvcmd_preset::hasPresetBuffer() request refused";
    // The result tells whether the buffer holds a preset, and the message only whether the query
    // failed. An empty buffer therefore answers with a failure and no message.
    emit signalNotify(
        jsonReply(
            R"({"cmd":"has_preset_buffer_reply", "guid":"%1", "result":"%2", "message":"%3"})")
            .text(devUID)
            .text(resultText(filled))
            .text(asked ? QString() : messageText(getPresetError))
            .toString(),
        htmlType);
    return true;
}
