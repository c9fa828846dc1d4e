#pragma once

#include <QLocale>
#include <QString>
#include <QtGlobal>

// The date and time group of an alert, as the device stores it.
struct alertDateTime
{
    quint16 year = 0;
    quint8 month = 0;
    quint8 day = 0;
    quint8 hour = 0;
    quint8 minute = 0;
    quint8 second = 0;
};

// The texts of the fields of one alert, shared by the alert-log converter
// and the alert notification so that both show an alert alike.
QString alertCodeText(quint32 code);
QString alertSeverityText(quint16 severity);
QString alertStatusText(quint16 status);
// The message of the installed ":/Alert" translation with its "*" runs
// filled in, message and measures still joined by "/"; `defaultText`
// unchanged when the code has no translation.
QString alertMessageText(quint32 code, quint16 kind, quint16 parameter1, quint16 parameter2,
                         const QString &defaultText);
QString alertParameterText(int index, quint16 kind, quint16 parameter1, quint16 parameter2);
QString unitIdText(quint16 unitId);
QString deviceModelName(quint16 deviceType);
// Empty for an impossible date or time; the locale is a parameter so that
// the texts can be checked independently of the host's settings.
QString alertDateText(const alertDateTime &group, const QLocale &locale = QLocale());
QString alertTimeText(const alertDateTime &group, const QLocale &locale = QLocale());
