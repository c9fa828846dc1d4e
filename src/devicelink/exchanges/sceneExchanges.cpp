/*
 * Builds the request blocks of the two scene exchanges, stores their replies back into the request
 * map, and turns the device's scene notifications into reports. sceneSequencer::start fixes the
 * operation code from the request type before the base start runs, and buildBlock writes that code
 * first. For a store or edit, the amplifier exchange adds text parameters and the matrix-style one
 * adds the little-endian record from buildSceneInfoRecord. The notification handlers check the
 * count, mode and state, index the name tables by mode, and attach a scene item for a stored or
 * edited scene: raw bytes for the matrix-style system, or a record that buildAmpItem assembles
 * from an amplifier's parameters.
 */
#include "exchanges/sceneExchanges.h"

#include "exchanges/requestBlock.h"
#include "fileHelpers.h"
#include "mapGetters.h"
#include "sceneItemRecord.h"
#include "session/deviceInterface.h"
#include "session/rcvMessageContainer.h"

#include <QCoreApplication>
#include <QtEndian>

namespace {

// Fixed parameters come before any text parameters: an amplifier reply has its mode at 1, its
// amplifier at 2 and its scene at 3, so text starts at 4.
constexpr int kAmpReplyParams = 4;
constexpr int kZorReplyParams = 3;
constexpr int kAmpNotifyParams = 4;
constexpr int kZorNotifyParams = 3;
// An amplifier store or edit notification with fewer parameters than this gives no report.
constexpr int kAmpItemParams = 10;

// The offsets below tile the record: a 2-byte option, the label up to 42, two 44-byte file names
// up to 86 and 130, the partial mask at 132, eight GPI bytes up to 144, then the MP3 and scheduler
// words ending at 148; the rest stays zero.
constexpr int kInfoRecordSize = 152;
constexpr int kLabelSize = 40;
constexpr int kFileNameSize = 44;
constexpr int kGpiFields = 8;

// Offsets of the scene information record.
constexpr int kInfoOption = 0;
constexpr int kInfoLabel = 2;
constexpr int kInfoPanelFile = 42;
constexpr int kInfoScpFile = 86;
constexpr int kInfoPartial = 132;
constexpr int kInfoGpi = 136;
constexpr int kInfoMp3 = 144;
constexpr int kInfoScheduler = 146;

const QString kOn = QStringLiteral("ON");

// Report names by operation code.
const char *const kNotificationNames[]
    = {"ntf_ScnRecall", "ntf_ScnStore", "ntf_ScnClear", "ntf_ScnEdit"};
const char *const kRefusedNames[]
    = {"ntf_OnlineRecall", "ntf_OnlineStore", "ntf_OnlineClear", "ntf_OnlineEdit"};
// Failure message keys by notification mode; the clear's message is empty.
const char *const kModeMessages[]
    = {"Scene:RecallError", "Scene:StoreError", nullptr, "Scene:EditError"};
// This is the highest mode the name tables have an entry for, so larger modes must be rejected
// before indexing them.
constexpr quint16 kLastMode = 3;

QString translated(const char *key)
{
    // A null key, such as the clear's, gives an empty message instead of a translation.
    return key ? QCoreApplication::translate("QObject", key) : QString();
}

// The failure message key of an exchange's command name; null: none.
const char *exchangeMessage(const QString &name)
{
    static const QHash<QString, const char *> keys{
        {QStringLiteral("cmd_ScnStore"), "Scene:StoreError"},
        {QStringLiteral("cmd_ScnRecall"), "Scene:RecallError"},
        {QStringLiteral("cmd_ScnInfo"), "Scene:EditError"},
        {QStringLiteral("cmd_ScnGpiOut"), "Scene:EditError"},
        {QStringLiteral("cmd_ScnPanelPartial"), "Scene:PanelPartialError"},
    };
    // A name not in the table, such as cmd_ScnClear, gets no key.
    return keys.value(name, nullptr);
}

void putU16(QByteArray &record, int offset, quint16 value)
{
    // The record is little-endian, unlike the big-endian parameter values; offset plus width must
    // lie inside the record.
    qToLittleEndian(value, record.data() + offset);
}

void putU32(QByteArray &record, int offset, quint32 value)
{
    qToLittleEndian(value, record.data() + offset);
}

// The longest leading part of the text whose UTF-8 form is shorter than the
// field, so that a zero byte always follows; a character is never cut.
QByteArray fieldText(const QString &text, int fieldSize)
{
    QByteArray bytes = text.toUtf8();
    if (bytes.size() < fieldSize)
        return bytes;
    // Keeps at most fieldSize - 1 bytes, stepping back while the byte at the cut is a UTF-8
    // continuation byte, so the character starting there is dropped whole: with a 40-byte field
    // and a 3-byte character at bytes 38 to 40, the cut moves from 39 to 38.
    int length = fieldSize - 1;
    while (length > 0 && (quint8(bytes[length]) & 0xC0) == 0x80)
        --length;
    return bytes.left(length);
}

// A scene file the device names in the record: the ASCII name with ".DAT",
// a valid file name shorter than the field. An absent or empty name leaves
// the field zero.
bool putSceneFile(const QVariantMap &scene, const char *key, QByteArray &record, int offset)
{
    QString name;
    // A missing or empty name is allowed and leaves the field zero.
    if (!getMapString(name, scene, key) || name.isEmpty())
        return true;
    const QString file = name + QStringLiteral(".DAT");
    // Only ASCII passes, so each character is one byte and the QString length below equals the
    // byte count.
    for (const QChar c : file) {
        if (c.unicode() > 0x7F)
            return false;
    }
    // The name must be shorter than the 44-byte field so that a zero byte follows; "NAME.DAT", for
    // example, takes 8 bytes.
    if (!isSafeFileName(file) || file.size() >= kFileNameSize)
        return false;
    const QByteArray bytes = file.toLatin1();
    record.replace(offset, bytes.size(), bytes);
    return true;
}

// Clears the mask bit of every field "0" of a "/"-separated flag text; the
// mask has bits for `fields` fields from `firstBit`, later fields are ignored.
void clearPartialBits(
    const QVariantMap &scene, const char *key, int firstBit, int fields, quint32 &mask)
{
    QString text;
    if (!getMapString(text, scene, key) || text.isEmpty())
        return;
    // With firstBit 4, "1/0/1" clears bit 5 only; any field other than exactly "0", an empty one
    // included, leaves its bit set.
    const QStringList flags = text.split(QLatin1Char('/'));
    for (int i = 0; i < qMin(int(flags.size()), fields); ++i) {
        if (flags[i] == QLatin1String("0"))
            mask &= ~(quint32(1) << (firstBit + i));
    }
}

bool putGpi(const QVariantMap &scene, QByteArray &record)
{
    QString text;
    if (!getMapString(text, scene, "scnGPI") || text.isEmpty())
        return true;
    const QStringList values = text.split(QLatin1Char('/'));
    // More than eight values are refused; fewer leave the remaining GPI bytes zero.
    if (values.size() > kGpiFields)
        return false;
    for (int i = 0; i < values.size(); ++i)
        record[kInfoGpi + i] = char(quint8(values[i].toUInt()));
    return true;
}

// Splits a text parameter on "=" keeping empty parts; only a key and one
// value count.
bool keyValue(const ParameterData *parameter, QString &key, QString &value)
{
    const QStringList parts = parameter->toString().split(QLatin1Char('='));
    // "NAME=" gives key NAME and an empty value; "A=B=C" is refused because the value may not
    // contain "=".
    if (parts.size() != 2)
        return false;
    key = parts[0];
    value = parts[1];
    return true;
}

// The emergency flag of a recall: the text "EMERGENCY=ON" or "=OFF"; false
// when the parameter is not the emergency text.
bool readEmergency(const ParameterData *parameter, QVariantMap &map)
{
    const QStringList parts = parameter->toString().split(QLatin1Char('='));
    // A bare "EMERGENCY" still counts and reads as off; the match is case-sensitive, so "=on" is
    // off too.
    if (parts.first() != QLatin1String("EMERGENCY"))
        return false;
    map.insert(QStringLiteral("scnEmergencyRecall"), parts.value(1) == kOn);
    return true;
}

// A digest follows its key as raw bytes, which may hold any value, "="
// included: taken from the parameter itself, never from its text.
enum class digestRead { absent, taken, invalid };

digestRead readDigest(const ParameterData *parameter, QByteArray &item)
{
    ProByteArray payload;
    parameter->toBytes(payload);
    const QByteArray bytes = payload.toByteArray();
    static const struct
    {
        QByteArray prefix;
        int offset;
    } digests[] = {{QByteArrayLiteral("SGPRSIG="), sceneItemRecord::internalDigest},
        {QByteArrayLiteral("CTRLSIG="), sceneItemRecord::slotDigest}};
    // A prefix with nothing after it counts as taken and leaves the field zero; a value shorter
    // than digestSize is invalid; a longer one keeps only its first digestSize bytes.
    for (const auto &digest : digests) {
        if (!bytes.startsWith(digest.prefix))
            continue;
        const QByteArray value = bytes.mid(digest.prefix.size());
        if (value.isEmpty())
            return digestRead::taken;
        if (value.size() < sceneItemRecord::digestSize)
            return digestRead::invalid;
        item.replace(
            digest.offset, sceneItemRecord::digestSize, value.left(sceneItemRecord::digestSize));
        return digestRead::taken;
    }
    return digestRead::absent;
}

// The scene item of an amplifier's stored or edited scene, from its text
// parameters; false when one of them cannot be carried.
bool buildAmpItem(const ParameterDatas &params, QByteArray &item)
{
    // Starts zeroed, so fields that no parameter sets stay zero.
    item = QByteArray(sceneItemRecord::size, '\0');
    for (int i = kAmpNotifyParams; i < params.size(); ++i) {
        // Digests are tried first, on the raw bytes, because their value may contain "=" and break
        // the key/value split.
        const digestRead digest = readDigest(params.at(i), item);
        if (digest == digestRead::invalid)
            return false;
        QString key, value;
        // Parameters that are not one key and one value are skipped, not refused.
        if (digest == digestRead::taken || !keyValue(params.at(i), key, value))
            continue;
        // PROTECT is handled before the empty-value test, so "PROTECT=" clears the flag.
        if (key == QLatin1String("PROTECT")) {
            putU16(item, sceneItemRecord::option, value == kOn ? 1 : 0);
            continue;
        }
        if (value.isEmpty())
            continue;
        if (key == QLatin1String("NAME")) {
            const QByteArray label = fieldText(value, sceneItemRecord::labelSize);
            item.replace(sceneItemRecord::label, label.size(), label);
        } else if (key == QLatin1String("SGPRPST") || key == QLatin1String("CTRLPST")) {
            const QByteArray file = value.toUtf8();
            // A file name is never cut: one that leaves no room for a zero byte makes the whole
            // item fail.
            if (file.size() >= sceneItemRecord::nameSize)
                return false;
            item.replace(key == QLatin1String("SGPRPST") ? sceneItemRecord::internalName
                                                         : sceneItemRecord::externalSlots,
                file.size(), file);
        }
    }
    return true;
}

} // namespace

