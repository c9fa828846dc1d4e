#pragma once

#include <QtGlobal>

// What a device message is on the wire: its category and its command.
struct deviceMessage
{
    quint16 category;
    quint16 command;
};

// The two numberings of the device link. A request type picks the exchange
// that carries out a queued request; a received id tells what a device
// message is: a reply (1 to 36) for the running exchange or a notification
// (37 to 47) for a handler of its own.

enum class requestType : int {
    none = 0,
    socketInitialize = 1,
    connect = 2,
    setPrm = 3,
    setPrms = 4,
    getPrm = 5,
    setIdentify = 6,
    getIdentify = 7,
    setPnlIdentify = 8,
    getPnlIdentify = 9,
    fileRead = 10,
    fileWrite = 11,
    fileDelete = 12,
    getFileHash = 13,
    getFileList = 14,
    setMode = 15,
    setAmpMode = 16,
    fileSync = 17,
    setUdpPortNo = 18,
    reboot = 19,
    cptRecall = 20,
    setMeter = 21,
    delAlertLog = 22,
    sceneStore = 23,
    sceneRecall = 24,
    sceneClear = 25,
    sceneInfo = 26,
    existCheck = 28,
    setDstInfo = 29,
    getDstInfo = 30,
    setClockCycle = 31,
    getClockCycle = 32,
    getNetSettingInfo = 33,
    ampSceneStore = 40,
    ampSceneRecall = 41,
    ampSceneClear = 42,
    ampSceneCopy = 43,
    setGeneralCurScnNo = 44,
    getGeneralCurScnNo = 45,
    setGeneralEditFlg = 46,
    getGeneralEditFlg = 47,
    getGeneralGpiInVoltage = 48,
    setGeneralSync = 49,
    getGeneralSync = 50,
};

// Replies are named after what they answer; those the device sends but no
// exchange waits for are named after their (category, command).
enum class receivedId : int {
    none = 0,
    reply00Cmd0 = 1,
    logOn = 2,
    logOnConfirm = 3,
    reply00Cmd7 = 4,
    fileSync = 5,
    sceneZOR = 6,
    mode = 7,
    ampMode = 8,
    udpPortNo = 9,
    sceneAmp = 10,
    identify = 11,
    pnlIdentify = 12,
    existCheck = 13,
    dstInfo = 14,
    clockCycle = 15,
    netSettingInfo = 16,
    generalStr = 17,
    replyFFCmd0 = 18,
    replyFFCmd1 = 19,
    replyFFCmd2 = 20,
    fileHash = 21,
    fileRead = 22,
    fileWrite = 23,
    fileDelete = 24,
    fileList = 25,
    meter = 26,
    cptRecall = 27,
    reply01Cmd24 = 28,
    reply01Cmd25 = 29,
    reply01Cmd26 = 30,
    reply01Cmd16 = 31,
    reply01Cmd17 = 32,
    reply01Cmd18 = 33,
    prm = 34,
    delAlertLog = 35,
    lastReply = 36,
    notifySceneZOR = 37,
    notifySceneAmp = 38,
    notify00Cmd7 = 39,
    notifyIdentify = 40,
    notifyF0Cmd2 = 41,
    notifyF0Cmd4 = 42,
    notifyF0Cmd5 = 43,
    notifyPrm = 44,
    notifyAlert = 45,
    notifyCptRecall = 46,
    notifyGeneralStr = 47,
};

constexpr bool isReply(receivedId id)
{
    return id >= receivedId::reply00Cmd0 && id <= receivedId::lastReply;
}

// The TCP link as the front end sees it: closing while a close that the PC
// asked for is on its way.
enum class linkState : int { down = 0, up = 1, closing = 2 };
