/*
 * Two device sequences that read device files. `comseq_getRestoreInfo` reads the restore file and
 * takes its venue information into `m_params`. It then reads venue 0's device network file for the
 * unit number and digest. `comseq_getVenueConfig` reads the restore file only and returns a
 * passed-through copy under "data".
 */
#include "comseq_deviceInfoFiles.h"

#include "files/cvtFile_restore.h"
#include "files/cvtFile_venueCfg.h"
#include "files/devicePaths.h"

namespace {

// The state in which the reply is the restore file's; any other state treats it as the network
// file's.
constexpr int stateRestoreFile = 1;
// The restore information describes the venue the device holds as venue 0.
constexpr quint16 restoredVenue = 0;

} // namespace

comseq_getRestoreInfo::comseq_getRestoreInfo(comManager *manager)
    : comseq_deviceSteps(manager, requestKind::get, 2, reporting::stepped)
{ }

void comseq_getRestoreInfo::begin()
{
    readStep(devicePath(devPathRestore), "Get restore file");
}

void comseq_getRestoreInfo::onReply(const QVariantMap &reply)
{
    if (m_state == stateRestoreFile)
        takeRestoreFile(reply);
    else
        takeNetworkFile(reply);
}

void comseq_getRestoreInfo::takeRestoreFile(const QVariantMap &reply)
{
    QByteArray data;
    // An empty or unreadable restore file fails before the second read is sent.
    if (!fileReply(reply, data) || data.isEmpty() || !cvtFile_restore::venueInfo(m_params, data)) {
        fail();
        return;
    }
    QString path;
    // The network file is the one for venue 0, the venue the restore information describes.
    devPathDevNet(path, restoredVenue);
    readStep(path, "Get venue config");
}

void comseq_getRestoreInfo::takeNetworkFile(const QVariantMap &reply)
{
    QByteArray data;
    quint16 unitNo = 0;
    QString digest;
    // The converter is built with an empty string only to read the device configuration.
    if (!fileReply(reply, data) || !cvtFile_venueCfg(QString()).readDevCfg(data, unitNo, digest)) {
        fail();
        return;
    }
    // The unit number is reported as decimal text.
    m_params.insert(QStringLiteral("devUnitID"), QString::number(unitNo));
    m_params.insert(QStringLiteral("md5"), digest);
    complete();
}

comseq_getVenueConfig::comseq_getVenueConfig(comManager *manager)
    : comseq_deviceSteps(manager, requestKind::get, 1, reporting::stepped)
{ }

void comseq_getVenueConfig::begin()
{
    readStep(devicePath(devPathRestore), "Get restore file");
}

void comseq_getVenueConfig::onReply(const QVariantMap &reply)
{
    QByteArray data;
    QByteArray copy;
    // An empty or rejected restore file fails; otherwise the converted copy, not the raw bytes,
    // goes under "data".
    if (!fileReply(reply, data) || data.isEmpty() || !cvtFile_restore().passThrough(data, copy)) {
        fail();
        return;
    }
    m_params.insert(QStringLiteral("data"), copy);
    complete();
}
