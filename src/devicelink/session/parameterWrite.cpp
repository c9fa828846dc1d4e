/*
 * Decides which queued parameter writes may merge, by the operation key and by eight target
 * fields.
 */
#include "session/parameterWrite.h"

namespace parameterWrite {

bool isPlain(const QVariantMap &map)
{
    return !map.contains(QStringLiteral("comMngSeq_Key"));
}

bool sameTarget(const QVariantMap &first, const QVariantMap &second)
{
    static const char *const keys[]
        = {"mem", "cpt", "elm", "xPos", "yPos", "prmNo", "index", "flags"};
    for (const char *key : keys) {
        const QString name = QLatin1String(key);
        // A key absent from both maps counts as equal. Values are compared as text, so 3 and "3"
        // match.
        if (first.contains(name) != second.contains(name)
            || first.value(name).toString() != second.value(name).toString())
            return false;
    }
    return true;
}

} // namespace parameterWrite