// Only the label, option and scheduler keys are required; the files, partial flags, GPI and MP3
// keys are optional.
bool buildSceneInfoRecord(const QVariantMap &scene, QByteArray &record)
{
    QString label;
    quint32 option = 0;
    bool scheduler = false;
    if (!getMapString(label, scene, "scnLabel") || !getMapUInt(option, scene, "scnOption")
        || !getMapBool(scheduler, scene, "scnEnableScd"))
        return false;
    // The record is zeroed first, which supplies the text terminators and the default of every
    // optional field.
    record = QByteArray(kInfoRecordSize, '\0');
    // The option keeps its low 16 bits.
    putU16(record, kInfoOption, quint16(option));
    const QByteArray labelBytes = fieldText(label, kLabelSize);
    record.replace(kInfoLabel, labelBytes.size(), labelBytes);
    if (!putSceneFile(scene, "scnPNL", record, kInfoPanelFile)
        || !putSceneFile(scene, "scnSCP", record, kInfoScpFile))
        return false;
    // All partial bits start set, and only fields given as "0" clear theirs.
    quint32 mask = 0xFFFFFFFF;
    clearPartialBits(
        scene, "scnPNLPartial", scenePartialMask::pnlFirstBit, scenePartialMask::pnlCount, mask);
    clearPartialBits(
        scene, "scnSCPPartial", scenePartialMask::scpFirstBit, scenePartialMask::scpCount, mask);
    QString mp3Partial;
    // The MP3 flag is a single field, not a "/" list.
    if (getMapString(mp3Partial, scene, "scnMP3Partial") && mp3Partial == QLatin1String("0"))
        mask &= ~(quint32(1) << scenePartialMask::mp3Bit);
    putU32(record, kInfoPartial, mask);
    if (!putGpi(scene, record))
        return false;
    QString mp3;
    // toUShort stores a non-number, or a number above 65535, as 0.
    if (getMapString(mp3, scene, "scnMP3") && !mp3.isEmpty())
        putU16(record, kInfoMp3, mp3.toUShort());
    putU16(record, kInfoScheduler, scheduler ? 1 : 0);
    return true;
}

