#pragma once

#include "codec/param.h"

#include <map>

#include <memory>

namespace devsim {

struct DeviceState;

// What a handler may ask of the connection it answers on.
class LinkContext
{
public:
    virtual ~LinkContext() = default;
    virtual DeviceState &device() = 0;
    virtual void announceMeterPort(quint16 port) = 0;
    virtual void subscribeMeters(quint16 mem, quint32 cpt, quint32 timeMs, quint32 cycleMs) = 0;
    // A notification that follows the reply of the request being handled.
    virtual void notifyAfterReply(quint16 category, quint16 command, const ParamList &params) = 0;
    // Once the reply of the request being handled has gone out, the device
    // restarts: its links close and it refuses connections for a while.
    virtual void restartAfterReply() = 0;
    // A line of the traffic log about the request being handled.
    virtual void note(const QString &text) = 0;
};

// Answers one request block of one (category, command). The reply parameters
// start with the result; address code 0x0000 asks for no reply, which the
// session honours.
class ExchangeHandler
{
public:
    virtual ~ExchangeHandler() = default;

    virtual ParamList handle(const ParamList &request, quint16 addressCode, LinkContext &link) = 0;
    // The reply that refuses the request with a negative result and changes
    // nothing: by default the result and zeros up to the reply's size.
    virtual ParamList refuse(const ParamList &request, quint32 code) const;

protected:
    // Number of parameters of a full reply, the result included.
    virtual int replySize() const = 0;
    static bool hasTypes(const ParamList &params, std::initializer_list<quint8> types);
};

// The handlers by (category, command).
class HandlerTable
{
public:
    HandlerTable();
    ~HandlerTable();

    ExchangeHandler *find(quint16 category, quint16 command) const;
    void add(quint16 category, quint16 command, std::unique_ptr<ExchangeHandler> handler);

private:
    std::map<quint32, std::unique_ptr<ExchangeHandler>> m_handlers;
};

} // namespace devsim
