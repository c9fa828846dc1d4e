#pragma once

#include "comseq_deviceSteps.h"

// Reads the device's security file and reports its access password and
// whether it is in force ("password", "enabled") in the final report only. A
// device without the file has no password: empty and not enabled.
class comseq_getSecurityInfo : public comseq_deviceSteps
{
public:
    explicit comseq_getSecurityInfo(comManager *manager);

protected:
    void begin() override;
    void onReply(const QVariantMap &reply) override;

private:
    QVariantMap m_result;
};

// Writes the device's security file from the request's "password" and
// "enabled". No report carries the password. A password the file could not
// hold as given (control characters) is refused before anything is sent.
class comseq_setSecurityInfo : public comseq_deviceSteps
{
public:
    explicit comseq_setSecurityInfo(comManager *manager);

protected:
    void begin() override;
    void onReply(const QVariantMap &reply) override;
};
