#pragma once

#include "device/fileStore.h"
#include "device/meterTable.h"
#include "device/parameterStore.h"

#include <QStringList>

#include <functional>

namespace devsim {

// Everything the device keeps across connections.
struct DeviceState
{
    ParameterStore parameters;
    FileStore files;
    MeterTable meters;
    quint8 deviceMode = 0; // 1: update mode, in which images may be written
    // The images written in update mode since the last restart, by device
    // path; a restart installs them.
    QStringList stagedImages;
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
    // The identify indication of the device and of its wall panels (by
    // number); one switched on for a time goes off by itself.
    bool identify = false;
    QMap<quint16, bool> panelIdentify;
    // The daylight-saving rule as last written: the enable byte, the start
    // and end rule blocks (12 bytes each) and the offset in minutes. By
    // default the last Sunday of March 02:00 to that of October 03:00.
    quint8 dstEnable = 0;
    QByteArray dstStart = QByteArray::fromHex("0003FFFF00FF000000020000");
    QByteArray dstEnd = QByteArray::fromHex("000AFFFF00FF000000030000");
    qint16 dstOffsetMinutes = 60;
    // The keyed byte values of the general strings (scene number, edit and
    // synchronisation flags), by key with index ("CURSCNNO[0]"); 0 until
    // written.
    QMap<QString, quint8> generalValues;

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
    // The "KEY=VALUE" texts that tell who the device is (0xF0, 2), in order;
    // sent as they are, so a test may put anything in them.
    QList<QByteArray> identityTexts{"DNAME=QAD2470", "DLABEL=QAD2470", "DEVID=01", "CNAME1=NETCARD",
        "SERNO=24700001", "PVER=V1.00", "QVER=V1.00", "DIPSW=00", "ROTSW=0", "IP=7F.00.00.01",
        "MAC=02:00:00:24:70:01", "IPMODE=DHCP"};
    // Identify durations are multiplied by this, so tests need not wait
    // whole seconds.
    double identifyTimeScale = 1.0;
    // Sends a notification on every open link: for what the device does on
    // its own later, when no request is being answered. Set by the simulator.
    std::function<bool(quint16, quint16, const ParamList &)> notifyLinks;
    bool refuseLogon = false; // answer log-on as held online by another PC
    // The voltage text of each GPI input, by channel; "0.0" when not given.
    QMap<quint8, QString> gpiVoltages;
    // How long a restart after "REBOOT" refuses connections.
    int restartMs = 2000;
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
