/*
 * Dispatches the smartphone-panel library commands by name to this class's member functions. It
 * also gives the base class this family's command names, its JSON reply forms and the mapping
 * between a slot and a library guid. exec looks the command up in a fixed table and passes the
 * request's first child element to the matching handler. names() is built once and shared by every
 * later call.
 */
#include "ntvcmd_scp.h"

#include "libSlots.h"

#include <utility>

bool ntvcmd_scp::exec(const QString &cmd, const QDomDocument &request, const QString &htmlType)
{
    static const std::pair<const char *, command> commands[] = {
        {"enum_iphone_libs", &ntvcmd_scp::enumLibs},
        {"del_iphone_lib", &ntvcmd_scp::delLib},
        {"add_iphone_lib", &ntvcmd_scp::addLib},
        {"rename_iphone_lib", &ntvcmd_scp::renameLib},
        {"dup_iphone_lib", &ntvcmd_scp::dupLib},
        {"set_iphone_lib", &ntvcmd_scp::setLib},
        {"get_iphone_lib", &ntvcmd_scp::getLib},
    };
    for (const auto &[name, run] : commands) {
        // The match is exact and case-sensitive, and the first entry that matches runs.
        if (cmd == QLatin1String(name))
            return (this->*run)(request.firstChild().toElement(), htmlType);
    }
    // A command missing from the table sends no reply and is not reported as a failure.
    return true;
}

// The pages' texts put the values in their own order; the placeholders are
// numbered in the order the base fills them.
const libraryHandler::family &ntvcmd_scp::names() const
{
    // For example, in the dup reply "result" is %5, so the result text is filled in after the src,
    // dst and label values.
    static const family scp{QStringLiteral("cmd_ScpLib"), QStringLiteral("cmd_ScpCopy"),
        QStringLiteral("cmd_ScpPaste"), QStringLiteral("cmd_ScpRecall"),
        QStringLiteral("ntf_AddScp"), QStringLiteral("ntf_DelScp"),
        QStringLiteral(
            R"({"cmd":"enum_iphone_libs_reply", "guid":"%1","result":"%3","libs":[%2]})"),
        QStringLiteral(
            R"({"cmd":"add_iphone_lib_reply","guid":"%1", "result":"%4", "no":"%2","label":"%3"})"),
        QStringLiteral(R"({"cmd":"del_iphone_lib_reply", "guid":"%1", "result":"%3","no":"%2"})"),
        QStringLiteral(
            R"({"cmd":"rename_iphone_lib_reply", "guid":"%1","no":"%2","label":"%3","result":"%4"})"),
        QStringLiteral(
            R"({"cmd":"dup_iphone_lib_reply", "guid":"%1", "result":"%5","src":"%2","dst":"%3","label":"%4"})")};
    return scp;
}

QString ntvcmd_scp::libGuid(int slot) const
{
    // Both mappings go through the shared slot helpers, so this family uses the same slot
    // numbering as those helpers.
    return scpLibGuid(slot);
}

int ntvcmd_scp::libIndex(const QString &guid) const
{
    return scpLibIndex(guid);
}
