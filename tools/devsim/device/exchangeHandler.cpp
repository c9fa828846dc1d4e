/*
 * Gives every handler a shared refusal and a type check, and builds the table that maps each
 * (category, command) pair to its handler. The table's constructor has each handler family
 * register its entries. A pair is keyed as one word, with the category in the high 16 bits and the
 * command in the low 16.
 */
#include "device/exchangeHandler.h"

#include "device/alertHandlers.h"
#include "device/controlHandlers.h"
#include "device/fileHandlers.h"
#include "device/generalHandlers.h"
#include "device/identityHandlers.h"
#include "device/parameterHandlers.h"
#include "device/sceneHandlers.h"

namespace devsim {

ParamList ExchangeHandler::refuse(const ParamList &, quint32 code) const
{
    // The result goes first as a signed word, so a code such as 0x80000001 reads as negative. With
    // a replySize of 3, the reply is that code and two zero words.
    ParamList reply{Param::s32(qint32(code))};
    while (reply.size() < replySize())
        reply.append(Param::u32(0));
    return reply;
}

bool ExchangeHandler::hasTypes(const ParamList &params, std::initializer_list<quint8> types)
{
    // Only the leading parameters are checked against the list; any parameters beyond it pass
    // unexamined.
    if (params.size() < int(types.size()))
        return false;
    int i = 0;
    for (quint8 type : types)
        if (params[i++].type() != type)
            return false;
    return true;
}

HandlerTable::HandlerTable()
{
    // add overwrites, so a family registered later replaces an earlier family's handler for the
    // same pair.
    addControlHandlers(*this);
    addParameterHandlers(*this);
    addFileHandlers(*this);
    addSceneHandlers(*this);
    addGeneralHandlers(*this);
    addIdentityHandlers(*this);
    addAlertHandlers(*this);
}

HandlerTable::~HandlerTable() = default;

ExchangeHandler *HandlerTable::find(quint16 category, quint16 command) const
{
    const auto it = m_handlers.find((quint32(category) << 16) | command);
    return it == m_handlers.end() ? nullptr : it->second.get();
}

void HandlerTable::add(quint16 category, quint16 command, std::unique_ptr<ExchangeHandler> handler)
{
    m_handlers[(quint32(category) << 16) | command] = std::move(handler);
}

} // namespace devsim