bool sceneSequencer::start(int cancelled, requestType type, cmndContainer *request)
{
    // m_operation is set here, before the base start, because buildBlock writes it as the first
    // parameter; an unserved type or a null request fails without starting.
    if (!request || !operationOf(type, m_operation))
        return false;
    return singleStepSequencer::start(cancelled, type, request);
}

seq_sceneAmp::seq_sceneAmp(IModuleNotify *notify, deviceInterface *device, const QString &name)
    : sceneSequencer(notify, device, name, receivedId::sceneAmp, kAmpReplyParams)
{ }

bool seq_sceneAmp::operationOf(requestType type, sceneOperation &operation) const
{
    switch (type) {
    case requestType::ampSceneRecall:
        operation = sceneOperation::recall;
        return true;
    case requestType::ampSceneStore:
        operation = sceneOperation::store;
        return true;
    case requestType::ampSceneClear:
        operation = sceneOperation::clear;
        return true;
    case requestType::ampSceneCopy:
        operation = sceneOperation::edit;
        return true;
    default:
        return false;
    }
}

bool seq_sceneAmp::buildBlock(requestBlock &block) const
{
    quint8 amp = 0;
    quint16 scene = 0;
    // ampExecNo is optional and then 0, but a present value that does not fit 8 bits fails the
    // block, as does a missing scnNo.
    if ((m_request.contains(QStringLiteral("ampExecNo"))
            && !getMapUChar(amp, m_request, "ampExecNo"))
        || !getMapUShort(scene, m_request, "scnNo"))
        return false;
    // Writes the operation code, amplifier and scene; a recall or clear ends here.
    block.u16(quint16(m_operation)).u8(amp).u16(scene);
    if (m_operation != sceneOperation::store && m_operation != sceneOperation::edit)
        return true;
    QString label;
    // The name and protection go as "KEY=value" text parameters, each only when its key converts.
    if (getMapString(label, m_request, "scnLabel"))
        block.bytes("NAME=" + label.toUtf8());
    quint32 option = 0;
    // Option 1 sends PROTECT=ON; any other number sends OFF.
    if (getMapUInt(option, m_request, "scnOption"))
        block.bytes(
            option == 1 ? QByteArrayLiteral("PROTECT=ON") : QByteArrayLiteral("PROTECT=OFF"));
    return true;
}

