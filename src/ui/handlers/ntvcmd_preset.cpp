/*
 * Turns the pages' preset commands into IData requests and the model's preset reports into JSON
 * replies. exec finds the command's member in a fixed table and hands it the request's first child
 * element; notify finds the report's member in a hash. An edit is sent with sendAndWait under a
 * name built by scenePending, and the page is answered when replySetPreset takes that entry on the
 * completion or on a failure report. onDevStatus fails every store, recall and edit still waiting
 * once the device leaves online. Replies go to the asking page and, on success, also to the preset
 * list through emitPresetReply.
 */
#include "ntvcmd_preset.h"
#include "presetKeys.h"

#include "interfaces.h"
#include "jsonText.h"
#include "libSlots.h"
#include "logging.h"
#include "mapGetters.h"
#include "pageValues.h"
#include "parameterCodes.h"
#include "recallFilter.h"
#include "requestCodes.h"
#include "stringHelpers.h"
#include "viewServer.h"

#include <QDomElement>
#include <QHash>

#include <utility>

namespace {

using presetKeys::getPresetError;
using presetKeys::keyScene;
using presetKeys::setPresetError;

// cmdInfo names both the preset-record request and a report in notify's table; ntfInfo is the
// completion an edit waits for.
const QString cmdInfo = QStringLiteral("cmd_ScnInfo");
const QString ntfInfo = QStringLiteral("ntf_ScnInfo");
const QString presetPanel = QStringLiteral("preset_panel");

const QString curPresetReply = QStringLiteral(
    R"({"cmd":"get_cur_preset_reply", "guid":"%1", "result":"%2", "no":"%3", "message":"%4"})");
// %4 takes presetMembers' pairs without braces, so they become more members of the same object.
const QString setPresetReply = QStringLiteral(
    R"({"cmd":"set_preset_reply", "guid":"%1", "result":"%2", "message":"%3", %4})");

// count copies of flag joined by '/', e.g. 3 and "1" give "1/1/1"; a count of 0 gives an empty
// text.
QString flagText(unsigned count, const QString &flag)
{
    return QStringList(int(count), flag).join(QLatin1Char('/'));
}

// A record without the library id gives an empty slot text rather than an index.
QString libSlotText(const QVariantMap &record, const char *key, int (*indexOf)(const QString &))
{
    const QString id = record.value(QLatin1String(key)).toString();
    return id.isEmpty() ? QString() : QString::number(indexOf(id));
}

// An empty slot leaves the record as it is; setPreset has checked that any other slot is a decimal
// number before toInt runs.
void setLib(const QString &slot, QVariantMap &record, const char *key, QString (*guidOf)(int))
{
    if (!slot.isEmpty())
        record.insert(QLatin1String(key), guidOf(slot.toInt()));
}

} // namespace

// The recall filter is made here and deleted in the destructor.
ntvcmd_preset::ntvcmd_preset(const QString &devUID, const QString &devModel,
    const QString &extFileDir, descContainer *devices, uiDescContainer *uiDescs, QObject *host,
    QObject *parent)
    : ntvcmd(devUID, devModel, extFileDir, devices, uiDescs, host, parent)
    , filter(new recallFilter(uiDescs, host, this))
{ }

ntvcmd_preset::~ntvcmd_preset()
{
    delete filter;
}

