#pragma once

#include "session/cmndSequencer.h"

#include <QList>

// What a single parameter write and a parameter read share: the request block
// of one parameter sent as (1, 0), and the reply that echoes the address, the
// value type code and the value the device now holds.
class prmExchange : public cmndSequencer
{
public:
    bool start(int cancelled, requestType type, cmndContainer *request) override;
    bool onReceive(int kind, receivedId id, rcvMessageContainer *message) override;

protected:
    using cmndSequencer::cmndSequencer;

    // The address index of the send; a write without acknowledgement awaits
    // nothing.
    virtual int addressIndex() const = 0;
    virtual bool withValue() const = 0;
    // Judges the checked reply (ten parameters) and reports.
    virtual bool evaluate(const rcvMessageContainer &reply) = 0;

    // The stored request updated from the reply's address and value; false
    // when the address is not the request's or the value type code is unknown.
    bool takeEcho(const rcvMessageContainer &reply, QVariantMap &map) const;
    // Reports the map under the name, or the failure when it is refused.
    bool finishWith(const QString &name, const QVariantMap &map);
};

// "cmd_Prm" set: one parameter written, acknowledged when bit 31 of "flags"
// is set (the reply is reported under the request's name), otherwise sent
// with 0x0000 and forgotten.
class seq_setPrm : public prmExchange
{
public:
    using prmExchange::prmExchange;

protected:
    int addressIndex() const override;
    bool withValue() const override { return true; }
    bool evaluate(const rcvMessageContainer &reply) override;
};

// "cmd_Prm" get: one parameter read, reported as "cmd_GetPrm".
class seq_getPrm : public prmExchange
{
public:
    using prmExchange::prmExchange;

protected:
    int addressIndex() const override;
    bool withValue() const override { return false; }
    bool evaluate(const rcvMessageContainer &reply) override;
};

// "cmd_Prm" setList: every parameter of the list in one unacknowledged message.
class seq_setPrms : public cmndSequencer
{
public:
    using cmndSequencer::cmndSequencer;

    bool start(int cancelled, requestType type, cmndContainer *request) override;
    bool onReceive(int, receivedId, rcvMessageContainer *) override { return false; }

private:
    QList<QVariantMap> m_list;
};

// A parameter changed on the device, reported as "cmd_Prm".
class notify_setPrm : public cmndSequencer
{
public:
    using cmndSequencer::cmndSequencer;

    bool start(int, requestType, cmndContainer *) override { return false; }
    bool onReceive(int kind, receivedId id, rcvMessageContainer *message) override;
};
