#pragma once

#include "comseq_deviceSteps.h"

#include <optional>

// Writes the device's own network settings ("dhcp", and "ip", "netmask" and
// "gateway" unless empty) as parameters of the device-settings component in
// one unacknowledged write, and succeeds once the write is sent. A request
// whose settings are not well formed fails before anything is read or sent.
// It ends inside start, so an abort never finds it running.
class comseq_ip : public comseq_deviceSteps
{
public:
    explicit comseq_ip(comManager *manager);

protected:
    void begin() override;
    void onReply(const QVariantMap &) override { }

private:
    struct settings
    {
        quint32 dhcp = 0;
        std::optional<quint32> ip, netmask, gateway;
    };

    static bool readSettings(const QVariantMap &request, settings &out);
    bool appendParameter(QList<QVariantMap> &list, quint16 prmNo, quint32 index,
        const QVariant &value, bool fullRecord);
    bool appendAddress(QList<QVariantMap> &list, quint16 prmNo, quint32 address);
};