// A command in none of the entries gets no reply and still returns true. The request's first child
// goes in as an element; a child that is not an element becomes a null element.
bool ntvcmd_preset::exec(const QString &cmd, const QDomDocument &request, const QString &htmlType)
{
    // In the order the commands are compared.
    static const std::pair<const char *, command> commands[] = {
        {"set_poweron_preset", &ntvcmd_preset::setPowerOnPreset},
        {"set_emergency_preset", &ntvcmd_preset::setEmergencyPreset},
        {"enum_presets", &ntvcmd_preset::enumPresets},
        {"get_cur_preset", &ntvcmd_preset::getCurPreset},
        {"set_preset", &ntvcmd_preset::setPreset},
        {"cut_preset", &ntvcmd_preset::cutPreset},
        {"copy_preset", &ntvcmd_preset::copyPreset},
        {"paste_preset", &ntvcmd_preset::pastePreset},
        {"insert_preset", &ntvcmd_preset::insertPreset},
        {"clear_preset", &ntvcmd_preset::clearPreset},
        {"store_preset", &ntvcmd_preset::storePreset},
        {"recall_preset", &ntvcmd_preset::recallPreset},
        {"get_preset_gpi", &ntvcmd_preset::getPresetGpi},
        {"set_preset_gpi", &ntvcmd_preset::setPresetGpi},
        {"get_preset_player", &ntvcmd_preset::getPresetPlayer},
        {"set_preset_player", &ntvcmd_preset::setPresetPlayer},
        {"enum_recall_filters", &ntvcmd_preset::enumRecallFilters},
        {"set_recall_filter", &ntvcmd_preset::setRecallFilter},
        {"copy_recall_filter", &ntvcmd_preset::copyRecallFilter},
        {"has_preset_buffer", &ntvcmd_preset::hasPresetBuffer},
        {"has_filter_buffer", &ntvcmd_preset::hasFilterBuffer},
    };
    for (const auto &[name, run] : commands) {
        if (cmd == QLatin1String(name))
            return (this->*run)(request.firstChild().toElement(), htmlType);
    }
    return true;
}

// Returns false only for names not in the table. Several reports share a member, e.g.
// "cmd_ScnInfo" and "ntf_OnlineEdit" both go to onEditReport.
bool ntvcmd_preset::notify(const QString &name, const QVariantMap &data)
{
    // A null entry is taken and ignored.
    static const QHash<QString, report> reports = {
        {QStringLiteral("ntf_CurScene"), &ntvcmd_preset::onCurScene},
        {ntfInfo, &ntvcmd_preset::onScnInfo},
        {cmdInfo, &ntvcmd_preset::onEditReport},
        {QStringLiteral("ntf_OnlineEdit"), &ntvcmd_preset::onEditReport},
        {QStringLiteral("ntf_ScnClear"), nullptr},
        {QStringLiteral("ntf_ScnStore"), &ntvcmd_preset::onScnStore},
        {QStringLiteral("cmd_ScnStore"), &ntvcmd_preset::onStoreReport},
        {QStringLiteral("ntf_OnlineStore"), &ntvcmd_preset::onStoreReport},
        {QStringLiteral("ntf_ScnRecall"), &ntvcmd_preset::onScnRecall},
        {QStringLiteral("cmd_ScnRecall"), &ntvcmd_preset::onRecallReport},
        {QStringLiteral("ntf_OnlineRecall"), &ntvcmd_preset::onRecallReport},
        {QStringLiteral("cmd_ScnGpiOut"), &ntvcmd_preset::replyGpiFailure},
        {QStringLiteral("ntf_SetPartial"), &ntvcmd_preset::onSetPartial},
        {QStringLiteral("cmd_ScnPanelPartial"), &ntvcmd_preset::onPanelPartialReport},
        {QStringLiteral("cmd_ScnPartial"), &ntvcmd_preset::onPartialReport},
        {QStringLiteral("ntf_DevStatus"), &ntvcmd_preset::onDevStatus},
        {QStringLiteral("ntf_ExPrmEnd"), &ntvcmd_preset::onProjectLoaded},
    };
    const auto found = reports.constFind(name);
    if (found == reports.cend())
        return false;
    if (found.value())
        (this->*found.value())(data);
    return true;
}

void ntvcmd_preset::onCurScene(const QVariantMap &data)
{
    // A failed or still-running report of the current scene is dropped without a reply.
    if (stateOf(data) == resultState::success)
        replyCurPreset(data);
}

void ntvcmd_preset::onScnInfo(const QVariantMap &data)
{
    const resultState state = stateOf(data);
    // A running edit waits on; success or failure ends the page's wait through replySetPreset.
    if (state != resultState::inProgress)
        replySetPreset(data, state == resultState::success);
}

void ntvcmd_preset::onEditReport(const QVariantMap &data)
{
    // Only the device's failure is answered; an abort and everything else
    // are not the page's to hear.
    if (isDeviceFailure(data))
        replySetPreset(data, false);
}

