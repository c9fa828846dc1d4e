/*
 * Answers two page commands by starting device reads and turning their finished reports into JSON
 * replies. exec sends "get_restore_info" and "get_venue_structure" to methods that call startRead
 * with a report name. When a read cannot start, a failure reply goes straight to the asking page.
 * notify later delivers reports under the same names: running reports are passed over, and
 * finished ones become a reply for the page that replyPage finds. A venue document has its
 * password attribute emptied and is Base64-encoded, and a reply too large for a page frame is
 * swapped for a failure reply.
 */
#include "ntvcmd_restore.h"

#include "jsonText.h"
#include "logging.h"
#include "mapGetters.h"
#include "pageServerLimits.h"
#include "xmlHelpers.h"

#include <QDomElement>

namespace {

// Each name is both the read that startRead begins and the report name that notify matches, and
// replyPage looks up the waiting page under it, so all three must use the same constant.
const QString restoreInfo = QStringLiteral("cmd_RestoreInfo");
const QString venueConfig = QStringLiteral("cmd_VenueConfig");

// The venue document's root carries the device's access password; no page
// may see it, so the attribute is emptied and the rest written back as it
// was. Empty for bytes that are not a venue document.
QByteArray structureWithoutPassword(const QByteArray &data)
{
    QDomDocument document = domFromReceived(data);
    QDomElement root = document.documentElement();
    // Any other root, including none at all, gives empty bytes, which venueConfigReport turns into
    // a failure reply.
    if (root.tagName() != QLatin1String("Configuration"))
        return {};
    const QString password = QStringLiteral("password");
    // Checked first so that a document without a password does not gain an empty one.
    if (root.hasAttribute(password))
        root.setAttribute(password, QString());
    return stableXmlBytes(document);
}

} // namespace

// A command other than these two sends no reply and returns false.
bool ntvcmd_restore::exec(const QString &cmd, const QDomDocument &request, const QString &htmlType)
{
    if (cmd == QLatin1String("get_restore_info"))
        return getRestoreInfo(request, htmlType);
    if (cmd == QLatin1String("get_venue_structure"))
        return getVenueStructure(request, htmlType);
    return false;
}

// Report names this handler does not own pass with true. Its own reports return true while still
// running, and otherwise whether the reply succeeded.
bool ntvcmd_restore::notify(const QString &name, const QVariantMap &data)
{
    if (name == restoreInfo)
        return restoreInfoReport(data);
    if (name == venueConfig)
        return venueConfigReport(data);
    return true;
}

bool ntvcmd_restore::getRestoreInfo(const QDomDocument &request, const QString &htmlType)
{
    const QString guid = requestGuid(request);
    // Once the read has started, the reply comes later from restoreInfoReport; only a read that
    // cannot start is answered here, straight to the asking page.
    if (startRead(restoreInfo, guid, htmlType))
        return true;
    emit signalNotify(
        restoreInfoReply(guid, false, {}, {}, QObject::tr("Sync:CompoundError")), htmlType);
    return false;
}

bool ntvcmd_restore::getVenueStructure(const QDomDocument &request, const QString &htmlType)
{
    if (startRead(venueConfig, requestGuid(request), htmlType))
        return true;
    const QString venue = request.firstChild().toElement().attribute(QStringLiteral("venue"));
    emit signalNotify(venueStructureReply(venue, {}, false), htmlType);
    return false;
}

bool ntvcmd_restore::restoreInfoReport(const QVariantMap &data)
{
    const outcome result = outcomeOf(data);
    // A running report sends nothing and leaves the page waiting, so the final report still finds
    // it through replyPage.
    if (result == outcome::running)
        return true;
    QString guid;
    QString name;
    QString md5;
    // The && chain stops at the first missing key and leaves the later values empty. All three
    // keys must be present for the reply to count as a success.
    const bool complete = getMapString(guid, data, "devUID") && getMapString(name, data, "name")
        && getMapString(md5, data, "md5");
    const bool success = result == outcome::success && complete;
    QString message;
    if (!success)
        getMapString(message, data, "message");
    // An empty or missing name is shown as "untitled", also in failure replies.
    const QString label = name.isEmpty() ? QStringLiteral("untitled") : name;
    emit signalNotify(restoreInfoReply(guid, success, label, md5, message), replyPage(restoreInfo));
    return success;
}

bool ntvcmd_restore::venueConfigReport(const QVariantMap &data)
{
    const outcome result = outcomeOf(data);
    if (result == outcome::running)
        return true;
    QByteArray bytes;
    QString guid;
    const bool complete
        = getMapByteArray(bytes, data, "data") && getMapString(guid, data, "devUID");
    bool success = result == outcome::success && complete;
    QString structure;
    // Only a successful, complete report has its document read. Bytes that are not a venue
    // document come back empty, which gives an empty structure and a failure.
    if (success) {
        const QByteArray document = structureWithoutPassword(bytes);
        structure = QString::fromLatin1(document.toBase64());
        success = !document.isEmpty();
        if (!success)
            qCDebug(lcUi).noquote()
                << "ntvcmd_restore::venueConfigReport() venue structure is no venue document";
    }
    QString reply = venueStructureReply(guid, structure, success);
    // A venue is as large as the device keeps it: the page gets it whole
    // unless the page server could never hand the frame over, in which case
    // it would cut the page off.
    if (success && !fitsAPageFrame(reply, pageOutputCap)) {
        qCDebug(lcUi).noquote() << "ntvcmd_restore::venueConfigReport() venue structure of"
                                << bytes.size() << "bytes too long for a page";
        success = false;
        reply = venueStructureReply(guid, {}, false);
    }
    emit signalNotify(reply, replyPage(venueConfig));
    return success;
}

QString ntvcmd_restore::replyPage(const QString &name)
{
    QString htmlType = QStringLiteral("restore");
    // htmlType keeps "restore" unless takePending finds a page waiting under this report name.
    takePending(name, htmlType, true);
    return htmlType;
}

QString ntvcmd_restore::restoreInfoReply(const QString &guid, bool success, const QString &label,
    const QString &md5, const QString &message)
{
    // Each chained call fills the next %n in turn, so the calls must follow the order of the
    // template's placeholders.
    return jsonReply(
        R"({"cmd":"get_restore_info_reply", "guid":"%1", "result":"%2", "label":"%3", "md5":"%4", "message":"%5"})")
        .text(guid)
        .text(resultText(success))
        .label(label)
        .text(md5)
        .text(message)
        .toString();
}

QString ntvcmd_restore::venueStructureReply(
    const QString &guid, const QString &structure, bool success)
{
    return jsonReply(
        R"({"cmd":"get_venue_structure_reply", "guid":"%1", "structure":"%2", "result":"%3"})")
        .text(guid)
        .text(structure)
        .text(resultText(success))
        .toString();
}
