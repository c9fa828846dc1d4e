/*
 * Maps each (kind, name) request to the long operation that serves it, using a table of rows
 * filled once in the constructor. Lookups scan the rows in order and compare kind and name
 * exactly. createComSequencer builds a fresh operation from the row's maker; for a wrapped row it
 * hands that operation, with the manager, to a comExSequencer, and for a bare row it returns the
 * operation as it is. setOperation only swaps the maker of a row that exists, so tests can replace
 * an operation but never add a request name.
 */
#include "comSequencerFactory.h"

#include "comExSequencer.h"
#include "sequencers/comseq_alertLog.h"
#include "sequencers/comseq_debugPrmTimeCheck.h"
#include "sequencers/comseq_deviceInfoFiles.h"
#include "sequencers/comseq_firmupdate.h"
#include "sequencers/comseq_getNetDeviceInfo.h"
#include "sequencers/comseq_identify.h"
#include "sequencers/comseq_ip.h"
#include "sequencers/comseq_networkSetup.h"
#include "sequencers/comseq_offlineSync.h"
#include "sequencers/comseq_onlineResync.h"
#include "sequencers/comseq_onlineSync.h"
#include "sequencers/comseq_scene.h"
#include "sequencers/comseq_security.h"
#include "sequencers/comseq_setScenePartial.h"
#include "sequencers/comseq_setSceneWavePlayer.h"
#include "sequencers/comseq_syncSetup.h"

#include <algorithm>

namespace {

using K = requestKind;
using F = comSequencerFactory::frame;

// A maker that builds a new Operation bound to the given manager on each call; the lambda captures
// nothing, so one maker may be called any number of times.
template <class Operation> comSequencerFactory::maker make()
{
    return [](comManager *manager) { return std::make_unique<Operation>(manager); };
}

// Shared by the const and non-const lookups: answers a pointer into rows, const when rows is, or
// nullptr when no entry has both the kind and the name.
template <class Rows> auto findRow(Rows &rows, requestKind kind, const QString &name)
{
    auto found = std::find_if(rows.begin(), rows.end(),
        [&](const auto &entry) { return entry.kind == kind && name == QLatin1String(entry.name); });
    return found == rows.end() ? nullptr : &*found;
}

} // namespace

// The same name may appear under several kinds: cmd_NetInfo has a row for remove and one for set,
// both served by comseq_networkSetup, and only the kind tells them apart.
comSequencerFactory::comSequencerFactory()
    : m_rows{
        {K::remove, "cmd_NetInfo", F::bare, make<comseq_networkSetup>()},
        {K::remove, "cmd_DelAlertLog", F::wrapped, make<comseq_delAlertLog>()},
        {K::get, "cmd_NetDeviceInfo", F::wrapped, make<comseq_getNetDeviceInfo>()},
        {K::get, "cmd_SecurityInfo", F::wrapped, make<comseq_getSecurityInfo>()},
        {K::get, "cmd_RestoreInfo", F::wrapped, make<comseq_getRestoreInfo>()},
        {K::get, "cmd_VenueConfig", F::wrapped, make<comseq_getVenueConfig>()},
        {K::get, "cmd_GetAlertLog", F::wrapped, make<comseq_getAlertLog>()},
        {K::set, "cmd_NetInfo", F::bare, make<comseq_networkSetup>()},
        {K::set, "cmd_SyncOnline", F::wrapped, make<comseq_onlineSync>()},
        {K::set, "cmd_ResyncOnline", F::wrapped, make<comseq_onlineResync>()},
        {K::set, "cmd_SyncSetup", F::wrapped, make<comseq_syncSetup>()},
        {K::set, "cmd_SyncOffline", F::wrapped, make<comseq_offlineSync>()},
        {K::set, "cmd_Firmupdate", F::wrapped, make<comseq_firmupdate>()},
        {K::set, "cmd_SecurityInfo", F::wrapped, make<comseq_setSecurityInfo>()},
        {K::set, "cmd_SetIdentify", F::wrapped, make<comseq_identify>()},
        {K::set, "cmd_SetPnlIdentify", F::wrapped, make<comseq_pnlIdentify>()},
        {K::set, "cmd_IpSetting", F::wrapped, make<comseq_ip>()},
        {K::set, "cmd_ClockCycle", F::wrapped, make<comseq_clock>()},
        {K::set, "cmd_ScnPartial", F::wrapped, make<comseq_setScenePartial>()},
        {K::set, "cmd_ScnWave", F::wrapped, make<comseq_setSceneWavePlayer>()},
        {K::set, "ntf_OnlineStore", F::bare, make<comseq_sceneStore>()},
        {K::set, "ntf_OnlineRecall", F::bare, make<comseq_sceneRecall>()},
        {K::set, "ntf_OnlineClear", F::bare, make<comseq_sceneClear>()},
        {K::set, "ntf_OnlineEdit", F::bare, make<comseq_sceneEdit>()},
        {K::set, "ntf_OnlineCptRecall", F::bare, make<comseq_cptRecall>()},
        {K::set, "cmd_DebugPrmTimeCheck", F::bare, make<comseq_debugPrmTimeCheck>()},
    }
{ }

bool comSequencerFactory::setOperation(requestKind kind, const QString &name, maker make)
{
    row *entry = findRow(m_rows, kind, name);
    // An empty maker is refused, so setOperation never leaves a row without a maker.
    if (!entry || !make)
        return false;
    entry->make = std::move(make);
    return true;
}

bool comSequencerFactory::hasOperation(requestKind kind, const QString &name) const
{
    const row *entry = findRow(m_rows, kind, name);
    return entry && entry->make;
}

std::unique_ptr<comSequencer> comSequencerFactory::createComSequencer(
    requestKind kind, const QString &name, comManager *manager) const
{
    const row *entry = findRow(m_rows, kind, name);
    if (!entry || !entry->make)
        return nullptr;
    // Each call makes a new operation, and the factory keeps none of them.
    std::unique_ptr<comSequencer> inner = entry->make(manager);
    if (entry->runs == frame::bare)
        return inner;
    return std::make_unique<comExSequencer>(manager, std::move(inner));
}