// While online a store, recall or edit is answered once the device's echo of
// it has reached the model; once the device left online its echoes are no
// longer taken. A page still waiting would wait for good, and its entry would
// take the answer of the next request for its preset. The filter changes
// answered early wait for nothing more either.
void ntvcmd_preset::onDevStatus(const QVariantMap &data)
{
    quint32 status = 0;
    // A report without "devStatus", or one still online, changes nothing.
    if (!getMapUInt(status, data, "devStatus") || status == quint32(deviceStatus::online))
        return;
    dropAnswered();
    using reply = void (ntvcmd_preset::*)(const QVariantMap &data, bool success);
    // One entry per kind of echo a page may still wait for: its report name, the member that
    // answers it and the message key of its failure.
    const struct
    {
        const QString &name;
        reply answer;
        const char *error;
    } echoes[] = {
        {presetKeys::ntfStore, &ntvcmd_preset::replyStore, "Scene:StoreError"},
        {presetKeys::ntfRecall, &ntvcmd_preset::replyRecall, "Scene:RecallError"},
        {ntfInfo, &ntvcmd_preset::replySetPreset, "Scene:EditError"},
    };
    for (const auto &echo : echoes) {
        // Each waiting key of that report name gets a failure reply carrying the key as its scene
        // number. For an edit, replySetPreset takes the entry through scenePending(ntfInfo, key).
        const QVariantMap failure{{QStringLiteral("message"), messageText(echo.error)}};
        for (const QString &key : pendingKeys(echo.name)) {
            QVariantMap unheard = failure;
            unheard.insert(keyScene, key);
            (this->*echo.answer)(unheard, false);
        }
    }
}

void ntvcmd_preset::onProjectLoaded(const QVariantMap &)
{
    dropAnswered();
}

// Any "result" that does not convert to an integer counts as a failure. A convertible one is read
// in 32 bits, so -1 becomes 0xFFFFFFFF and is a failure.
ntvcmd_preset::resultState ntvcmd_preset::stateOf(const QVariantMap &data)
{
    if (!data.contains(QStringLiteral("result")))
        return resultState::success;
    bool ok = false;
    const qlonglong value = data.value(QStringLiteral("result")).toLongLong(&ok);
    if (!ok)
        return resultState::failure;
    switch (quint32(value)) {
    case 0:
        return resultState::success;
    case 1:
        return resultState::inProgress;
    default:
        return resultState::failure;
    }
}

// The QMap orders the members by key, so the text runs iphone, label, no, option, pnl, scheduler,
// status, whatever order they are inserted in.
QString ntvcmd_preset::presetMembers(const QVariantMap &record)
{
    const auto has = [&](const char *key) { return record.contains(QLatin1String(key)); };
    const auto text = [&](const char *key) { return record.value(QLatin1String(key)).toString(); };
    QMap<QString, QString> members;
    members.insert(QStringLiteral("no"), text("scnNo"));
    // The pages turn the entity back; the JSON escaping follows in the pairs.
    members.insert(QStringLiteral("label"), pageValues::escapeQuot(text("scnLabel")));
    members.insert(QStringLiteral("option"),
        QString::number(record.value(QStringLiteral("scnOption")).toUInt()));
    // "status" is "1" only for a true "partial"; a missing one reads "0".
    members.insert(QStringLiteral("status"),
        record.value(QStringLiteral("partial")).toBool() ? QStringLiteral("1")
                                                         : QStringLiteral("0"));
    members.insert(QStringLiteral("pnl"), libSlotText(record, "scnPNL", &pnlLibIndex));
    members.insert(QStringLiteral("iphone"), libSlotText(record, "scnSCP", &scpLibIndex));
    // A record without "scnEnableScd" shows the scheduler on.
    members.insert(QStringLiteral("scheduler"),
        !has("scnEnableScd") || record.value(QStringLiteral("scnEnableScd")).toBool()
            ? QStringLiteral("1")
            : QStringLiteral("0"));
    return viewServer::mapToJsonPairs(members);
}

