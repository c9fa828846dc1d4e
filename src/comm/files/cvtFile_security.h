#pragma once

#include <QByteArray>
#include <QVariantMap>

// The device's security file: the access password and whether it is in force,
// as a small document stored scrambled. The password is a user setting; it is
// handed on in memory and in the scrambled file only, never reported.
class cvtFile_security
{
public:
    virtual ~cvtFile_security();

    // From "password" and "enabled"; either missing fails. The scrambled
    // bytes are appended.
    static bool toDevice(const QVariantMap &settings, QByteArray &securityFile);
    // From the root attributes "password" and "enablePass" of a venue
    // configuration; the scrambled bytes are appended.
    static bool fromConfiguration(const QByteArray &configuration, QByteArray &securityFile);
    // Sets "password" and "enabled"; a file that does not unscramble is never
    // read as plain text.
    static bool fromDevice(const QByteArray &securityFile, QVariantMap &settings);
};
