/*
 * Turns a request type or a received notification id into a new sequencer object, through two
 * lookup tables of maker functions built on first use. createExchange passes the notify target,
 * the device session and the request name to the exchange's constructor. createNotification passes
 * only the notify target, with no device and an empty name. A key without a table entry yields a
 * null pointer, which the caller treats as a refusal or a drop.
 */
#include "session/sequencerFactory.h"

#include "exchanges/componentRecall.h"
#include "exchanges/modeExchanges.h"
#include "exchanges/parameterExchanges.h"
#include "exchanges/seq_connect.h"
#include "exchanges/seq_socketInitialize.h"
#include "meters/seq_setMeter.h"

#include <QHash>

namespace sequencerFactory {

namespace {

using ExchangeMaker
    = std::unique_ptr<cmndSequencer> (*)(IModuleNotify *, deviceInterface *, const QString &);
using NotificationMaker = std::unique_ptr<cmndSequencer> (*)(IModuleNotify *);

// Each instantiation, one per exchange class, is a plain function whose pointer the table can
// store.
template <class Exchange>
std::unique_ptr<cmndSequencer> makeExchange(
    IModuleNotify *notify, deviceInterface *device, const QString &name)
{
    return std::make_unique<Exchange>(notify, device, name);
}

template <class Handler> std::unique_ptr<cmndSequencer> makeNotification(IModuleNotify *notify)
{
    return std::make_unique<Handler>(notify, nullptr, QString());
}

// Request types whose exchange is not built yet are absent, so their requests
// are refused.
const QHash<int, ExchangeMaker> &exchangeTable()
{
    // Built once, on the first call; request type 3, for instance, maps to
    // makeExchange<seq_setPrm>.
    static const QHash<int, ExchangeMaker> table{
        {1, makeExchange<seq_socketInitialize>},
        {2, makeExchange<seq_connect>},
        {3, makeExchange<seq_setPrm>},
        {4, makeExchange<seq_setPrms>},
        {5, makeExchange<seq_getPrm>},
        {15, makeExchange<seq_setMode>},
        {16, makeExchange<seq_setAmpMode>},
        {17, makeExchange<seq_fileSync>},
        {18, makeExchange<seq_setUdpPortNo>},
        {20, makeExchange<seq_cptRecall>},
        {21, makeExchange<seq_setMeter>},
    };
    return table;
}

// Received notification ids to their handler; an id without one is dropped.
const QHash<int, NotificationMaker> &notificationTable()
{
    static const QHash<int, NotificationMaker> table{
        {44, makeNotification<notify_setPrm>},
        {46, makeNotification<notify_cptRecall>},
    };
    return table;
}

} // namespace

std::unique_ptr<cmndSequencer> createExchange(
    int requestType, IModuleNotify *notify, deviceInterface *device, const QString &name)
{
    // value() with a nullptr default returns null for a type absent from the table, so no maker is
    // called.
    const ExchangeMaker make = exchangeTable().value(requestType, nullptr);
    return make ? make(notify, device, name) : nullptr;
}

std::unique_ptr<cmndSequencer> createNotification(int receivedId, IModuleNotify *notify)
{
    const NotificationMaker make = notificationTable().value(receivedId, nullptr);
    return make ? make(notify) : nullptr;
}

} // namespace sequencerFactory