// text is left untouched when the panel count cannot be had.
bool ntvcmd_preset::defaultPnlFlags(QString &text)
{
    unsigned count = 0;
    if (!pnlCount(devUID, devModel, extFileDir, count))
        return false;
    text = flagText(count, QStringLiteral("1"));
    return true;
}

bool ntvcmd_preset::defaultScpFlags(QString &text)
{
    unsigned count = 0;
    if (!scpCount(devUID, devModel, extFileDir, count))
        return false;
    text = flagText(count, QStringLiteral("1"));
    return true;
}

// Every output flag is "2"; an empty text when the GPI counts cannot be had.
QString ntvcmd_preset::defaultGpiOuts()
{
    unsigned inputs = 0, outputs = 0;
    if (!gpiCount(devUID, devModel, extFileDir, inputs, outputs))
        return {};
    return flagText(outputs, QStringLiteral("2"));
}

// Both panel counts are checked before the first insert, so a failure leaves the record unchanged.
// A GPI count that cannot be had stores an empty "scnGPI". E.g. 2 wall panels, 1 smartphone panel
// and 3 outputs give "1/1", "1" and "2/2/2".
bool ntvcmd_preset::setDefaultFlags(QVariantMap &record)
{
    QString pnl, scp;
    if (!defaultPnlFlags(pnl) || !defaultScpFlags(scp))
        return false;
    record.insert(QStringLiteral("scnGPI"), defaultGpiOuts());
    record.insert(QStringLiteral("scnPNLPartial"), pnl);
    record.insert(QStringLiteral("scnSCPPartial"), scp);
    record.insert(QStringLiteral("scnMP3Partial"), QStringLiteral("1"));
    return true;
}

void ntvcmd_preset::setPnlLib(const QString &slot, QVariantMap &record)
{
    setLib(slot, record, "scnPNL", &pnlLibGuid);
}

void ntvcmd_preset::setScpLib(const QString &slot, QVariantMap &record)
{
    setLib(slot, record, "scnSCP", &scpLibGuid);
}

QString ntvcmd_preset::messageText(const char *key)
{
    // Qt returns the key itself when it has no translation.
    return QObject::tr(key);
}

bool ntvcmd_preset::isDeviceFailure(const QVariantMap &data)
{
    // A report without "result" is no failure; the value is compared in 32 bits with the failed
    // code.
    return data.contains(QStringLiteral("result"))
        && quint32(data.value(QStringLiteral("result")).toLongLong()) == code(resultCode::failed);
}

bool ntvcmd_preset::isUnfinished(const QVariantMap &data)
{
    // Without a "result" that converts, the report is not unfinished.
    bool ok = false;
    const quint32 result = quint32(data.value(QStringLiteral("result")).toLongLong(&ok));
    return ok && (result == code(resultCode::failed) || result == code(resultCode::aborted));
}

QString ntvcmd_preset::scenePending(const QString &report, const QVariant &scnNo)
{
    bool ok = false;
    // The number is read in base 10 from its text, so "05" and the integer 5 both give "5". A
    // value such as "abc" or "-1" gives an empty number.
    const qulonglong number = scnNo.toString().toULongLong(&ok, 10);
    return pendingName(report, ok ? QString::number(number) : QString());
}

bool ntvcmd_preset::settingAddress(const QString &id, QVariantMap &uiPrm, QVariantMap &prm)
{
    // Without the parameter in the page descriptor there is nothing to ask.
    if (!iData || !getUiPrm(devUID, devModel, id, uiPrm) || !pageValues::addressToPrm(uiPrm, prm))
        return false;
    // The type is set after the page descriptor's address; readPresetPrm adds the value and the
    // flags.
    prm.insert(QStringLiteral("type"), 5);
    return true;
}

bool ntvcmd_preset::readPresetPrm(const QString &id, const QString &initial, QString &value)
{
    QVariantMap uiPrm;
    QVariantMap prm;
    if (!settingAddress(id, uiPrm, prm))
        return false;
    // The initial text is sent as the value, cut to 16 bits, and the get gives the value back in
    // the same map. On failure value is left untouched.
    prm.insert(QStringLiteral("val"), quint16(initial.toUInt()));
    prm.insert(QStringLiteral("flags"), prmRead::valueAndType);
    if (!iData->get(QStringLiteral("cmd_Prm"), prm))
        return false;
    value = prm.value(QStringLiteral("val")).toString();
    return true;
}

