#include "comSequencerFactory.h"

#include "comExSequencer.h"

#include <algorithm>

namespace {

using K = requestKind;
using F = comSequencerFactory::frame;
const comSequencerFactory::maker notBuiltYet;

template <class Rows> auto findRow(Rows &rows, requestKind kind, const QString &name)
{
    auto found = std::find_if(rows.begin(), rows.end(),
        [&](const auto &entry) { return entry.kind == kind && name == QLatin1String(entry.name); });
    return found == rows.end() ? nullptr : &*found;
}

} // namespace

comSequencerFactory::comSequencerFactory()
    : m_rows{
        {K::remove, "cmd_NetInfo", F::bare, notBuiltYet},
        {K::remove, "cmd_DelAlertLog", F::wrapped, notBuiltYet},
        {K::get, "cmd_NetDeviceInfo", F::wrapped, notBuiltYet},
        {K::get, "cmd_SecurityInfo", F::wrapped, notBuiltYet},
        {K::get, "cmd_RestoreInfo", F::wrapped, notBuiltYet},
        {K::get, "cmd_VenueConfig", F::wrapped, notBuiltYet},
        {K::get, "cmd_GetAlertLog", F::wrapped, notBuiltYet},
        {K::set, "cmd_NetInfo", F::bare, notBuiltYet},
        {K::set, "cmd_SyncOnline", F::wrapped, notBuiltYet},
        {K::set, "cmd_ResyncOnline", F::wrapped, notBuiltYet},
        {K::set, "cmd_SyncSetup", F::wrapped, notBuiltYet},
        {K::set, "cmd_SyncOffline", F::wrapped, notBuiltYet},
        {K::set, "cmd_Firmupdate", F::wrapped, notBuiltYet},
        {K::set, "cmd_SecurityInfo", F::wrapped, notBuiltYet},
        {K::set, "cmd_SetIdentify", F::wrapped, notBuiltYet},
        {K::set, "cmd_SetPnlIdentify", F::wrapped, notBuiltYet},
        {K::set, "cmd_IpSetting", F::wrapped, notBuiltYet},
        {K::set, "cmd_ClockCycle", F::wrapped, notBuiltYet},
        {K::set, "cmd_ScnPartial", F::wrapped, notBuiltYet},
        {K::set, "cmd_ScnWave", F::wrapped, notBuiltYet},
        {K::set, "ntf_OnlineStore", F::bare, notBuiltYet},
        {K::set, "ntf_OnlineRecall", F::bare, notBuiltYet},
        {K::set, "ntf_OnlineClear", F::bare, notBuiltYet},
        {K::set, "ntf_OnlineEdit", F::bare, notBuiltYet},
        {K::set, "ntf_OnlineCptRecall", F::bare, notBuiltYet},
        {K::set, "cmd_DebugPrmTimeCheck", F::bare, notBuiltYet},
    }
{ }

bool comSequencerFactory::setOperation(requestKind kind, const QString &name, maker make)
{
    row *entry = findRow(m_rows, kind, name);
    if (!entry || !make)
        return false;
    entry->make = std::move(make);
    return true;
}

std::unique_ptr<comSequencer> comSequencerFactory::createComSequencer(
    requestKind kind, const QString &name, comManager *manager) const
{
    const row *entry = findRow(m_rows, kind, name);
    if (!entry || !entry->make)
        return nullptr;
    std::unique_ptr<comSequencer> inner = entry->make(manager);
    if (entry->runs == frame::bare)
        return inner;
    return std::make_unique<comExSequencer>(manager, std::move(inner));
}
