#pragma once

#include <QByteArray>
#include <QLocale>

// Turns the device's alert log, a sequence of 44-byte records, into the
// comma-separated text the editor saves: one line per record, grouped by
// unit and model.
class cvtFile_alertLog
{
public:
    virtual ~cvtFile_alertLog();

    static const QByteArray header;

    // Never fails: unknown codes, models and venues get fixed texts. The
    // locale formats the dates and times.
    static bool toCsv(QByteArray &csv, const QByteArray &restoreFile, const QByteArray &alertLog,
                      bool withHeader, const QLocale &locale = QLocale());
};
