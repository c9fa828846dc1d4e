#pragma once

#include "comContainer.h"
#include "comSequencer.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <memory>

class sceneTableManager;

// What the synchronisations that take the device online share: a phase
// model (the state is the phase, refined by a sub-step, each with a fixed
// progress and text reported before its request goes out), the device's mode
// changes and the announcement of the meter port, the judging of replies with
// the device's error code kept for the reports, and the endings "Complete",
// "Sync:CompoundError" (the device returned to normal mode first) and
// "Aborted". The base's own begin, dispatch and mode handlers form the
// shortest synchronisation: sync mode, normal mode, online.
class comseq_online : public comSequencer
{
public:
    enum phase : int {
        phaseFinished = 0,
        phaseSyncMode = 1,
        phaseResyncMode = 2,
        phaseVenueCheck = 6,
        phaseVenueUpdate = 7,
        phaseSceneTable = 8,
        phaseCurrentParameter = 9,
        phaseCurrentScene = 10,
        phaseFileSync = 11,
        phaseEditorFile = 13,
        phaseNormalMode = 15,
        phaseUdpPort = 16,
    };
    enum subStep : int {
        stepNone = 0,
        stepParametersStarted = 512,
        stepParameters = 513,
        stepCurrentPreset = 514,
        stepFailed = 0x8000,
        stepAborted = 0x8001,
    };
    enum ampMode : quint32 { normalMode = 0, syncMode = 1, resyncMode = 2 };
    // The whole parameter record when a setting is read from the model.
    static constexpr int modelReadFlags = 511;

    ~comseq_online() override;

    int start(const comContainer &request) override;
    int abort() override;
    int receive(const QString &name, const QList<QVariantMap> &list) override;
    bool resultIs(const QVariantMap &reply, quint32 expected) override;
    // A failed or result-less reply leaves its code in "devErrCode" of every
    // later report.
    bool isOk(const QVariantMap &reply) override;

    int currentSubStep() const { return m_subStep; }

protected:
    explicit comseq_online(comManager *manager);

    virtual bool begin(const comContainer &request);
    virtual bool cancel();
    virtual bool acceptRequest(const comContainer &request);
    virtual bool readRequest(const comContainer &request);
    virtual void dispatchReply(const QString &name, const QVariantMap &map);
    virtual bool fail(const char *key);
    virtual bool failCompound();
    virtual void onSyncModeReply(const QString &name, const QVariantMap &map);
    virtual void onNormalModeReply(const QString &name, const QVariantMap &map);
    virtual bool changeMode(quint32 mode);
    virtual bool changeUdpPort();
    virtual bool completeParameter(QVariantMap &map);
    virtual int progress();
    virtual QString progressText() const;
    virtual bool isReplyOk(const QVariantMap &reply);

    // Device requests; false when the communication manager refuses them.
    bool sendAmpMode(quint32 mode);
    bool sendUdpPortNo();
    bool sendParameter(const QVariantMap &map);
    bool requestFileRead(const QString &path);

    bool writeCurrentPreset(const QVariantMap &current, const QByteArray &bytes);
    void clearCurrent();
    void clearLists();

    // Steps the entry operations share.
    void setPhase(int phase, int subStep);
    bool reportRunning();
    bool isReplyTo(const QString &name, const QVariantMap &map, const char *command);
    // Enters the mode phase and reports before the request goes out.
    bool reportThenChangeMode(quint32 mode);
    bool readCurrentPreset();
    // The "filedata" of a read of the current preset into the model.
    bool storeCurrentPreset(const QVariantMap &reply);
    // A normal-mode reply leads to the meter-port announcement.
    void continueToUdpPort(const QString &name, const QVariantMap &map);
    void onUdpPortReply(const QString &name, const QVariantMap &map);
    void complete();

    QVariantMap m_params;
    QString m_devUID;
    QByteArray m_venueData;
    std::unique_ptr<sceneTableManager> m_sceneTable;
    int m_subStep = stepNone;
    int m_progress = 0;
    QList<QVariantMap> m_pending;
    QVariantMap m_current;
    QString m_label;
    quint16 m_qlixMode = 0;
    quint16 m_qlixPos = 0;

private:
    static int modePhase(quint32 mode);
    bool isNormalModeReply(const QVariantMap &reply);
    bool sendRequest(requestKind kind, const QString &command, QVariantMap map);
    void recordError(quint32 error);
};
