// The power-on and emergency presets, and the GPI outputs and player song a
// preset sets. Every command answers at once; only a GPI-output write that
// the device refuses while online is told later, to the page key
// "set_preset_gpi".

#include "ntvcmd_preset.h"
#include "presetKeys.h"

#include "interfaces.h"
#include "jsonText.h"
#include "logging.h"
#include "pageValues.h"
#include "stringHelpers.h"

#include <QDomElement>

namespace {

using presetKeys::getPresetError;
using presetKeys::keyScene;
using presetKeys::setPresetError;

// Each command name is used for both the get and the set of the same record, so a slot's GPI
// outputs or song are read and written under one key. cmdPrm carries one parameter write per call.
const QString cmdPrm = QStringLiteral("cmd_Prm");
const QString cmdGpiOut = QStringLiteral("cmd_ScnGpiOut");
const QString cmdWave = QStringLiteral("cmd_ScnWave");

// The chained .text() calls fill each template's %n markers in order, so every chain must follow
// its own template. Here the order is guid, number, switch, result and message, all of which
// replySetting echoes from the page.
const QString powerOnReply
    = QStringLiteral(R"({"cmd":"set_poweron_preset_reply", "guid":"%1", "no":"%2", "val":"%3", )"
                     R"("result":"%4", "message":"%5"})");
const QString emergencyReply
    = QStringLiteral(R"({"cmd":"set_emergency_preset_reply", "guid":"%1", "no":"%2", "val":"%3", )"
                     R"("result":"%4", "message":"%5"})");
// The GPI templates put result before gpi, while the player templates put player before result, so
// each caller's chain matches its own order.
const QString getGpiReply
    = QStringLiteral(R"({"cmd":"get_preset_gpi_reply", "guid":"%1", "no":"%2", "result":"%3", )"
                     R"("gpi":"%4", "message":"%5"})");
const QString setGpiReply
    = QStringLiteral(R"({"cmd":"set_preset_gpi_reply", "guid":"%1", "no":"%2", "result":"%3", )"
                     R"("gpi":"%4", "message":"%5"})");
const QString getPlayerReply
    = QStringLiteral(R"({"cmd":"get_preset_player_reply", "guid":"%1", "no":"%2", )"
                     R"("player":"%3", "result":"%4", "message":"%5"})");
const QString setPlayerReply
    = QStringLiteral(R"({"cmd":"set_preset_player_reply", "guid":"%1", "no":"%2", )"
                     R"("player":"%3", "result":"%4", "message":"%5"})");

// A missing attribute comes back as an empty string rather than as an error.
QString attribute(const QDomElement &args, const char *name)
{
    return args.attribute(QLatin1String(name));
}

// One code per GPI output of the device, each 0, 1 or 2.
bool isGpiText(const QString &codes, unsigned outputs)
{
    // An empty text splits into one empty item, so it is refused by name. Otherwise the count must
    // equal the outputs exactly: with 4 outputs, "0,1,2,0" passes and "0,1,2" fails.
    const QStringList items = codes.split(QLatin1Char(','));
    if (codes.isEmpty() || unsigned(items.size()) != outputs)
        return false;
    // Each item must be exactly one of the three codes, so " 1" and "01" are refused as well as
    // "3".
    for (const QString &item : items) {
        if (item != QLatin1String("0") && item != QLatin1String("1") && item != QLatin1String("2"))
            return false;
    }
    return true;
}

} // namespace

// Checks the number and the switch text, writes both power-on parameters through writeSettings and
// answers at once. It returns true whether or not the write went through, because the result
// travels in the reply.
bool ntvcmd_preset::setPowerOnPreset(const QDomElement &args, const QString &htmlType)
{
    const QString no = attribute(args, "no");
    // This is only read when textToBool succeeds, so its initial false never reaches the model.
    bool on = false;
    // The parameter holds the inverse of the page's switch.
    const bool success = isDecimalNumber(no) && pageValues::textToBool(attribute(args, "val"), on)
        && writeSettings({{QStringLiteral("powerOnNo"), no.toUInt()},
            {QStringLiteral("powerOnVal"), quint64(on ? 0 : 1)}});
    // The reply echoes the page's own guid, number and switch text from args, where the GPI and
    // player replies send devUID.
    replySetting(powerOnReply, args, success, "Preset:SetPowerOnError", htmlType);
    return true;
}

