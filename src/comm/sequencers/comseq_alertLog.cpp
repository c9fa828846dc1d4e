/*
 * Two device sequences built on the step helper. The delete sequence sends one set command and
 * completes or fails on its single answer. The read sequence asks for the restore file first and
 * the alert log file second, keeps both, and converts them together into comma-separated text
 * written to the requested path.
 */
#include "comseq_alertLog.h"

#include "files/cvtFile_alertLog.h"
#include "files/devicePaths.h"
#include "logging.h"
#include "mapGetters.h"
#include "outputPath.h"

namespace {

// The state in which a reply is the restore file's; any other state treats the reply as the alert
// log's.
constexpr int stateRestoreFile = 1;

} // namespace

comseq_delAlertLog::comseq_delAlertLog(comManager *manager)
    : comseq_deviceSteps(manager, requestKind::remove, 1, reporting::plain)
{ }

void comseq_delAlertLog::begin()
{
    sendStep(requestKind::set, QStringLiteral("cmd_DelAlertLog"), {});
}

void comseq_delAlertLog::onReply(const QVariantMap &reply)
{
    if (isOk(reply))
        complete();
    else
        fail();
}

comseq_getAlertLog::comseq_getAlertLog(comManager *manager)
    : comseq_deviceSteps(manager, requestKind::get, 2, reporting::plain)
{ }

void comseq_getAlertLog::begin()
{
    readStep(devicePath(devPathRestore));
}

void comseq_getAlertLog::onReply(const QVariantMap &reply)
{
    if (m_state == stateRestoreFile) {
        // Without a restore file the log only lacks the venue name.
        m_restoreData.append(reply.value(QStringLiteral("filedata")).toByteArray());
        readStep(devicePath(devPathAlertLog));
        return;
    }
    QByteArray data;
    // A missing alert log completes without writing anything; any other error fails.
    if (fileReply(reply, data)) {
        m_alertData.append(data);
        writeLog();
    } else if (isNoSuchFile(reply)) {
        complete();
    } else {
        fail();
    }
}

void comseq_getAlertLog::writeLog()
{
    QByteArray csv;
    cvtFile_alertLog::toCsv(csv, m_restoreData, m_alertData, false);
    QString path;
    getMapString(path, m_params, "path");
    // The path is checked only here, after both device reads; a refused or unwritten file turns
    // the whole sequence into a failure.
    if (!writeOutputFile(path, csv)) {
        qCDebug(lcComm).noquote()
            << "comseq_getAlertLog::writeLog() output file refused or not written";
        fail();
        return;
    }
    complete();
}
