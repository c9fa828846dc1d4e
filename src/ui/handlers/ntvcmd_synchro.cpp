/*
 * Turns the pages' online, set-up, offline and abort commands into requests to the data interface,
 * and turns the later reports on those requests back into JSON texts for the page. exec hands each
 * page command to one of four starters. online and online2 go through request, which wraps the
 * interface call in sendAndWait with the page type, while offline and abort call set directly.
 * notify hands each report to a handler chosen by request name. syncReport and setupReport get the
 * page to answer from takePending, and abortReport answers the page named in the report. Every
 * reply carries devUID as its guid, except where the text builder is given another value.
 */
#include "ntvcmd_synchro.h"

#include "interfaces.h"
#include "jsonText.h"
#include "mapGetters.h"
#include "requestCodes.h"

#include <QDomElement>

namespace {

const QString syncOnline = QStringLiteral("cmd_SyncOnline");
const QString resyncOnline = QStringLiteral("cmd_ResyncOnline");
const QString syncSetup = QStringLiteral("cmd_SyncSetup");
const QString syncOffline = QStringLiteral("cmd_SyncOffline");
const QString abortName = QStringLiteral("cmd_Abort");

// The page's direction texts and their requests, used both ways.
const QList<QPair<QString, QString>> &directions()
{
    // Built on first use and kept for the program's lifetime. Lookups compare whole texts, so a
    // direction that differs in case or spacing matches nothing.
    static const QList<QPair<QString, QString>> table{
        {QStringLiteral("to dev"), syncOnline}, {QStringLiteral("from dev"), resyncOnline}};
    return table;
}

QString requestOf(const QString &direction)
{
    // The first matching row wins, and an unknown direction yields the empty name, which online
    // treats as a failure before anything is sent.
    for (const auto &[text, name] : directions())
        if (text == direction)
            return name;
    return {};
}

QString directionOf(const QString &name)
{
    // For a name outside the table, such as the empty name left by an unknown direction, the
    // direction text is empty too.
    for (const auto &[text, request] : directions())
        if (request == name)
            return text;
    return {};
}

QString compoundError()
{
    // Goes through tr, so the page gets the translated text, or this key itself when no
    // translation is loaded.
    return QObject::tr("Sync:CompoundError");
}

// The venue structure as the page sends it: characters outside the Base64
// alphabet are skipped.
QByteArray structureOf(const QDomElement &element)
{
    // A missing attribute gives an empty array. toLatin1 turns characters beyond Latin-1 into '?',
    // which the decoder then skips.
    return QByteArray::fromBase64(element.attribute(QStringLiteral("structure")).toLatin1());
}

// A percentage as the fraction the pages show: 45 -> "0.45", 100 -> "1".
QString progressText(quint32 progress)
{
    // The 'g' format drops trailing zeros, so 7 gives "0.07" and 0 gives "0".
    return QString::number(float(progress) / 100.0f, 'g', 6);
}

QString messageOf(const QVariantMap &data)
{
    // Starts empty, so the result stays empty unless getMapString fills it.
    QString message;
    getMapString(message, data, "message");
    return message;
}

} // namespace

bool ntvcmd_synchro::exec(const QString &cmd, const QDomDocument &request, const QString &htmlType)
{
    // Commands other than these four return true and send neither a request nor a reply.
    if (cmd == QLatin1String("online"))
        return online(request, htmlType);
    if (cmd == QLatin1String("online2"))
        return online2(request, htmlType);
    if (cmd == QLatin1String("offline"))
        return offline(htmlType);
    if (cmd == QLatin1String("abort_online"))
        return abortOnline(htmlType);
    return true;
}

bool ntvcmd_synchro::notify(const QString &name, const QVariantMap &data)
{
    // Both directions share one handler, which tells them apart by name.
    if (name == syncOnline || name == resyncOnline)
        return syncReport(name, data);
    if (name == syncSetup)
        return setupReport(data);
    if (name == abortName)
        return abortReport(data);
    // Reports under any other name are ignored and return true.
    return true;
}