// text is always written, "0" when the read failed. E.g. an emergency parameter of 6 reads as
// preset 5, while 0 stays 0.
bool ntvcmd_preset::readPresetNo(const QString &id, const QString &initial, QString &text)
{
    QString value;
    quint16 number = 0;
    const bool read = readPresetPrm(id, initial, value);
    if (read) {
        number = quint16(value.toUInt());
        // The emergency preset is stored one above its number.
        if (id == QLatin1String("emergencyNo") && number != 0)
            --number;
    }
    text = QString::number(number);
    return read;
}

bool ntvcmd_preset::readPresetVal(const QString &id, QString &text)
{
    // text is both the initial value and the result, so a failed read leaves it as the caller set
    // it.
    return readPresetPrm(id, text, text);
}

QString ntvcmd_preset::powerOnJson()
{
    QString no, val = QStringLiteral("1");
    readPresetNo(QStringLiteral("powerOnNo"), QStringLiteral("1"), no);
    // "1" is the initial value sent. A failed read shows "0", a read 1 and 0 are swapped, and any
    // other value passes through. A failed number read is not reported here.
    if (!readPresetVal(QStringLiteral("powerOnVal"), val))
        val = QStringLiteral("0");
    else if (val == QLatin1String("1"))
        val = QStringLiteral("0"); // the page's switch is the parameter's inverse
    else if (val == QLatin1String("0"))
        val = QStringLiteral("1");
    return jsonReply(R"({"no":"%1","val":"%2"})").text(no).text(val).toString();
}

bool ntvcmd_preset::emergencyJson(QString &json)
{
    QString no, val = QStringLiteral("0");
    readPresetNo(QStringLiteral("emergencyNo"), QStringLiteral("1"), no);
    // Only the value's read decides the return; a failed number read still gives "0" as the
    // number.
    const bool read = readPresetVal(QStringLiteral("emergencyVal"), val);
    if (!read)
        val = QStringLiteral("0");
    json = jsonReply(R"({"no":"%1","val":"%2"})").text(no).text(val).toString();
    return read;
}

bool ntvcmd_preset::enumPresets(const QDomElement &, const QString &htmlType)
{
    QVariantMap keys;
    QList<QVariantMap> records;
    // A failed list still builds a reply, with no presets.
    const bool listed = iData && iData->getList(cmdInfo, keys, records);
    QStringList presets;
    for (const QVariantMap &record : std::as_const(records))
        presets << QLatin1Char('{') + presetMembers(record) + QLatin1Char('}');
    const QString powerOn = powerOnJson();
    QString emergency;
    // emergencyJson runs first, so the emergency text is always filled. The reply succeeds only
    // when both the emergency value and the list were read.
    const bool success = emergencyJson(emergency) && listed;
    // Like every reply here, it returns true and carries the device's id as guid.
    const QString json = jsonReply(R"({"cmd":"enum_presets_reply", "guid":"%1", "result":"%2", )"
                                   R"("message":"%3", "presets":[%4], "poweron":%5, )"
                                   R"("emergency":%6})")
                             .text(devUID)
                             .text(resultText(success))
                             .text(success ? QString() : messageText(getPresetError))
                             .raw(jsonArrayItems(presets))
                             .raw(powerOn)
                             .raw(emergency)
                             .toString();
    emitPresetReply(json, success, htmlType);
    return true;
}

bool ntvcmd_preset::getCurPreset(const QDomElement &, const QString &htmlType)
{
    QVariantMap current;
    QString no;
    const bool success = iData && iData->get(QStringLiteral("cmd_CurScene"), current)
        && pageValues::sceneNoToText(current, no);
    // Answered only to the asking page, never to the preset list.
    emit signalNotify(jsonReply(curPresetReply)
                          .text(devUID)
                          .text(resultText(success))
                          .text(success ? no : QString())
                          .text(success ? QString() : messageText(getPresetError))
                          .toString(),
        htmlType);
    return true;
}

