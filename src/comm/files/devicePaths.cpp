/*
 * Builds device paths from fixed formats and answers scene-memory questions from a one-row table.
 * Venue paths put the venue number, zero-padded to two digits, into the format's %1; fixed paths
 * are copied as they are. The scene-memory functions scan sceneMemoryTable and pick rows by kind
 * and location. With its single external row, memory 512 is the only external scene memory and
 * there is no internal one.
 */
#include "devicePaths.h"

#include "fileHelpers.h"

#include <QByteArray>

namespace {

struct sceneMemoryRow
{
    const char *memory;
    const char *kind;
    const char *location;
    const char *folderFormat;
};

// The device keeps the scenes' data of memory 512 in files of its own; no
// memory has its scene data in the scene's preset.
const sceneMemoryRow sceneMemoryTable[] = {
    {"512", "scn", "external", ""},
};

QString venueText(quint16 venueNo)
{
    // The width is a minimum, not a cap: venue 3 gives "03", venue 123 gives "123".
    return QStringLiteral("%1").arg(venueNo, 2, 10, QLatin1Char('0'));
}

bool venuePath(QString &path, const char *format, quint16 venueNo)
{
    path = QString::fromLatin1(format).arg(venueText(venueNo));
    return true;
}

bool fixedPath(QString &path, const char *text)
{
    path = QString::fromLatin1(text);
    return true;
}

bool isSceneMemory(const sceneMemoryRow &row, const char *location)
{
    return qstrcmp(row.kind, "scn") == 0 && qstrcmp(row.location, location) == 0;
}

} // namespace

bool devPathScnList(QString &path, quint16 venueNo)
{
    return venuePath(path, "h:\\VENUE%1\\SCENE\\SCN_LST.DAT", venueNo);
}

bool devPathPnlCfg(QString &path, quint16 venueNo)
{
    return venuePath(path, "h:\\VENUE%1\\SCENE\\ZOR\\PNL\\PNL.CFG", venueNo);
}

bool devPathMp3Lib(QString &path, quint16 venueNo)
{
    return venuePath(path, "h:\\VENUE%1\\SCENE\\ZOR\\Library\\MP3.DAT", venueNo);
}

bool devPathDevNet(QString &path, quint16 venueNo)
{
    return venuePath(path, "h:\\VENUE%1\\DEVNET\\DEVNET.GRP", venueNo);
}

bool devPathScheduler(QString &path, quint16 venueNo)
{
    return venuePath(path, "h:\\VENUE%1\\SCHEDULER\\SCHEDULER.DAT", venueNo);
}

bool devPathPnlLibList(QString &path)
{
    return fixedPath(path, "h:\\EDITOR\\PNL_LST.XML");
}

bool devPathScpLibList(QString &path)
{
    return fixedPath(path, "h:\\EDITOR\\SCP_LST.XML");
}

bool devPathMp3AppInfo(QString &path)
{
    return fixedPath(path, "h:\\EDITOR\\MP3_APP.DAT");
}

bool devPathSecurity(QString &path)
{
    return fixedPath(path, "h:\\EDITOR\\SECURITY.DAT");
}

bool devPathSyncAppInfo(QString &path)
{
    return fixedPath(path, "h:\\EDITOR\\SYNC_APP.DAT");
}

bool devPathRestore(QString &path)
{
    return fixedPath(path, "h:\\EDITOR\\RESTORE.DAT");
}

bool devPathAlertLog(QString &path)
{
    return fixedPath(path, "LOG:\\ALRT.LST");
}

bool devPathCurrentPst(quint32 memoryNo, QString &path)
{
    // QString::arg writes base 16 in lower case: memory 10 gives CURRENT:\000a\CURRENT.PST.
    path = QStringLiteral("CURRENT:\\%1\\CURRENT.PST").arg(memoryNo, 4, 16, QLatin1Char('0'));
    return true;
}

bool mainMemoryNo(QString &memory)
{
    memory = QStringLiteral("0");
    return true;
}

bool internalSceneMemory(QString &memory)
{
    for (const sceneMemoryRow &row : sceneMemoryTable) {
        // No row of the table is internal, so this returns false and leaves the memory untouched.
        if (isSceneMemory(row, "internal")) {
            memory = QString::fromLatin1(row.memory);
            return true;
        }
    }
    return false;
}

bool externalSceneMemories(QStringList &memories)
{
    // The list is cleared first; with the table as it stands the result is just "512".
    memories.clear();
    for (const sceneMemoryRow &row : sceneMemoryTable) {
        if (isSceneMemory(row, "external"))
            memories.append(QString::fromLatin1(row.memory));
    }
    return !memories.isEmpty();
}

bool sceneMemoryFolder(const QString &memory, QString &folder, quint16 venueNo)
{
    for (const sceneMemoryRow &row : sceneMemoryTable) {
        // Exact text match: "512" matches, "0512" does not.
        if (memory == QLatin1String(row.memory)) {
            // A format without "%1" is taken as it is.
            const QString format = QString::fromLatin1(row.folderFormat);
            // The folder format of memory 512 is empty, so its folder is empty whatever the venue.
            folder = format.contains(QLatin1String("%1")) ? format.arg(venueText(venueNo)) : format;
            return true;
        }
    }
    return false;
}

// The name is a preset's from the project: one that could reach another
// folder of the device (or none at all) has no path.
bool sceneMemoryRftPath(const QString &memory, const QString &name, QString &path, quint16 venueNo)
{
    QString folder;
    // A memory without a table row also fails.
    if (!isSafeFileName(name) || !sceneMemoryFolder(memory, folder, venueNo))
        return false;
    // With the empty folder of memory 512, the name "A1" gives just "A1.RFT".
    path = folder + name + QLatin1String(".RFT");
    return true;
}
