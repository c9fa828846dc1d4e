/*
 * Writes and reads the security file. Both writers end in appendSecurityFile, which builds a
 * Security root with one PasswordInfo child holding the password and the enable flag. It
 * serializes that document and appends the scrambled bytes to the caller's buffer, and it always
 * reports success. fromDevice reverses this with the security scramble mode. It reads the
 * attributes back under the map's own key names, so "enablePass" in the file becomes "enabled" in
 * the map.
 */
#include "files/cvtFile_security.h"

#include "files/cvtFile_restore.h"
#include "scramble.h"
#include "xmlHelpers.h"

#include <QDomNodeList>

namespace {

const QString passwordKey = QStringLiteral("password");
const QString enabledKey = QStringLiteral("enabled");
const QString enablePassAttribute = QStringLiteral("enablePass");
const QString securityTag = QStringLiteral("Security");
const QString passwordInfoTag = QStringLiteral("PasswordInfo");

// The security files use their own scrambler family.
constexpr int securityScrambleMode = -1;

bool appendSecurityFile(const QString &password, const QString &enablePass, QByteArray &out)
{
    QDomDocument document;
    QDomElement root = appendRootElement(document, securityTag);
    QDomElement info = appendChildElement(document, root, passwordInfoTag);
    info.setAttribute(passwordKey, password);
    info.setAttribute(enablePassAttribute, enablePass);
    out.append(CScramble::encode(stableXmlBytes(document)));
    return true;
}

} // namespace

cvtFile_security::~cvtFile_security() = default;

bool cvtFile_security::toDevice(const QVariantMap &settings, QByteArray &securityFile)
{
    if (!settings.contains(passwordKey) || !settings.contains(enabledKey))
        return false;
    // A boolean "enabled" value is written as its text form, such as "true".
    return appendSecurityFile(
        settings.value(passwordKey).toString(), settings.value(enabledKey).toString(), securityFile);
}

bool cvtFile_security::fromConfiguration(const QByteArray &configuration, QByteArray &securityFile)
{
    QDomDocument document;
    const QDomElement root = configurationRoot(configuration, document);
    if (root.isNull())
        return false;
    return appendSecurityFile(
        root.attribute(passwordKey), root.attribute(enablePassAttribute), securityFile);
}

bool cvtFile_security::fromDevice(const QByteArray &securityFile, QVariantMap &settings)
{
    QByteArray plain;
    if (securityFile.isEmpty() || !CScramble::decode(securityFile, plain, securityScrambleMode))
        return false;
    const QDomElement root = domFromBytes(plain).documentElement();
    if (root.tagName() != securityTag)
        return false;
    // Each PasswordInfo overwrites both keys, so the last one wins. A file with none still
    // succeeds and leaves the map as it was.
    for (QDomElement info = root.firstChildElement(passwordInfoTag); !info.isNull();
         info = info.nextSiblingElement(passwordInfoTag)) {
        settings.insert(passwordKey, info.attribute(passwordKey));
        settings.insert(enabledKey, info.attribute(enablePassAttribute));
    }
    return true;
}