bool ntvcmd_synchro::online(const QDomDocument &request, const QString &htmlType)
{
    const QDomElement root = request.documentElement();
    const QString name = requestOf(root.attribute(QStringLiteral("direction")));
    if (!name.isEmpty()) {
        QVariantMap map{
            {QStringLiteral("data"), structureOf(root)}, {QStringLiteral("devUID"), devUID}};
        // this-> is needed because the parameter named request hides the member function.
        if (this->request(name, map, htmlType))
            return true;
    }
    // Reached both for an unknown direction and for a refused request. The reply then has an empty
    // direction in the first case, the compound error and result false.
    emit signalNotify(onlineReply(directionOf(name), {}, compoundError(), false), htmlType);
    return false;
}

// The first node is the root element only when the request begins with it;
// a leading declaration leaves both values empty.
bool ntvcmd_synchro::online2(const QDomDocument &request, const QString &htmlType)
{
    const QDomElement first = request.firstChild().toElement();
    // The device is named by the request's own "guid", not by devUID, although the reply still
    // carries devUID.
    QVariantMap map{{QStringLiteral("data"), structureOf(first)},
        {QStringLiteral("devUID"), first.attribute(QStringLiteral("guid"))}};
    if (this->request(syncSetup, map, htmlType))
        return true;
    emit signalNotify(online2Reply(false), htmlType);
    return false;
}

// Answered at once; the failure text goes only with "ng", never with "ok".
bool ntvcmd_synchro::offline(const QString &htmlType)
{
    // The outcome of set alone decides the reply. Nothing waits for a later report.
    const bool accepted = set(syncOffline, {{QStringLiteral("devUID"), devUID}});
    emit signalNotify(
        jsonReply(R"({"cmd":"offline_reply", "guid":"%1", "message":"%2", "result":"%3"})")
            .text(devUID)
            .text(accepted ? QString() : compoundError())
            .text(resultText(accepted))
            .toString(),
        htmlType);
    return accepted;
}

// Nothing is answered here: a running operation reports its abort, and with
// none running the communication manager answers "cmd_Abort" itself.
bool ntvcmd_synchro::abortOnline(const QString &htmlType)
{
    QVariantMap status;
    // Without the interface or a readable status, no abort is sent and false is returned.
    if (!iData || !iData->get(QStringLiteral("cmd_Status"), status))
        return false;
    quint32 devStatus = 0;
    // devStatus stays 0 when the status map lacks it.
    getMapUInt(devStatus, status, "devStatus");
    if (devStatus == quint32(deviceStatus::none))
        return true;
    set(abortName, {{QStringLiteral("type"), htmlType}});
    // Only an online device also gets an offline request, and that result becomes the return
    // value.
    if (devStatus == quint32(deviceStatus::online))
        return set(syncOffline, {{QStringLiteral("devUID"), devUID}});
    return true;
}

