#include "scpPrm.h"

#include "libVMemAdapter.h"
#include "mapGetters.h"
#include "pnlAssignment.h"
#include "pnlAttributes.h"
#include "scpKeys.h"
#include "xmlHelpers.h"

using namespace scpKeys;

namespace {

enum code : quint32 { none = 0, toggle = 1, level = 2, recall = 3, song = 4, pause = 5 };

// Only both limits together make a range.
const char *const limitKeys[] = {"upperLimit", "lowerLimit"};

bool holdsAll(const QVariantMap &map, const char *const *keys, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        if (!map.contains(QLatin1String(keys[i])))
            return false;
    }
    return true;
}

void copyKeys(QVariantMap &to, const QVariantMap &from, const char *const *keys, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        to.insert(QLatin1String(keys[i]), from.value(QLatin1String(keys[i])));
}

} // namespace

scpPrm::scpPrm(const QString &key, libVMemAdapter *adapter, basedItem *owner)
    : basedItem(owner)
    , m_record{{keyControl, key}}
    , m_adapter(adapter)
{
    reset();
}

bool scpPrm::get(const QString &cmd, QVariantMap &map)
{
    return cmd == cmdItem && read(map);
}

bool scpPrm::set(const QString &cmd, QVariantMap &map)
{
    if (cmd == cmdItem)
        return assign(map);
    if (cmd != cmdInit)
        return false;
    reset();
    return true;
}

bool scpPrm::saveProject(const QString &cmd, QDomElement &parent)
{
    if (cmd != cmdStore)
        return true;
    QDomElement control = appendPnlElement(parent, tagControl, m_record);
    appendPnlElement(control, tagAssignment, m_assignment);
    return true;
}

// Merged into what the control holds; the library recall has reset it first.
bool scpPrm::loadProject(const QString &cmd, const QDomElement &element)
{
    if (cmd != cmdRecall)
        return true;
    if (element.tagName() != tagControl)
        return false;
    getElementAttributesAsVariants(element, m_record);
    const QDomElement assignment = element.firstChildElement();
    if (assignment.tagName() != tagAssignment) {
        clearAssignment();
        return false;
    }
    getElementAttributesAsVariants(assignment, m_assignment);
    return true;
}

// A song that cannot be recalled still leaves the rest of the control in
// the answer.
bool scpPrm::read(QVariantMap &map)
{
    map = m_record;
    bool result = true;
    const QString songId = m_assignment.value(keySongId).toString();
    if (!songId.isEmpty())
        result = m_adapter && m_adapter->recallPreset(map, songId);
    for (auto it = m_assignment.cbegin(); it != m_assignment.cend(); ++it)
        map.insert(it.key(), it.value());
    return result;
}

// The old assignment (and its song) goes first, so a refused request leaves
// the control unassigned, with its new label: the page handler relies on
// that to make a control unassigned with a new label in one request.
bool scpPrm::assign(const QVariantMap &request)
{
    clearAssignment();
    if (request.contains(keyName))
        m_record.insert(keyName, request.value(keyName).toString());
    quint32 code = none;
    if (!getMapUInt(code, request, "scpType"))
        return false;
    switch (code) {
    case none:
        return true;
    case toggle:
    case level:
        return assignParameter(code, request);
    case recall:
        return assignRecall(request);
    case song:
        return assignSong(request);
    case pause:
        return assignPause(request);
    default:
        return false;
    }
}

// The address is kept as the request gives it: the parameter memories read
// it, not the panel.
bool scpPrm::assignParameter(quint32 code, const QVariantMap &request)
{
    if (!holdsAll(request, parameterAddressKeys.data(), parameterAddressKeys.size()))
        return false;
    QVariantMap assignment;
    copyKeys(assignment, request, parameterAddressKeys.data(), parameterAddressKeys.size());
    if (holdsAll(request, limitKeys, std::size(limitKeys)))
        copyKeys(assignment, request, limitKeys, std::size(limitKeys));
    commit(code, assignment);
    return true;
}

bool scpPrm::assignPause(const QVariantMap &request)
{
    float value = 0;
    if (!getMapFloat(value, request, "val") || !assignParameter(pause, request))
        return false;
    m_record.insert(keyValue, value);
    return true;
}

bool scpPrm::assignRecall(const QVariantMap &request)
{
    quint32 scene = 0;
    if (!getMapUInt(scene, request, "scnNo"))
        return false;
    commit(recall, {{QStringLiteral("scnNo"), QString::number(scene)}});
    return true;
}

// A request without a preset id brings the song's settings, which become a
// new preset; one with an id names a preset the adapter already holds.
bool scpPrm::assignSong(const QVariantMap &request)
{
    if (!holdsAll(request, songPlaceKeys.data(), songPlaceKeys.size()))
        return false;
    QString songId = request.value(keySongId).toString();
    if (songId.isEmpty() && (!m_adapter || !m_adapter->storePreset(songId, songOwner, request)))
        return false;
    QVariantMap assignment{{keySongId, songId}};
    copyKeys(assignment, request, songPlaceKeys.data(), songPlaceKeys.size());
    commit(song, assignment);
    return true;
}

void scpPrm::commit(quint32 code, const QVariantMap &assignment)
{
    m_record.insert(keyCode, QString::number(code));
    m_assignment = assignment;
}

// The song of the assignment stays in the player library: it belongs to the
// stored library the panel came from.
void scpPrm::reset()
{
    m_record.insert(keyName, QString());
    m_record.insert(keyCode, QString::number(none));
    clearAssignment();
}

void scpPrm::clearAssignment()
{
    const QString songId = m_assignment.value(keySongId).toString();
    if (m_record.value(keyCode).toUInt() == song && !songId.isEmpty() && m_adapter)
        m_adapter->deletePresets(songOwner, songId);
    m_record.insert(keyCode, QString::number(none));
    m_assignment.clear();
}