void seq_sceneAmp::takeReply(const rcvMessageContainer &reply)
{
    const ParameterDatas &params = reply.parameters;
    // The reply's mode, amplifier and scene overwrite the request's; index 0 is not read here.
    const quint16 mode = params.at(1)->toU16();
    m_request.insert(QStringLiteral("scnMode"), QVariant::fromValue(mode));
    m_request.insert(
        QStringLiteral("ampExecNo"), QVariant::fromValue(quint32(params.at(2)->toU8())));
    m_request.insert(QStringLiteral("scnNo"), QVariant::fromValue(params.at(3)->toU16()));
    // Only store and edit replies echo text parameters.
    if (mode != quint16(sceneOperation::store) && mode != quint16(sceneOperation::edit))
        return;
    for (int i = kAmpReplyParams; i < params.size(); ++i) {
        QString key, value;
        if (!keyValue(params.at(i), key, value))
            continue;
        // NAME becomes scnLabel; PROTECT is stored as its text, "ON" or "OFF", not as the number
        // the request carried.
        if (key == QLatin1String("NAME"))
            m_request.insert(QStringLiteral("scnLabel"), value);
        else if (key == QLatin1String("PROTECT"))
            m_request.insert(QStringLiteral("scnOption"), value);
    }
}

seq_sceneZOR::seq_sceneZOR(IModuleNotify *notify, deviceInterface *device, const QString &name)
    : sceneSequencer(notify, device, name, receivedId::sceneZOR, kZorReplyParams)
{ }

bool seq_sceneZOR::operationOf(requestType type, sceneOperation &operation) const
{
    switch (type) {
    case requestType::sceneRecall:
        operation = sceneOperation::recall;
        return true;
    case requestType::sceneStore:
        operation = sceneOperation::store;
        return true;
    case requestType::sceneClear:
        operation = sceneOperation::clear;
        return true;
    case requestType::sceneInfo:
        operation = sceneOperation::edit;
        return true;
    default:
        return false;
    }
}

bool seq_sceneZOR::buildBlock(requestBlock &block) const
{
    quint16 scene = 0;
    if (!getMapUShort(scene, m_request, "scnNo"))
        return false;
    // The matrix-style block has no amplifier field.
    block.u16(quint16(m_operation)).u16(scene);
    if (m_operation != sceneOperation::store && m_operation != sceneOperation::edit)
        return true;
    QByteArray record;
    // A store or edit whose record cannot be built fails the block instead of being sent without
    // it.
    if (!buildSceneInfoRecord(m_request, record))
        return false;
    block.bytes(record);
    return true;
}

