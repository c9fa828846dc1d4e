/*
 * Holds the fixed tables that turn the hub's requests into device exchanges and classify messages
 * that come back from the device, together with the lookups over them. Each outgoing row pairs a
 * request kind and name with a request type, its deviceMessage numbers and a maker for the
 * sequencer that runs the exchange. Each incoming row marks a reply or a notification by category
 * and command, with a received id and, for some notifications, a handler maker. The tables and
 * three hash indexes are built once on first use, which C++ makes safe across threads for function
 * statics, and are never freed. Callers look up by name or type to create an exchange, and by
 * category and command to classify what arrived.
 */
#include "deviceCatalogue.h"

#include "exchanges/alertExchanges.h"
#include "exchanges/componentRecall.h"
#include "exchanges/fileExchanges.h"
#include "exchanges/generalStrExchanges.h"
#include "exchanges/identityExchanges.h"
#include "exchanges/modeExchanges.h"
#include "exchanges/parameterExchanges.h"
#include "exchanges/sceneExchanges.h"
#include "exchanges/seq_connect.h"
#include "exchanges/seq_socketInitialize.h"
#include "meters/seq_setMeter.h"

#include <QHash>
#include <QPair>

namespace deviceCatalogue {

namespace {

// Fits every exchange class to the common maker signature; the name is passed through, so one
// class can serve several rows, as seq_sceneZOR does for six names.
template <class Exchange>
std::unique_ptr<cmndSequencer> exchange(
    IModuleNotify *notify, deviceInterface *device, const QString &name)
{
    return std::make_unique<Exchange>(notify, device, name);
}

// Notification handlers get only the notify target: no device interface and an empty name.
template <class Handler> std::unique_ptr<cmndSequencer> handler(IModuleNotify *notify)
{
    return std::make_unique<Handler>(notify, nullptr, QString());
}

// A row with this maker is still classified by idOf, but createNotification returns null for it,
// so nothing handles the message.
constexpr handlerMaker dropped = nullptr;
// The socket requests open and close the link and send nothing on it.
constexpr deviceMessage linkOnly{0, 0};

using K = requestKind;
using T = requestType;
using R = receivedId;

// The tables and their indexes live to the very end of the process: the
// workers read them on their own threads, and no exit path may meet one
// already destroyed.
template <class Table> const Table &keptForLife(Table &&table)
{
    // The table is moved into a heap object whose pointer is never deleted, so no static
    // destructor runs on it at exit.
    return *new Table(std::move(table));
}

} // namespace

const std::vector<outgoing> &outgoingTable()
{
    // Names are unique per kind but not across kinds: cmd_Prm has set, setList and get rows. The
    // two rows with a null name can be reached only by type, through findType and createExchange,
    // never through findCommand.
    static const std::vector<outgoing> &table = keptForLife(std::vector<outgoing>{
        {K::set, "cmd_OpenSocket", T::socketInitialize, linkOnly, exchange<seq_socketInitialize>},
        {K::set, "cmd_CloseSocket", T::socketInitialize, linkOnly, exchange<seq_socketInitialize>},
        {K::set, "cmd_Connect", T::connect, {0x00, 1}, exchange<seq_connect>},
        {K::set, "cmd_Disconnect", T::connect, {0x00, 1}, exchange<seq_connect>},
        {K::set, "cmd_Prm", T::setPrm, {0x01, 0}, exchange<seq_setPrm>},
        {K::setList, "cmd_Prm", T::setPrms, {0x01, 0}, exchange<seq_setPrms>},
        {K::get, "cmd_Prm", T::getPrm, {0x01, 0}, exchange<seq_getPrm>},
        {K::set, "cmd_SetIdentify", T::setIdentify, {0xF0, 1}, exchange<seq_setIdentify>},
        {K::get, "cmd_GetIdentify", T::getIdentify, {0xF0, 1}, exchange<seq_getIdentify>},
        {K::set, "cmd_SetPnlIdentify", T::setPnlIdentify, {0xF0, 6}, exchange<seq_setPnlIdentify>},
        {K::get, "cmd_GetPnlIdentify", T::getPnlIdentify, {0xF0, 6}, exchange<seq_getPnlIdentify>},
        {K::get, "cmd_DevFileRead", T::fileRead, {0x02, 0}, exchange<seq_fileRead>},
        {K::set, "cmd_DevFileWrite", T::fileWrite, {0x02, 1}, exchange<seq_fileWrite>},
        {K::set, "cmd_DevFileDel", T::fileDelete, {0x02, 2}, exchange<seq_fileDelete>},
        {K::get, "cmd_DevFileHash", T::getFileHash, {0x02, 4}, exchange<seq_getFileHash>},
        {K::get, "cmd_DevFileList", T::getFileList, {0x02, 5}, exchange<seq_getFileList>},
        {K::set, "cmd_DevMode", T::setMode, {0x00, 3}, exchange<seq_setMode>},
        {K::set, "cmd_AmpMode", T::setAmpMode, {0x00, 4}, exchange<seq_setAmpMode>},
        {K::set, "cmd_FileSync", T::fileSync, {0x00, 5}, exchange<seq_fileSync>},
        {K::set, "cmd_UdpPortNo", T::setUdpPortNo, {0x00, 9}, exchange<seq_setUdpPortNo>},
        {K::set, "cmd_Reboot", T::reboot, {0xF1, 0}, exchange<seq_reboot>},
        {K::set, "cmd_CptPreset", T::cptRecall, {0x01, 32}, exchange<seq_cptRecall>},
        {K::set, "cmd_MeterInfo", T::setMeter, {0x03, 0}, exchange<seq_setMeter>},
        {K::set, "cmd_DelAlertLog", T::delAlertLog, {0xE0, 18}, exchange<seq_delAlertLog>},
        {K::set, "cmd_ScnStore", T::sceneStore, {0x00, 10}, exchange<seq_sceneZOR>},
        {K::set, "cmd_ScnRecall", T::sceneRecall, {0x00, 10}, exchange<seq_sceneZOR>},
        {K::set, "cmd_ScnClear", T::sceneClear, {0x00, 10}, exchange<seq_sceneZOR>},
        {K::set, "cmd_ScnInfo", T::sceneInfo, {0x00, 10}, exchange<seq_sceneZOR>},
        {K::set, "cmd_ScnGpiOut", T::sceneInfo, {0x00, 10}, exchange<seq_sceneZOR>},
        {K::set, "cmd_ScnPanelPartial", T::sceneInfo, {0x00, 10}, exchange<seq_sceneZOR>},
        {K::get, "cmd_ExistCheck", T::existCheck, {0xF0, 2}, exchange<seq_existCheck>},
        {K::set, "cmd_DstInfo", T::setDstInfo, {0xF0, 4}, exchange<seq_setDstInfo>},
        {K::get, nullptr, T::getDstInfo, {0xF0, 4}, exchange<seq_getDstInfo>},
        {K::set, "cmd_ClockCycle", T::setClockCycle, {0xF0, 5}, exchange<seq_setClockCycle>},
        {K::get, nullptr, T::getClockCycle, {0xF0, 5}, exchange<seq_getClockCycle>},
        {K::get, "cmd_NetSettingInfo", T::getNetSettingInfo, {0xF0, 7},
            exchange<seq_getNetSettingInfo>},
        {K::set, "cmd_AmpScnStore", T::ampSceneStore, {0x00, 6}, exchange<seq_sceneAmp>},
        {K::set, "cmd_AmpScnRecall", T::ampSceneRecall, {0x00, 6}, exchange<seq_sceneAmp>},
        {K::set, "cmd_AmpScnClear", T::ampSceneClear, {0x00, 6}, exchange<seq_sceneAmp>},
        {K::set, "cmd_AmpScnCopy", T::ampSceneCopy, {0x00, 6}, exchange<seq_sceneAmp>},
        {K::set, "cmd_GeneralCurScnNo", T::setGeneralCurScnNo, {0xF1, 0},
            exchange<seq_setGeneralStr>},
        {K::get, "cmd_GeneralCurScnNo", T::getGeneralCurScnNo, {0xF1, 0},
            exchange<seq_getGeneralStr>},
        {K::set, "cmd_GeneralEditFlg", T::setGeneralEditFlg, {0xF1, 0},
            exchange<seq_setGeneralStr>},
        {K::get, "cmd_GeneralEditFlg", T::getGeneralEditFlg, {0xF1, 0},
            exchange<seq_getGeneralStr>},
        {K::get, "cmd_GeneralGpiInVoltage", T::getGeneralGpiInVoltage, {0xF1, 0},
            exchange<seq_getGeneralStr>},
        {K::set, "cmd_GeneralSync", T::setGeneralSync, {0xF1, 0}, exchange<seq_setGeneralStr>},
        {K::get, "cmd_GeneralSync", T::getGeneralSync, {0xF1, 0}, exchange<seq_getGeneralStr>},
    });
    return table;
}

const std::vector<incoming> &incomingTable()
{
    // Replies come first, then notifications. The reply flag keeps a reply and a notification with
    // the same category and command apart, as for the two scene rows.
    static const std::vector<incoming> &table = keptForLife(std::vector<incoming>{
        {true, 0x00, 0, R::reply00Cmd0, dropped},
        {true, 0x00, 1, R::logOn, dropped},
        {true, 0x00, 2, R::logOnConfirm, dropped},
        {true, 0x00, 3, R::mode, dropped},
        {true, 0x00, 4, R::ampMode, dropped},
        {true, 0x00, 5, R::fileSync, dropped},
        {true, 0x00, 6, R::sceneAmp, dropped},
        {true, 0x00, 7, R::reply00Cmd7, dropped},
        {true, 0x00, 9, R::udpPortNo, dropped},
        {true, 0x00, 10, R::sceneZOR, dropped},
        {true, 0x01, 0, R::prm, dropped},
        {true, 0x01, 16, R::reply01Cmd16, dropped},
        {true, 0x01, 17, R::reply01Cmd17, dropped},
        {true, 0x01, 18, R::reply01Cmd18, dropped},
        {true, 0x01, 24, R::reply01Cmd24, dropped},
        {true, 0x01, 25, R::reply01Cmd25, dropped},
        {true, 0x01, 26, R::reply01Cmd26, dropped},
        {true, 0x01, 32, R::cptRecall, dropped},
        {true, 0x02, 0, R::fileRead, dropped},
        {true, 0x02, 1, R::fileWrite, dropped},
        {true, 0x02, 2, R::fileDelete, dropped},
        {true, 0x02, 4, R::fileHash, dropped},
        {true, 0x02, 5, R::fileList, dropped},
        {true, 0x03, 0, R::meter, dropped},
        {true, 0xE0, 18, R::delAlertLog, dropped},
        {true, 0xF0, 1, R::identify, dropped},
        {true, 0xF0, 2, R::existCheck, dropped},
        {true, 0xF0, 4, R::dstInfo, dropped},
        {true, 0xF0, 5, R::clockCycle, dropped},
        {true, 0xF0, 6, R::pnlIdentify, dropped},
        {true, 0xF0, 7, R::netSettingInfo, dropped},
        {true, 0xF1, 0, R::generalStr, dropped},
        {true, 0xFF, 0, R::replyFFCmd0, dropped},
        {true, 0xFF, 1, R::replyFFCmd1, dropped},
        {true, 0xFF, 2, R::replyFFCmd2, dropped},

        {false, 0x00, 10, R::notifySceneZOR, handler<notify_sceneZOR>},
        {false, 0x00, 6, R::notifySceneAmp, handler<notify_sceneAmp>},
        {false, 0x00, 7, R::notify00Cmd7, dropped},
        {false, 0xF0, 1, R::notifyIdentify, handler<notify_identify>},
        {false, 0xF0, 2, R::notifyF0Cmd2, dropped},
        {false, 0xF0, 4, R::notifyF0Cmd4, dropped},
        {false, 0xF0, 5, R::notifyF0Cmd5, dropped},
        {false, 0x01, 0, R::notifyPrm, handler<notify_setPrm>},
        {false, 0xE0, 17, R::notifyAlert, handler<notify_alert>},
        {false, 0x01, 32, R::notifyCptRecall, handler<notify_cptRecall>},
        {false, 0xF1, anyCommand, R::notifyGeneralStr, handler<notify_generalStr>},
    });
    return table;
}

namespace {

using commandKey = QPair<int, QString>;

const QHash<commandKey, const outgoing *> &commandIndex()
{
    // Rows without a name are skipped here; that is what keeps them out of findCommand.
    static const QHash<commandKey, const outgoing *> &index = keptForLife([] {
        QHash<commandKey, const outgoing *> built;
        for (const outgoing &row : outgoingTable()) {
            if (row.name)
                built.insert({code(row.kind), QLatin1String(row.name)}, &row);
        }
        return built;
    }());
    return index;
}

// The rows of one request type differ in their names only.
const QHash<int, const outgoing *> &typeIndex()
{
    static const QHash<int, const outgoing *> &index = keptForLife([] {
        QHash<int, const outgoing *> built;
        for (const outgoing &row : outgoingTable())
            built.insert(int(row.type), &row);
        return built;
    }());
    return index;
}

// Keyed by (reply, category, command); a category that takes any command is
// keyed with anyCommand.
quint64 messageKey(bool reply, quint16 category, int command)
{
    // Reply sits at bit 48, the category in bits 32 to 47 and the command in the low 32 bits. For
    // example, a reply with category 0x01 and command 0 gives 0x0001000100000000, while the
    // notification with the same numbers gives 0x0000000100000000.
    return (quint64(reply) << 48) | (quint64(category) << 32) | quint32(command);
}

const QHash<quint64, const incoming *> &messageIndex()
{
    static const QHash<quint64, const incoming *> &index = keptForLife([] {
        QHash<quint64, const incoming *> built;
        for (const incoming &row : incomingTable())
            built.insert(messageKey(row.reply, row.category, row.command), &row);
        return built;
    }());
    return index;
}

receivedId idOf(bool reply, quint16 category, quint16 command)
{
    const auto &index = messageIndex();
    // An exact row wins; the category's anyCommand row is tried only when none exists. So a
    // notification in category 0xF1 with any command maps to notifyGeneralStr, while an unknown
    // command in another category yields receivedId::none.
    const incoming *row = index.value(messageKey(reply, category, command), nullptr);
    if (!row)
        row = index.value(messageKey(reply, category, anyCommand), nullptr);
    return row ? row->id : receivedId::none;
}

} // namespace

const outgoing *findCommand(requestKind kind, const QString &name)
{
    // The name must match exactly, case included, and must be paired with the right kind: cmd_Prm
    // as get and as set find different rows.
    return commandIndex().value({code(kind), name}, nullptr);
}

const outgoing *findType(requestType type)
{
    return typeIndex().value(int(type), nullptr);
}

std::unique_ptr<cmndSequencer> createExchange(
    requestType type, IModuleNotify *notify, deviceInterface *device, const QString &name)
{
    const outgoing *row = findType(type);
    // Null when the type has no row or the row has no maker; the caller's name, not the row's, is
    // passed to the exchange.
    return row && row->make ? row->make(notify, device, name) : nullptr;
}

// Replies and notifications share category and command numbers, so the caller must pick the entry
// point for what it holds.
receivedId replyId(quint16 category, quint16 command)
{
    return idOf(true, category, command);
}

receivedId notificationId(quint16 category, quint16 command)
{
    return idOf(false, category, command);
}

std::unique_ptr<cmndSequencer> createNotification(receivedId id, IModuleNotify *notify)
{
    // A linear scan over notification rows only, so a reply row is never returned even if ids
    // matched. The first matching row decides; a dropped row gives null.
    for (const incoming &row : incomingTable()) {
        if (!row.reply && row.id == id)
            return row.make ? row.make(notify) : nullptr;
    }
    return nullptr;
}

} // namespace deviceCatalogue
