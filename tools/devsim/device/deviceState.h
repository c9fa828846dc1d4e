#pragma once

#include "device/fileStore.h"
#include "device/meterTable.h"
#include "device/parameterStore.h"

#include <QStringList>

namespace devsim {

// Everything the device keeps across connections.
struct DeviceState
{
    ParameterStore parameters;
    FileStore files;
    MeterTable meters;
    quint8 deviceMode = 0;
    QMap<quint8, quint8> ampModes; // by amplifier number
    QMap<quint8, quint16> fileSyncModes; // by amplifier number
    QMap<QPair<quint16, quint32>, QByteArray> recalledPresets; // by memory and component
    QByteArray clock; // the 8-byte clock block last set; empty: the local time
    // The matrix-style scene system: each stored scene's 152-byte information
    // record, by number.
    QMap<quint16, QByteArray> matrixScenes;
    // An amplifier's stored scenes: the "NAME=" and "PROTECT=" texts they
    // were stored with, by amplifier and number.
    QMap<QPair<quint8, quint16>, QStringList> ampScenes;

    // How the device behaves, set by the tests or the program's commands.
    // After each scene request it carried out, the device reports the scene
    // as if it had been operated on the device itself (state 0).
    bool sceneEcho = true;
    // The 1384-byte scene item a store or edit echo carries, by number; a
    // number without one gets zeros with its number, option and label.
    QMap<quint16, QByteArray> matrixSceneItems;
    // The file and digest texts ("SGPRPST=...", "SGPRSIG=...", "CTRLPST=...",
    // "CTRLSIG=...") an amplifier's store or copy echo carries after its
    // "NAME=" and "PROTECT=", by amplifier and number; a key not given goes
    // without a value.
    QMap<QPair<quint8, quint16>, QStringList> ampSceneItemTexts;
    bool refuseLogon = false; // answer log-on as held online by another PC
    bool splitMeterDatagrams = false; // each meter message in two datagrams
    // Meter subscriptions made meanwhile belong to the device rather than to
    // their link: they go on after log-off and link close, to the port last
    // announced on any link, until cancelled or expired.
    bool lingeringMeters = false;
    int splitFrameGapMs = 20; // pause between the parts of a split frame
    // Above 0: meters stream at this period whatever the subscriptions ask,
    // as a device faster than its PC would.
    int meterCycleMs = 0;
};

} // namespace devsim