bool ntvcmd_synchro::syncReport(const QString &name, const QVariantMap &data)
{
    quint32 result = 0;
    // A report without "result" is rejected before any pending entry is touched.
    if (!getMapUInt(result, data, "result"))
        return false;
    QStringList texts;
    quint32 progress = 0;
    // The push is built even without progress, with value "0", but only added to texts when
    // hasProgress.
    const bool hasProgress = getMapUInt(progress, data, "progress");
    const QString progressPush = jsonReply(R"({"cmd":"online_progress", "guid":"%1", "val":"%2"})")
                                     .text(devUID)
                                     .text(progressText(progress))
                                     .toString();
    switch (resultCode(result)) {
    case resultCode::running:
        if (hasProgress)
            texts << progressPush;
        break;
    case resultCode::ok: {
        if (hasProgress)
            texts << progressPush;
        QByteArray venue;
        if (name == syncOnline)
            texts << onlineReply(directionOf(name), {}, {}, true);
        else if (getMapByteArray(venue, data, "data"))
            texts << onlineReply(
                directionOf(name), QString::fromLatin1(venue.toBase64()), {}, true);
        else
            texts << onlineReply(directionOf(name), {}, messageOf(data), false);
        break;
    }
    case resultCode::failed:
        if (hasProgress)
            texts << progressPush;
        // A failure reply leaves the direction empty for both requests.
        texts << onlineReply({}, {}, messageOf(data), false);
        break;
    case resultCode::aborted:
        texts << abortReply(messageOf(data));
        break;
    default:
        // Unknown result codes return false and leave the pending entry untouched.
        return false;
    }
    QString htmlType;
    // The last argument is false only for running reports and true for every final one. When
    // takePending fails, the collected texts are dropped.
    if (!takePending(name, htmlType, resultCode(result) != resultCode::running))
        return false;
    // Texts go out in the order collected, so a final progress push comes before the reply.
    for (const QString &text : std::as_const(texts))
        emit signalNotify(text, htmlType);
    return true;
}

// The set-up reports once, right after it starts; its progress report leaves
// the entry in place.
bool ntvcmd_synchro::setupReport(const QVariantMap &data)
{
    quint32 result = 0;
    if (!getMapUInt(result, data, "result"))
        return false;
    // A running set-up sends nothing, and its entry stays for the final report.
    if (resultCode(result) == resultCode::running)
        return true;
    // Any code other than running, ok or failed returns false without touching the entry.
    if (resultCode(result) != resultCode::ok && resultCode(result) != resultCode::failed)
        return false;
    QString htmlType;
    if (!takePending(syncSetup, htmlType, true))
        return false;
    emit signalNotify(online2Reply(resultCode(result) == resultCode::ok), htmlType);
    return true;
}

// The communication manager's answer to an abort with nothing running: the
// aborting page is answered and only its own waits end.
bool ntvcmd_synchro::abortReport(const QVariantMap &data)
{
    QString page;
    // A report without "type" leaves the page empty, and both the reply and the clearing then use
    // the empty page type.
    getMapString(page, data, "type");
    emit signalNotify(abortReply(messageOf(data)), page);
    clearPendingOf(page);
    return true;
}

bool ntvcmd_synchro::request(const QString &name, QVariantMap &map, const QString &htmlType)
{
    // iData is checked first, so sendAndWait never runs without an interface. The lambda captures
    // name and map by reference and only runs inside that call.
    return iData && sendAndWait(name, htmlType, [&] { return iData->set(name, map); });
}

bool ntvcmd_synchro::set(const QString &name, QVariantMap map)
{
    // Returns false, sending nothing, when there is no data interface.
    return iData && iData->set(name, map);
}

QString ntvcmd_synchro::onlineReply(
    const QString &direction, const QString &connection, const QString &message, bool success) const
{
    // The five %n fields are filled in order by the chained text calls, so the order of those
    // calls must match the field order in the literal.
    return jsonReply(
        R"({"cmd":"online_reply", "guid":"%1", "direction":"%2", "connection":"%3", "message":"%4", "result":"%5"})")
        .text(devUID)
        .text(direction)
        .text(connection)
        .text(message)
        .text(resultText(success))
        .toString();
}

QString ntvcmd_synchro::online2Reply(bool success) const
{
    // The set-up reply has no direction or message, only the device and the outcome.
    return jsonReply(R"({"cmd":"online2_reply", "guid":"%1", "result":"%2"})")
        .text(devUID)
        .text(resultText(success))
        .toString();
}

// An abort is answered "ok" whatever it stopped.
QString ntvcmd_synchro::abortReply(const QString &message) const
{
    // The result is fixed to "ok", and only the message varies.
    return jsonReply(R"({"cmd":"abort_online_reply", "guid":"%1", "result":"%2", "message":"%3"})")
        .text(devUID)
        .text(resultText(true))
        .text(message)
        .toString();
}
