#pragma once

#include "device/fileStore.h"
#include "device/meterTable.h"
#include "device/parameterStore.h"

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

    // How the device behaves, set by the tests or the program's commands.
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
