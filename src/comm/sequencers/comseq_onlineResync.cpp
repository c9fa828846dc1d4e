#include "comseq_onlineResync.h"

#include "comManager.h"
#include "files/deviceSettings.h"
#include "mapGetters.h"

comseq_onlineResync::comseq_onlineResync(comManager *manager)
    : comseq_online(manager)
{ }

comseq_onlineResync::~comseq_onlineResync() = default;

bool comseq_onlineResync::begin(const comContainer &request)
{
    if (!acceptRequest(request) || !changeMode(resyncMode)) {
        failCompound();
        return false;
    }
    return true;
}

void comseq_onlineResync::dispatchReply(const QString &name, const QVariantMap &map)
{
    if (m_state == phaseResyncMode)
        onResyncModeReply(name, map);
    else if (m_state == phaseCurrentParameter)
        onCurrentPresetReply(name, map);
    else
        comseq_online::dispatchReply(name, map);
}

void comseq_onlineResync::onNormalModeReply(const QString &name, const QVariantMap &map)
{
    continueToUdpPort(name, map);
}

bool comseq_onlineResync::changeMode(quint32 mode)
{
    return reportThenChangeMode(mode);
}

void comseq_onlineResync::onResyncModeReply(const QString &name, const QVariantMap &map)
{
    if (!isReplyTo(name, map, "cmd_AmpMode"))
        return;
    if (!isOk(map) || !readCurrentPreset())
        failCompound();
}

void comseq_onlineResync::onCurrentPresetReply(const QString &name, const QVariantMap &map)
{
    if (m_subStep != stepCurrentPreset || !isReplyTo(name, map, "cmd_DevFileRead"))
        return;
    if (!onCurrentPresetRead(map))
        failCompound();
}

// Unlike the sync, a read without a result is no success: the model is to
// take the device's preset, so it must be known to have arrived.
bool comseq_onlineResync::onCurrentPresetRead(const QVariantMap &map)
{
    if (!isOk(map) || !storeCurrentPreset(map) || !checkLabel())
        return false;
    clearCurrent();
    return changeMode(normalMode);
}

// The device's preset has just replaced the model's parameters, so the name
// the project shows for the device may have changed.
bool comseq_onlineResync::checkLabel()
{
    QVariantMap map;
    if (!deviceSettingAddress(QStringLiteral("devLabel"), map))
        return false;
    map.insert(QStringLiteral("flags"), modelReadFlags);
    if (!m_manager->readModel(requestKind::get, QStringLiteral("cmd_Prm"), map))
        return false;
    QString text;
    if (!getMapString(text, map, "val"))
        return false;
    if (text == m_label)
        return true;
    m_label = text;
    map.insert(QStringLiteral("devLabel"), text);
    QVariantMap none;
    QList<QVariantMap> list{map};
    return m_manager->writeModelList(
        requestKind::setList, QStringLiteral("ntf_DevLabel"), none, list);
}
