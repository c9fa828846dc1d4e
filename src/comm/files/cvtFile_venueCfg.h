#pragma once

#include "files/cvtFile.h"

#include <QList>
#include <QString>

// Converter between the editor's venue configuration document (root
// "Configuration", one "device" per device with its "io" units below it) and
// what this device needs of it: its own entry, and the venue configuration
// file whose leading identity block carries this device's unit number and the
// digest of the rest.
class cvtFile_venueCfg : public cvtFile
{
public:
    explicit cvtFile_venueCfg(const QString &devUID);
    ~cvtFile_venueCfg() override;

    // Appends one entry map per device and per unit below it, in document
    // order; false when the root is not "Configuration".
    bool deviceList(const QByteArray &configuration, QList<QVariantMap> &entries);

    // The first device or unit whose "deviceID" is this device's UID.
    bool findDevice(
        const QByteArray &configuration, QString &label, quint16 &qlixPos, quint16 &qlixMode);

    // Builds the venue file; the digest text is appended. On failure nothing
    // is handed out. Two devices with one unit number are refused, since
    // neither the device order nor the identity block would be defined.
    bool toDevice(const QByteArray &configuration, QByteArray &venueFile, quint16 &unitNo,
        QString &digestText);

    // Reads the identity block at the head of a venue file; needs no UID.
    bool readDevCfg(const QByteArray &venueFile, quint16 &unitNo, QString &digestText);

private:
    QString m_devUID;
};
