#pragma once

#include "comseq_deviceSteps.h"

// One device request under the operation's own name, built from the request
// map, and its one reply: the result only (0, or 0x80000000 when the reply
// failed or nothing could be sent), progress 0, no text. An abort changes
// nothing; the operation waits for its reply or the link's time-out reply.
class comseq_singleExchange : public comseq_deviceSteps
{
protected:
    explicit comseq_singleExchange(comManager *manager);

    // The device request's map; false when there is nothing to send.
    virtual bool buildRequest(QVariantMap &map) const = 0;

    void begin() final;
    void onReply(const QVariantMap &reply) final;
};

// Sets the device clock with whatever the request carries.
class comseq_clock : public comseq_singleExchange
{
public:
    explicit comseq_clock(comManager *manager);

protected:
    bool buildRequest(QVariantMap &map) const override;
};

// Switches the device's identify indication; without "identify" nothing is
// sent, and a request without "sec" lights it for five seconds.
class comseq_identify : public comseq_singleExchange
{
public:
    explicit comseq_identify(comManager *manager);

protected:
    bool buildRequest(QVariantMap &map) const override;
};

// The same for one of the device's wall panels.
class comseq_pnlIdentify : public comseq_identify
{
public:
    explicit comseq_pnlIdentify(comManager *manager);
};

// The device recalled a component preset while online: the preset goes into
// the model. Runs to its end inside start.
class comseq_cptRecall : public comseq_deviceSteps
{
public:
    explicit comseq_cptRecall(comManager *manager);

protected:
    void begin() override;
    void onReply(const QVariantMap &) override { }
};
