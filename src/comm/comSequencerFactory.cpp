#include "comSequencerFactory.h"

#include "comExSequencer.h"

namespace {

enum { notInTable = 0, bare = 1, wrapped = 2 };

const QHash<QPair<int, QString>, int> &table()
{
    static const QHash<QPair<int, QString>, int> entries{
        {{1, "cmd_NetInfo"}, bare},
        {{1, "cmd_DelAlertLog"}, wrapped},
        {{2, "cmd_NetDeviceInfo"}, wrapped},
        {{2, "cmd_SecurityInfo"}, wrapped},
        {{2, "cmd_RestoreInfo"}, wrapped},
        {{2, "cmd_VenueConfig"}, wrapped},
        {{2, "cmd_GetAlertLog"}, wrapped},
        {{3, "cmd_NetInfo"}, bare},
        {{3, "cmd_SyncOnline"}, wrapped},
        {{3, "cmd_ResyncOnline"}, wrapped},
        {{3, "cmd_SyncSetup"}, wrapped},
        {{3, "cmd_SyncOffline"}, wrapped},
        {{3, "cmd_Firmupdate"}, wrapped},
        {{3, "cmd_SecurityInfo"}, wrapped},
        {{3, "cmd_SetIdentify"}, wrapped},
        {{3, "cmd_SetPnlIdentify"}, wrapped},
        {{3, "cmd_IpSetting"}, wrapped},
        {{3, "cmd_ClockCycle"}, wrapped},
        {{3, "cmd_ScnPartial"}, wrapped},
        {{3, "cmd_ScnWave"}, wrapped},
        {{3, "ntf_OnlineStore"}, bare},
        {{3, "ntf_OnlineRecall"}, bare},
        {{3, "ntf_OnlineClear"}, bare},
        {{3, "ntf_OnlineEdit"}, bare},
        {{3, "ntf_OnlineCptRecall"}, bare},
        {{3, "cmd_DebugPrmTimeCheck"}, bare},
    };
    return entries;
}

} // namespace

int comSequencerFactory::tableEntry(int kind, const QString &name)
{
    return table().value({kind, name}, notInTable);
}

bool comSequencerFactory::setOperation(int kind, const QString &name, maker make)
{
    if (tableEntry(kind, name) == notInTable || !make)
        return false;
    m_makers.insert({kind, name}, std::move(make));
    return true;
}

std::unique_ptr<comSequencer> comSequencerFactory::createComSequencer(
    int kind, const QString &name, comManager *manager) const
{
    const auto found = m_makers.constFind({kind, name});
    if (found == m_makers.constEnd())
        return nullptr;
    std::unique_ptr<comSequencer> inner = found.value()(manager);
    if (tableEntry(kind, name) == bare)
        return inner;
    return std::make_unique<comExSequencer>(manager, std::move(inner));
}