void seq_sceneZOR::takeReply(const rcvMessageContainer &reply)
{
    // Reads the mode at 1 and the scene at 2; index 0 is not read.
    m_request.insert(
        QStringLiteral("scnMode"), QVariant::fromValue(reply.parameters.at(1)->toU16()));
    m_request.insert(QStringLiteral("scnNo"), QVariant::fromValue(reply.parameters.at(2)->toU16()));
}

void seq_sceneZOR::prepareFailure(QVariantMap &request) const
{
    // A command name outside the table leaves the failure without a message.
    if (const char *key = exchangeMessage(name()))
        request.insert(QStringLiteral("message"), translated(key));
}

bool notify_sceneZOR::onReceive(int, receivedId, rcvMessageContainer *message)
{
    // Without the three fixed parameters, nothing is reported.
    if (!checkParams(message, kZorNotifyParams, nullptr, false))
        return false;
    const ParameterDatas &params = message->parameters;
    const quint16 mode = params.at(0)->toU16();
    // A mode the scene system does not have is nobody's report.
    if (mode > kLastMode)
        return false;
    const qint32 state = params.at(2)->toS32();
    QVariantMap map{{QStringLiteral("scnMode"), QVariant::fromValue(mode)},
        {QStringLiteral("scnNo"), QVariant::fromValue(params.at(1)->toU16())},
        {QStringLiteral("scnState"), QVariant::fromValue(state)}};
    quint32 error = 0;
    // Only states 0 and 1 are accepted; any other state is reported as a refusal.
    bool accepted = state == 0 || state == 1;
    // A recall needs a fourth parameter with the emergency text; a missing or wrong text also
    // makes it a refusal.
    if (accepted && mode == quint16(sceneOperation::recall)) {
        accepted = checkParams(message, kZorNotifyParams + 1, &error, false)
            && readEmergency(params.at(3), map);
    } else if (accepted && state == 0
        && (mode == quint16(sceneOperation::store) || mode == quint16(sceneOperation::edit))) {
        // A successful store or edit (state 0) needs the item as a fourth parameter, reported as
        // its raw bytes; with state 1 no item is required.
        accepted = checkParams(message, kZorNotifyParams + 1, &error, false);
        if (accepted) {
            ProByteArray item;
            params.at(3)->toBytes(item);
            map.insert(QStringLiteral("scnItem"), item.toByteArray());
        }
    }
    // Every path returns false, whether the message is reported or refused.
    if (accepted) {
        reportList(QLatin1String(kNotificationNames[mode]), map);
        return false;
    }
    // A refusal renames the exchange to the matching ntf_Online* name before reporting the
    // failure; error holds whatever checkParams left in it, and otherwise 0.
    setName(QLatin1String(kRefusedNames[mode]));
    map.insert(QStringLiteral("message"), translated(kModeMessages[mode]));
    reportResult(resultCode::failed, map, error);
    return false;
}

bool notify_sceneAmp::onReceive(int, receivedId, rcvMessageContainer *message)
{
    if (!checkParams(message, kAmpNotifyParams, nullptr, false))
        return false;
    const ParameterDatas &params = message->parameters;
    const quint16 mode = params.at(0)->toU16();
    const qint32 state = params.at(3)->toS32();
    // Unlike the matrix-style handler, this one drops a state other than 0 or 1 without any
    // report.
    if ((state != 0 && state != 1) || mode > kLastMode)
        return false;
    QVariantMap map{{QStringLiteral("scnMode"), QVariant::fromValue(mode)},
        {QStringLiteral("scnAmpNo"), QVariant::fromValue(quint32(params.at(1)->toU8()))},
        {QStringLiteral("scnNo"), QVariant::fromValue(params.at(2)->toU16())},
        {QStringLiteral("scnState"), QVariant::fromValue(state)}};
    if (mode == quint16(sceneOperation::recall)) {
        // A recall needs the emergency text right after the fixed parameters.
        if (params.size() <= kAmpNotifyParams || !readEmergency(params.at(kAmpNotifyParams), map))
            return false;
    } else if (state == 0
        && (mode == quint16(sceneOperation::store) || mode == quint16(sceneOperation::edit))) {
        QByteArray item;
        // A store or edit with state 0 needs at least ten parameters and an item that builds;
        // otherwise nothing is reported.
        if (params.size() < kAmpItemParams || !buildAmpItem(params, item))
            return false;
        map.insert(QStringLiteral("scnItem"), item);
    }
    reportList(QLatin1String(kNotificationNames[mode]), map);
    return false;
}
