/*
 * Two one-step sequencers for the device's security file. The getter reads the file at its device
 * path and decodes it with cvtFile_security into the final report map. The setter encodes the
 * request's password and enabled flag and writes them with cmd_DevFileWrite.
 */
#include "comseq_security.h"

#include "files/cvtFile_security.h"
#include "files/devicePaths.h"
#include "logging.h"
#include "mapGetters.h"

#include <algorithm>

namespace {

const QString passwordKey = QStringLiteral("password");
const QString enabledKey = QStringLiteral("enabled");

bool hasControlCharacter(const QString &text)
{
    return std::any_of(
        text.cbegin(), text.cend(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

} // namespace

comseq_getSecurityInfo::comseq_getSecurityInfo(comManager *manager)
    : comseq_deviceSteps(manager, requestKind::get, 1, reporting::stepped)
{ }

void comseq_getSecurityInfo::begin()
{
    // The result starts as reportMap(), so whatever that holds is carried into the final report
    // alongside password and enabled.
    m_result = reportMap();
    readStep(devicePath(devPathSecurity), "Get security info");
}

void comseq_getSecurityInfo::onReply(const QVariantMap &reply)
{
    QByteArray data;
    if (fileReply(reply, data) && !data.isEmpty() && cvtFile_security::fromDevice(data, m_result)) {
        complete(m_result);
    } else if (isNoSuchFile(reply)) {
        m_result.insert(passwordKey, QString());
        m_result.insert(enabledKey, false);
        complete(m_result);
    } else {
        fail();
    }
}

comseq_setSecurityInfo::comseq_setSecurityInfo(comManager *manager)
    : comseq_deviceSteps(manager, requestKind::set, 1, reporting::stepped)
{ }

void comseq_setSecurityInfo::begin()
{
    QString password;
    bool enabled = false;
    if (!getMapString(password, m_params, "password")
        || !getMapBool(enabled, m_params, "enabled")) {
        fail();
        return;
    }
    // Checked after both fields were read and before encoding, so nothing reaches the device. The
    // log line gives the reason but not the password.
    if (hasControlCharacter(password)) {
        qCDebug(lcComm).noquote()
            << "comseq_setSecurityInfo::begin() password holds control characters";
        fail();
        return;
    }
    QByteArray file;
    if (!cvtFile_security::toDevice({{passwordKey, password}, {enabledKey, enabled}}, file)) {
        fail();
        return;
    }
    sendStep(requestKind::set, QStringLiteral("cmd_DevFileWrite"),
        {{QStringLiteral("fileDevPath"), devicePath(devPathSecurity)},
            {QStringLiteral("filedata"), file}},
        "Set security info");
}

void comseq_setSecurityInfo::onReply(const QVariantMap &reply)
{
    QByteArray data;
    // Only the reply's success matters; the data it returns is discarded.
    if (fileReply(reply, data))
        complete();
    else
        fail();
}