// Follows the power-on flow, but the switch is written as it stands (on gives 1) and the number is
// shifted: page number 3 is written as 4, widened to 64 bits before the addition.
bool ntvcmd_preset::setEmergencyPreset(const QDomElement &args, const QString &htmlType)
{
    const QString no = attribute(args, "no");
    bool on = false;
    // The device keeps the emergency preset one above its number.
    const bool success = isDecimalNumber(no) && pageValues::textToBool(attribute(args, "val"), on)
        && writeSettings({{QStringLiteral("emergencyNo"), quint64(no.toUInt()) + 1},
            {QStringLiteral("emergencyVal"), quint64(on ? 1 : 0)}});
    replySetting(emergencyReply, args, success, "Preset:SetEmergencyRecallError", htmlType);
    return true;
}

// Works in two passes. Every value is checked against its parameter's range before any is written,
// so one out-of-range value sends nothing. The write pass then stops at the first set the model
// refuses.
bool ntvcmd_preset::writeSettings(const QList<QPair<QString, quint64>> &values)
{
    QList<QVariantMap> writes;
    for (const auto &[id, value] : values) {
        QVariantMap prm;
        if (!settingWrite(id, value, prm)) {
            qCDebug(lcUi).noquote() << "ntvcmd_preset::writeSettings()" << id << "refused";
            return false;
        }
        writes << prm;
    }
    for (QVariantMap &prm : writes) {
        if (!iData->set(cmdPrm, prm))
            return false;
    }
    return true;
}

// settingAddress fills both the parameter's limits (uiPrm) and its address (prm). The value is
// then checked and stored in prm as decimal text.
bool ntvcmd_preset::settingWrite(const QString &id, quint64 value, QVariantMap &prm)
{
    QVariantMap uiPrm;
    if (!settingAddress(id, uiPrm, prm))
        return false;
    bool hasMin = false;
    bool hasMax = false;
    // Limits arrive as text. A missing or unparsable bound leaves its flag false and is not
    // enforced. With min "1" and max "100", 0 is refused and 100 accepted.
    const qulonglong min = uiPrm.value(QStringLiteral("min")).toString().toULongLong(&hasMin);
    const qulonglong max = uiPrm.value(QStringLiteral("max")).toString().toULongLong(&hasMax);
    if ((hasMin && value < min) || (hasMax && value > max))
        return false;
    prm.insert(QStringLiteral("val"), QString::number(value));
    return true;
}

void ntvcmd_preset::replySetting(const QString &templateText, const QDomElement &args, bool success,
    const char *error, const QString &htmlType)
{
    emit signalNotify(jsonReply(templateText)
                          .text(attribute(args, "guid"))
                          .text(attribute(args, "no"))
                          .text(attribute(args, "val"))
                          .text(resultText(success))
                          .text(success ? QString() : messageText(error))
                          .toString(),
        htmlType);
}

// Reads the slot's GPI record and sends its outputs in page form at once. A slot whose get is
// refused answers with the default outputs as a success.
bool ntvcmd_preset::getPresetGpi(const QDomElement &args, const QString &htmlType)
{
    const QString no = attribute(args, "no");
    QVariantMap record{{keyScene, canonicalDecimal(no)}};
    QString page;
    bool success = isDecimalNumber(no) && iData;
    if (success) {
        QString model;
        // A record that is read but lacks scnGPI is a failure, while a refused get falls through
        // to the defaults.
        if (iData->get(cmdGpiOut, record)) {
            success = record.contains(QStringLiteral("scnGPI"));
            model = record.value(QStringLiteral("scnGPI")).toString();
        } else {
            model = defaultGpiOuts(); // an empty slot
        }
        // The conversion must also succeed, so a model text that gpiOutsToUi cannot read fails the
        // reply.
        success = success && pageValues::gpiOutsToUi(model, page);
    }
    emit signalNotify(jsonReply(getGpiReply)
                          .text(devUID)
                          .text(no)
                          .text(resultText(success))
                          .text(success ? page : QString())
                          .text(success ? QString() : messageText(getPresetError))
                          .toString(),
        htmlType);
    return true;
}

