/*
 * Carries out the scene table's clipboard commands on a scenes table held by reference. Copy keeps
 * a scene's info in m_scene, and recall-filter copy keeps its masks in m_filter. Paste, cut and
 * insert write these back through the target record and the table. Each of these commands first
 * resolves the scene number from the request, then changes the record. It then sends the same
 * command to the memories so their presets follow, and notifies the project as modified.
 * Partial-recall lists go to the memories, and a committed working list refreshes the record's
 * partial flag and sends a report.
 */
#include "sceneClipboard.h"

#include "deviceChildren.h"
#include "requestCodes.h"
#include "sceneKeys.h"
#include "scenes.h"

namespace {

using namespace sceneKeys;

const QString keyCopied = QStringLiteral("isCopyBuf");
const QString cmdCopy = QStringLiteral("cmd_ScnCopy");
const QString cmdPaste = QStringLiteral("cmd_ScnPaste");
const QString cmdCut = QStringLiteral("cmd_ScnCut");
const QString cmdInsert = QStringLiteral("cmd_ScnInsert");
const QString cmdRftCopy = QStringLiteral("cmd_RftCopy");
const QString cmdRftPaste = QStringLiteral("cmd_RftPaste");
const QString cmdScnPartial = QStringLiteral("cmd_ScnPartial");
const QString cmdWkPartial = QStringLiteral("cmd_WkPartial");
const QStringList maskKeys{"scnPNLPartial", "scnSCPPartial", "scnMP3Partial"};
// What a paste onto a scene writes into it, in this order.
const QStringList pasteCommands{
    cmdIsPartial, cmdInfo, QStringLiteral("cmd_ScnGpiOut"), cmdPanelPartial};

// A mask that leaves nothing of its kind out of a recall.
QString allRecalled(const QVariant &mask)
{
    // Every 0 becomes 1 and other characters stay, so "0101" gives "1111".
    return mask.toString().replace(QLatin1Char('0'), QLatin1Char('1'));
}

} // namespace

sceneClipboard::sceneClipboard(scenes &table)
    : m_table(table)
{ }

bool sceneClipboard::isGetCommand(const QString &cmd)
{
    return cmd == QLatin1String("cmd_IsPstCopy") || cmd == QLatin1String("cmd_IsRftCopy")
        || cmd == cmdRftPaste;
}

bool sceneClipboard::isSetCommand(const QString &cmd)
{
    static const QStringList names{cmdCopy, cmdPaste, cmdCut, cmdInsert, cmdRftCopy, cmdRftPaste};
    return names.contains(cmd);
}

bool sceneClipboard::isListCommand(const QString &cmd)
{
    return cmd == cmdScnPartial || cmd == cmdWkPartial;
}

bool sceneClipboard::get(const QString &cmd, QVariantMap &map)
{
    if (cmd == cmdRftPaste)
        return previewFilter(map);
    // Any get other than cmd_RftPaste and cmd_IsPstCopy, cmd_IsRftCopy included, reports the
    // filter clipboard.
    map.insert(keyCopied, cmd == QLatin1String("cmd_IsPstCopy") ? m_sceneCopied : m_filterCopied);
    return true;
}

bool sceneClipboard::set(const QString &cmd, QVariantMap &map)
{
    if (cmd == cmdCopy)
        return copy(map);
    if (cmd == cmdPaste)
        return paste(map);
    if (cmd == cmdCut)
        return cut(map);
    if (cmd == cmdInsert)
        return insert(map);
    if (cmd == cmdRftCopy)
        return copyFilter(map);
    // Any command not matched above is carried out as a filter paste.
    return pasteFilter(map);
}

bool sceneClipboard::getList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list)
{
    quint32 number = 0;
    // Only the scene list needs a valid number; the working list goes to the memories as it is.
    if (cmd == cmdScnPartial && !m_table.sceneNumber(keys, number))
        return false;
    deviceMemories *memories = m_table.memories();
    return memories && memories->getList(cmd, keys, list);
}

bool sceneClipboard::setList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list)
{
    if (cmd == cmdWkPartial)
        return commitPartial(keys, list);
    deviceMemories *memories = m_table.memories();
    return memories && memories->setList(cmd, keys, list);
}

// A valid number implies a table with memories.
void sceneClipboard::tellMemories(const QString &cmd, const QVariantMap &request)
{
    QVariantMap map = request;
    m_table.memories()->set(cmd, map);
}

