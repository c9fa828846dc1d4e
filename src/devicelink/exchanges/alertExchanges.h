#pragma once

#include "exchanges/singleStepSequencer.h"

#include <QLocale>

// "cmd_DelAlertLog": the device clears its alert log. The request is sent as
// one empty block; a start that cannot send is reported, so that the
// operation waiting for the answer always hears one.
class seq_delAlertLog : public singleStepSequencer
{
public:
    seq_delAlertLog(IModuleNotify *notify, deviceInterface *device, const QString &name);

protected:
    bool buildBlock(requestBlock &block) const override;
};

// The device's alert message: every byte-string parameter is one alert
// record, reported as its own "ntf_Alert" in parameter order. Records of an
// unknown severity are dropped. The locale formats the date and time.
class notify_alert : public cmndSequencer
{
public:
    notify_alert(IModuleNotify *notify, deviceInterface *device, const QString &name,
        const QLocale &locale = QLocale());

    bool start(int, requestType, cmndContainer *) override { return false; }
    bool onReceive(int kind, receivedId id, rcvMessageContainer *message) override;

private:
    const QLocale m_locale;
};