// Checks the page's codes against the device's output count, converts them to model form and
// writes them into the slot's record. Only gpiCount fills inputs.
bool ntvcmd_preset::setPresetGpi(const QDomElement &args, const QString &htmlType)
{
    const QString no = attribute(args, "no");
    const QString gpi = attribute(args, "gpi");
    unsigned inputs = 0;
    unsigned outputs = 0;
    QString model;
    // A code short or over would shift every later output on the device.
    bool success = isDecimalNumber(no) && iData && gpiCount(devUID, devModel, extFileDir, inputs, outputs)
        && isGpiText(gpi, outputs) && pageValues::gpiOutsToModel(gpi, model);
    if (success) {
        // The record is first filled from the slot's scene info, so the set carries its other
        // fields with only scnGPI replaced. The get's result is not checked.
        QVariantMap record{{keyScene, canonicalDecimal(no)}};
        iData->get(QStringLiteral("cmd_ScnInfo"), record); // an empty slot refuses the set
        record.insert(QStringLiteral("scnGPI"), model);
        success = iData->set(cmdGpiOut, record);
    }
    // The reply echoes the page's own gpi text rather than reading the outputs back.
    emit signalNotify(jsonReply(setGpiReply)
                          .text(devUID)
                          .text(no)
                          .text(resultText(success))
                          .text(gpi)
                          .text(success ? QString() : messageText(setPresetError))
                          .toString(),
        htmlType);
    return true;
}

// Only a failure the device reports is answered. It goes to the fixed key "set_preset_gpi" and
// shows the default outputs with the model's message for the reported slot.
void ntvcmd_preset::replyGpiFailure(const QVariantMap &data)
{
    if (!isDeviceFailure(data))
        return;
    QString page;
    pageValues::gpiOutsToUi(defaultGpiOuts(), page);
    emit signalNotify(jsonReply(setGpiReply)
                          .text(devUID)
                          .text(data.value(keyScene).toString())
                          .text(resultText(false))
                          .text(page)
                          .text(data.value(QStringLiteral("message")).toString())
                          .toString(),
        QStringLiteral("set_preset_gpi"));
}

// When the get is refused, the || yields success without calling mp3KeysToText, and player stays
// empty.
bool ntvcmd_preset::getPresetPlayer(const QDomElement &args, const QString &htmlType)
{
    const QString no = attribute(args, "no");
    QVariantMap record{{keyScene, canonicalDecimal(no)}};
    QString player;
    // An empty slot has no song: "ok" with none.
    const bool success = isDecimalNumber(no) && iData
        && (!iData->get(cmdWave, record) || pageValues::mp3KeysToText(record, player));
    emit signalNotify(jsonReply(getPlayerReply)
                          .text(devUID)
                          .text(no)
                          .text(success ? player : QString())
                          .text(resultText(success))
                          .text(success ? QString() : messageText(getPresetError))
                          .toString(),
        htmlType);
    return true;
}

// Answers at once with the page's own player text, whatever setPlayer returned.
bool ntvcmd_preset::setPresetPlayer(const QDomElement &args, const QString &htmlType)
{
    const QString no = attribute(args, "no");
    const QString player = attribute(args, "player");
    const bool success = setPlayer(no, player);
    emit signalNotify(jsonReply(setPlayerReply)
                          .text(devUID)
                          .text(no)
                          .text(player)
                          .text(resultText(success))
                          .text(success ? QString() : messageText(setPresetError))
                          .toString(),
        htmlType);
    return true;
}

bool ntvcmd_preset::setPlayer(const QString &no, const QString &player)
{
    if (!isDecimalNumber(no) || !iData)
        return false;
    // The record is keyed by the number as an integer, where the getters use canonicalDecimal
    // text.
    QVariantMap record{{keyScene, no.toUInt()}};
    // A text the player cannot read is the page's fault, not a song to clear.
    if (!pageValues::setSdPlayPrm({{QStringLiteral("prm"), player}}, record)) {
        qCDebug(lcUi).noquote() << "ntvcmd_preset::setPlayer() unreadable player text";
        return false;
    }
    return iData->set(cmdWave, record);
}
