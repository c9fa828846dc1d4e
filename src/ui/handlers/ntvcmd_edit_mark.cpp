/*
 * Keeps the edit mark that the last "ntf_EditFlag" report set and answers "get_edit_mark" from it.
 * Each report's "modify" value is stored and pushed to "preset_panel" as "edit_mark_changed". The
 * reply to "get_edit_mark" always carries result "ok".
 */
#include "ntvcmd_edit_mark.h"

#include "jsonText.h"
#include "mapGetters.h"

bool ntvcmd_edit_mark::exec(const QString &cmd, const QDomDocument &, const QString &htmlType)
{
    // Any other command is accepted and ignored.
    if (cmd != QLatin1String("get_edit_mark"))
        return true;
    emit signalNotify(
        jsonReply(R"({"cmd":"get_edit_mark_reply", "guid":"%1", "val":"%2", "result":"%3"})")
            .text(devUID)
            .text(markText())
            .text(resultText(true))
            .toString(),
        htmlType);
    return true;
}

// The hub reports only changes, so every report is pushed.
bool ntvcmd_edit_mark::notify(const QString &name, const QVariantMap &data)
{
    if (name != QLatin1String("ntf_EditFlag"))
        return true;
    // A report without a readable "modify" pushes nothing and returns false.
    if (!getMapBool(editMark, data, "modify"))
        return false;
    emit signalNotify(jsonReply(R"({"cmd":"edit_mark_changed", "guid":"%1", "val":"%2"})")
                          .text(devUID)
                          .text(markText())
                          .toString(),
        QStringLiteral("preset_panel"));
    return true;
}

QString ntvcmd_edit_mark::markText() const
{
    return editMark ? QStringLiteral("1") : QStringLiteral("0");
}
