#pragma once

#include "comseq_deviceSteps.h"

// Clears the device's alert log. Ignores an abort: the device command is
// short and always answered, by the device or by its reply watch.
class comseq_delAlertLog : public comseq_deviceSteps
{
public:
    explicit comseq_delAlertLog(comManager *manager);

protected:
    void begin() override;
    void onReply(const QVariantMap &reply) override;
};

// Reads the restore file, for the venue name, and the alert list, and writes
// the log as comma-separated lines without a header to the file the request
// names in "path". A device without a restore file still gets its log; one
// without an alert list succeeds with nothing written. The path comes from
// outside and is checked only once the device has answered.
class comseq_getAlertLog : public comseq_deviceSteps
{
public:
    explicit comseq_getAlertLog(comManager *manager);

protected:
    void begin() override;
    void onReply(const QVariantMap &reply) override;

private:
    void writeLog();

    QByteArray m_alertData;
    QByteArray m_restoreData;
};
