#include "hostLinkPath.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace {

// The name of the effective user as the runtime location spells it; the
// number when the user has no entry.
QString userName()
{
    const uid_t uid = geteuid();
    const long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? size_t(suggested) : 16384);
    passwd entry{};
    passwd *found = nullptr;
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found
        && found->pw_name && *found->pw_name)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(uid);
}

QString runtimeDir()
{
    const QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!dir.isEmpty())
        return dir;
    return QStringLiteral("/tmp/runtime-") + userName();
}

} // namespace

QString hostLinkSocketPath(int port)
{
    return runtimeDir() + QStringLiteral("/ostrel-hostlink/") + QString::number(port)
        + QStringLiteral(".sock");
}