bool sceneClipboard::copy(const QVariantMap &request)
{
    quint32 number = 0;
    if (!m_table.sceneNumber(request, number))
        return false;
    // The clipboard is emptied first, so copying a free number leaves it empty, and a later paste
    // of it clears the target.
    m_scene.clear();
    const QString id = m_table.idAt(number);
    if (!id.isEmpty()) {
        m_scene.insert(keyId, id);
        // If the read fails, the clipboard stays empty and the memories are not told.
        if (!m_table.recordOf(id)->get(cmdInfo, m_scene)) {
            m_scene.clear();
            return false;
        }
    }
    tellMemories(cmdCopy, request);
    m_sceneCopied = !m_scene.isEmpty();
    return true;
}

bool sceneClipboard::paste(const QVariantMap &request)
{
    quint32 number = 0;
    if (!m_table.sceneNumber(request, number) || !m_table.isUnprotectedId(m_table.idAt(number)))
        return false;
    const bool free = m_table.idAt(number).isEmpty();
    // An empty clipboard clears an occupied target and succeeds at once on a free one.
    if (m_scene.isEmpty())
        return free || m_table.clearScene(request);
    return free ? pasteIntoFree(number, request) : pasteOnto(number, request);
}

bool sceneClipboard::pasteIntoFree(quint32 number, const QVariantMap &request)
{
    QVariantMap map = m_scene;
    // The request's number goes in as given, and the new id is read back from the table at that
    // number after addSceneInfo.
    map.insert(keyNo, request.value(keyNo));
    if (!m_table.addSceneInfo(cmdInfo, map, true))
        return false;
    const QString id = m_table.idAt(number);
    map.insert(keyNo, QString::number(number));
    map.insert(keyId, id);
    if (!pasteSong(id, map) || !m_table.memories()->set(cmdPaste, map))
        return false;
    m_table.notify(QStringLiteral("ntf_ProjectModify"));
    return true;
}

// The target keeps its id and takes everything else, its protection too.
bool sceneClipboard::pasteOnto(quint32 number, const QVariantMap &request)
{
    const QString id = m_table.idAt(number);
    basedItem *record = m_table.recordOf(id);
    QVariantMap map = m_scene;
    map.insert(keyId, id);
    map.insert(keyNo, request.value(keyNo));
    // The commands run in the order of pasteCommands; the first one that fails stops the paste and
    // leaves the earlier ones applied.
    for (const QString &cmd : pasteCommands) {
        if (!record->set(cmd, map))
            return false;
    }
    if (!pasteSong(id, map) || !m_table.memories()->set(cmdPaste, map))
        return false;
    m_table.notify(QStringLiteral("ntf_ProjectModify"));
    return true;
}

// The copied song becomes an item of the target's own, so that clearing
// either scene leaves the other's song.
bool sceneClipboard::pasteSong(const QString &id, QVariantMap &map)
{
    basedItem *record = m_table.recordOf(id);
    // Without a copied song the target's own song is dropped, so the target ends with the copied
    // song or with none.
    if (map.contains(QStringLiteral("scnMP3")))
        return record->set(cmdWave, map);
    return record->remove(cmdWave, map);
}

bool sceneClipboard::cut(const QVariantMap &request)
{
    quint32 number = 0;
    if (!m_table.sceneNumber(request, number) || !m_table.isUnprotectedId(m_table.idAt(number)))
        return false;
    // Copy runs before the clear, so the clipboard holds the scene as it was; only then is the
    // number removed from the table and the memories.
    if (!copy(request) || !m_table.clearScene(request))
        return false;
    m_table.cutNumber(number);
    tellMemories(cmdCut, request);
    m_table.notify(QStringLiteral("ntf_ProjectModify"));
    m_sceneCopied = !m_scene.isEmpty();
    // A current scene after the cut one follows it; at 0 the number before
    // it wraps beyond the table and nothing changes.
    const quint32 current = m_table.currentScene();
    // For example, cutting 2 while scene 5 is current makes scene 4 current.
    if (current != scenes::noScene && number <= current)
        m_table.setCurrentScene(cmdCut, {{keyNo, current - 1}});
    return true;
}