void ntvcmd_preset::replyCurPreset(const QVariantMap &data)
{
    // An unrequested current-scene report goes to the preset list only, and only with both the
    // scene and the type. sceneNoToText's result is not checked, so the number may be empty.
    if (!data.contains(keyScene) || !data.contains(QStringLiteral("type")))
        return;
    QString no;
    pageValues::sceneNoToText(data, no);
    emit signalNotify(
        jsonReply(curPresetReply).text(devUID).text(resultText(true)).text(no).text({}).toString(),
        presetPanel);
}

bool ntvcmd_preset::setPreset(const QDomElement &args, const QString &htmlType)
{
    const auto attribute = [&](const char *name) { return args.attribute(QLatin1String(name)); };
    const QString no = attribute("no");
    const QString option = attribute("option");
    const QString pnl = attribute("pnl");
    const QString iphone = attribute("iphone");
    // Checked before anything is written: a missing option would clear the
    // protection, letters would select slot 0.
    const bool valid = isDecimalNumber(no) && isDecimalNumber(option)
        && (pnl.isEmpty() || isDecimalNumber(pnl)) && (iphone.isEmpty() || isDecimalNumber(iphone));
    // The record is asked for under the canonical number and filled by the get, so fields the page
    // does not send keep the model's values.
    QVariantMap record{{keyScene, canonicalDecimal(no)}};
    if (!valid || !iData || !iData->get(cmdInfo, record)) {
        qCDebug(lcUi).noquote() << "ntvcmd_preset::setPreset() request refused";
        // The members come from a record holding only the scene number, so the others take their
        // empty or default texts.
        emitSetPresetReply(
            presetMembers({{keyScene, no}}), false, messageText(setPresetError), htmlType);
        return true;
    }
    record.insert(QStringLiteral("scnLabel"), pageValues::unescapeQuot(attribute("label")));
    record.insert(QStringLiteral("scnOption"), option.toUInt());
    // The raw slot text stands until setPnlLib and setScpLib below replace a non-empty one with
    // the library's id; an empty slot stays empty.
    record.insert(QStringLiteral("scnPNL"), pnl);
    record.insert(QStringLiteral("scnSCP"), iphone);
    quint32 scheduler = 0;
    // The scheduler is on only for exactly 1; a missing or other value turns it off.
    record.insert(QStringLiteral("scnEnableScd"),
        readDecimalNumber(attribute("scheduler"), scheduler) && scheduler == 1);
    setPnlLib(pnl, record);
    setScpLib(iphone, record);

    // The completion is posted, so waiting from the model's acceptance on
    // misses nothing, and a refusal leaves the other pages' entries alone.
    if (!sendAndWait(
            scenePending(ntfInfo, no), htmlType, [&] { return iData->set(cmdInfo, record); }))
        emitSetPresetReply(presetMembers(record), false, messageText(setPresetError), htmlType);
    return true;
}

void ntvcmd_preset::replySetPreset(const QVariantMap &data, bool success)
{
    // page starts as "preset" and goes to takePending with the edit's pending name, from the
    // report's scene number.
    QString page = QStringLiteral("preset");
    takePending(scenePending(ntfInfo, data.value(keyScene)), page, true);
    // On failure the message is the report's "message", which onDevStatus supplies; a report
    // without one gives an empty message.
    emitSetPresetReply(presetMembers(data), success,
        success ? QString() : data.value(QStringLiteral("message")).toString(), page);
}

void ntvcmd_preset::emitSetPresetReply(
    const QString &members, bool success, const QString &message, const QString &htmlType)
{
    const QString json = jsonReply(setPresetReply)
                             .text(devUID)
                             .text(resultText(success))
                             .text(message)
                             .raw(members)
                             .toString();
    emitPresetReply(json, success, htmlType);
}

void ntvcmd_preset::emitPresetReply(const QString &json, bool success, const QString &htmlType)
{
    // An empty htmlType reaches only the preset list, and only on success, so a failure with no
    // page emits nothing.
    if (!htmlType.isEmpty())
        emit signalNotify(json, htmlType);
    if (success)
        emit signalNotify(json, presetPanel);
}
