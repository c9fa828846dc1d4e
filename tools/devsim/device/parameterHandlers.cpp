/*
 * Registers two handlers in the handler table: parameter access at (0x01, 0) and component recall
 * at (0x01, 32). ParameterHandler validates the request layout, looks the address up in the
 * device's ParameterStore, checks the type code, writes the value if one is given, and replies
 * with the value now held. Its refuse override keeps the address and type code in refusals
 * whenever the request is well formed. ComponentRecallHandler stores the preset data keyed by
 * memory and component and echoes the request back.
 */
#include "device/parameterHandlers.h"

#include "device/deviceState.h"
#include "device/exchangeHandler.h"
#include "device/resultCodes.h"

namespace devsim {

namespace {

// In a request, the address fills indices 0 to 6, the type code is at index 7 and an optional
// value blob is at index 8.
constexpr int kAddressParams = 7;
constexpr int kReadParams = 8; // address, value type code
constexpr int kWriteParams = 9; // ... and the value blob

// Reads (no value) and writes (with a value) of one parameter; the reply
// echoes the address, the value type code and the value now held.
class ParameterHandler : public ExchangeHandler
{
public:
    ParamList handle(const ParamList &request, quint16, LinkContext &link) override
    {
        if (!wellFormed(request))
            return refuse(request, kResultBadRequest);
        ParamAddress address;
        ParamAddress::fromParams(request, address);
        ParameterStore &store = link.device().parameters;
        // The lookup happens before any write, so a write can only replace a parameter that
        // already exists, never create a new one.
        const StoredValue *stored = store.find(address);
        if (!stored)
            return refuse(request, kResultNoSuchParameter);
        const quint16 typeCode = request[kAddressParams].toU16();
        if (typeCode != stored->typeCode)
            return refuse(request, kResultTypeMismatch);
        // A nine-parameter request writes the blob under the request's type code. The reply looks
        // the store up again, so it shows the bytes actually held.
        if (request.size() == kWriteParams)
            store.put(address, StoredValue{typeCode, request[kWriteParams - 1].payload()});
        return reply(0, address, typeCode, store.find(address)->bytes);
    }

    ParamList refuse(const ParamList &request, quint32 code) const override
    {
        ParamAddress address;
        // A malformed request falls back to the base refusal. Otherwise the refusal carries the
        // result code, the address and the type code, with an empty value.
        if (!wellFormed(request) || !ParamAddress::fromParams(request, address))
            return ExchangeHandler::refuse(request, code);
        return reply(code, address, request[kAddressParams].toU16(), {});
    }

protected:
    int replySize() const override { return 10; }

private:
    static bool wellFormed(const ParamList &request)
    {
        if (request.size() != kReadParams && request.size() != kWriteParams)
            return false;
        // hasTypes checks only the types it is given, so the eight listed types also fit a
        // nine-parameter write; the ninth must then be a byte string.
        return hasTypes(request,
                   {TypeU16, TypeU32, TypeU16, TypeU16, TypeU16, TypeU16, TypeU32, TypeU16})
            && (request.size() == kReadParams || request[kWriteParams - 1].type() == TypeBytes);
    }

    static ParamList reply(
        quint32 result, const ParamAddress &address, quint16 typeCode, const QByteArray &value)
    {
        ParamList params{Param::s32(qint32(result))};
        params << address.toParams() << Param::u16(typeCode) << Param::bytes(value);
        return params;
    }
};

// Memory, component and the component's preset data.
class ComponentRecallHandler : public ExchangeHandler
{
public:
    ParamList handle(const ParamList &request, quint16, LinkContext &link) override
    {
        if (!hasTypes(request, {TypeU16, TypeU32, TypeBytes}))
            return refuse(request, kResultBadRequest);
        link.device().recalledPresets.insert(
            {request[0].toU16(), request[1].toU32()}, request[2].payload());
        // The reply is result 0 followed by the request's memory, component and data, unchanged.
        return {Param::s32(0), request[0], request[1], request[2]};
    }

protected:
    int replySize() const override { return 4; }
};

} // namespace

void addParameterHandlers(HandlerTable &table)
{
    table.add(0x01, 0, std::make_unique<ParameterHandler>());
    table.add(0x01, 32, std::make_unique<ComponentRecallHandler>());
}

} // namespace devsim