bool sceneClipboard::insert(const QVariantMap &request)
{
    quint32 number = 0;
    if (!m_table.sceneNumber(request, number))
        return false;
    // Insert needs the last number to be free, because every scene from number onward moves up by
    // one.
    const quint32 last = m_table.sceneCount() - 1;
    if (!m_table.idAt(last).isEmpty())
        return false;
    m_table.insertNumber(number);
    tellMemories(cmdInsert, request);
    // Renumbering and the memories' insert happen before the paste and stay in place if the paste
    // fails.
    if (!paste(request))
        return false;
    const quint32 current = m_table.currentScene();
    // For example, with 100 scenes (last is 99), inserting at 3 while 7 is current makes 8
    // current; a current 99 stays 99.
    if (current != scenes::noScene && number <= current)
        m_table.setCurrentScene(cmdInsert, {{keyNo, current == last ? current : current + 1}});
    return true;
}

bool sceneClipboard::copyFilter(const QVariantMap &request)
{
    quint32 number = 0;
    if (!m_table.sceneNumber(request, number))
        return false;
    m_filter.clear();
    const QString id = m_table.idAt(number);
    QVariantMap masks = request;
    masks.insert(keyId, id);
    // Only the masks the record returns are kept; a free scene leaves the filter empty, yet it
    // still counts as copied.
    if (!id.isEmpty() && m_table.recordOf(id)->get(cmdPanelPartial, masks)) {
        for (const QString &mask : maskKeys) {
            if (masks.contains(mask))
                m_filter.insert(mask, masks.value(mask));
        }
    }
    tellMemories(cmdRftCopy, request);
    m_filterCopied = true;
    return true;
}

// A mask the filter clipboard lacks is the scene's own with nothing left out.
bool sceneClipboard::pasteFilter(const QVariantMap &request)
{
    quint32 number = 0;
    if (!m_table.sceneNumber(request, number))
        return false;
    bool ok = true;
    const QString id = m_table.idAt(number);
    if (!id.isEmpty()) {
        basedItem *record = m_table.recordOf(id);
        for (const QString &mask : maskKeys) {
            // After a failed write the remaining masks are skipped, but the memories are still
            // told.
            if (!ok)
                break;
            QVariantMap written = request;
            written.insert(keyId, id);
            QVariantMap held = written;
            // Each pass writes one mask, either from the clipboard or the scene's own with nothing
            // left out; mask keys the request itself carries also reach the record.
            const bool read = record->get(cmdPanelPartial, held);
            if (m_filter.contains(mask))
                written.insert(mask, m_filter.value(mask));
            else if (read && held.contains(mask))
                written.insert(mask, allRecalled(held.value(mask)));
            ok = record->set(cmdPanelPartial, written);
        }
    }
    tellMemories(cmdRftPaste, request);
    // The partial flag is refreshed only if every mask was written.
    return ok && refreshPartial(number);
}

bool sceneClipboard::previewFilter(QVariantMap &map) const
{
    // Only the caller's map changes, not the scene; a mask missing from the filter shows the
    // caller's own mask with every 0 turned to 1.
    for (const QString &mask : maskKeys) {
        if (m_filter.contains(mask))
            map.insert(mask, m_filter.value(mask));
        else if (map.contains(mask))
            map.insert(mask, allRecalled(map.value(mask)));
    }
    return true;
}

bool sceneClipboard::refreshPartial(quint32 number)
{
    const QString id = m_table.idAt(number);
    basedItem *record = m_table.recordOf(id);
    QVariantMap map{{keyNo, QString::number(number)}, {keyId, id}};
    // The table works out partial from the number and id, and the result is written into the
    // record.
    map.insert(QStringLiteral("partial"), m_table.isPartialScene(number, id));
    if (!record || !record->set(cmdIsPartial, map))
        return false;
    // The info notice goes out only if the table answers the read; success does not depend on it.
    if (m_table.get(cmdInfo, map))
        m_table.notify(QStringLiteral("ntf_ScnInfo"), {map});
    return true;
}

bool sceneClipboard::commitPartial(QVariantMap &keys, QList<QVariantMap> &list)
{
    quint32 number = 0;
    if (!m_table.sceneNumber(keys, number))
        return false;
    // The partial flag is refreshed only after the memories accept the list.
    const bool result
        = m_table.memories()->setList(cmdWkPartial, keys, list) && refreshPartial(number);
    QVariantMap report = keys;
    // The report's result is "0" on success; otherwise it is the failed code written as a number.
    report.insert(QStringLiteral("result"),
        result ? QStringLiteral("0") : QString::number(qint32(code(resultCode::failed))));
    m_table.notify(QStringLiteral("rep_ScnPartial"), {report});
    return result;
}
