#pragma once

#include <QByteArray>
#include <QString>

// The application-information file: names the editor and lists, for each
// analog channel of this device, the input/output units of the venue that
// feed it. Written plain.
class cvtFile_appInfo
{
public:
    virtual ~cvtFile_appInfo();

    // A device UID that no device of the venue has gives an empty channel list.
    static bool fromConfiguration(
        const QString &devUID, const QByteArray &configuration, QByteArray &appInfo);
};
