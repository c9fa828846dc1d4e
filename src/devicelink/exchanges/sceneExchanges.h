#pragma once

#include "exchanges/singleStepSequencer.h"

// The scene operations, as the device numbers them in both scene systems.
enum class sceneOperation : quint16 { recall = 0, store = 1, clear = 2, edit = 3 };

// A scene exchange: the request type decides the operation code, the first
// parameter of the block; any other request type ends silently.
class sceneSequencer : public singleStepSequencer
{
public:
    bool start(int cancelled, requestType type, cmndContainer *request) override;

protected:
    using singleStepSequencer::singleStepSequencer;

    // The operation of a request type; false when the exchange does not serve it.
    virtual bool operationOf(requestType type, sceneOperation &operation) const = 0;

    sceneOperation m_operation = sceneOperation::recall;
};

// "cmd_AmpScnStore", "cmd_AmpScnRecall", "cmd_AmpScnClear", "cmd_AmpScnCopy":
// a scene of one amplifier; a store or copy names and protects it in text
// parameters, which the device echoes.
class seq_sceneAmp : public sceneSequencer
{
public:
    seq_sceneAmp(IModuleNotify *notify, deviceInterface *device, const QString &name);

protected:
    bool operationOf(requestType type, sceneOperation &operation) const override;
    bool buildBlock(requestBlock &block) const override;
    void takeReply(const rcvMessageContainer &reply) override;
};

// "cmd_ScnStore", "cmd_ScnRecall", "cmd_ScnClear" and the edits "cmd_ScnInfo",
// "cmd_ScnGpiOut", "cmd_ScnPanelPartial": a scene of the matrix-style scene
// system; a store or edit carries the 152-byte scene information record. A
// failure names its reason in "message" (translated).
class seq_sceneZOR : public sceneSequencer
{
public:
    seq_sceneZOR(IModuleNotify *notify, deviceInterface *device, const QString &name);

protected:
    bool operationOf(requestType type, sceneOperation &operation) const override;
    bool buildBlock(requestBlock &block) const override;
    void takeReply(const rcvMessageContainer &reply) override;
    void prepareFailure(QVariantMap &request) const override;
};

// The 152-byte scene information record of a store or edit (little-endian),
// built from the scene's keys; false when a key is missing or its value cannot
// be carried.
bool buildSceneInfoRecord(const QVariantMap &scene, QByteArray &record);

// The device recalled, stored, cleared or edited a scene of the matrix-style
// system: reported under "ntf_Scn*", or refused as "ntf_Online*" with a
// failure and its "message".
class notify_sceneZOR : public cmndSequencer
{
public:
    using cmndSequencer::cmndSequencer;

    bool start(int, requestType, cmndContainer *) override { return false; }
    bool onReceive(int kind, receivedId id, rcvMessageContainer *message) override;
};

// The same for an amplifier's scene; a stored or edited scene arrives as text
// parameters, reported as a 1384-byte scene item. Nothing is reported for a
// message that cannot be taken.
class notify_sceneAmp : public cmndSequencer
{
public:
    using cmndSequencer::cmndSequencer;

    bool start(int, requestType, cmndContainer *) override { return false; }
    bool onReceive(int kind, receivedId id, rcvMessageContainer *message) override;
};
