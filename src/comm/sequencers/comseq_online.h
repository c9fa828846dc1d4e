#pragma once

#include "comContainer.h"
#include "comSequencer.h"
#include "parameterCodes.h"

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
        // The spare phases have a text and a progress value; no step enters them.
        phaseSyncModeSpare = 3,
        phaseEditorFileDeleted = 4,
        phaseEditorFileCheck = 5,
        phaseVenueCheck = 6,
        phaseVenueUpdate = 7,
        phaseSceneTable = 8,
        phaseCurrentParameter = 9,
        phaseCurrentScene = 10,
        phaseFileSync = 11,
        phaseSecurityFile = 12,
        phaseEditorFile = 13,
        phaseNormalModeSpare = 14,
        phaseNormalMode = 15,
        phaseUdpPort = 16,
    };
    enum subStep : int {
        stepNone = 0,
        stepSceneListHash = 256,
        stepSceneListRead = 257,
        stepSceneListWrite = 258,
        stepPresetDelete = 259,
        stepPresetUpdate = 260,
        stepFilterCheck = 262,
        stepFilterDelete = 263,
        stepFilterUpdate = 264,
        stepPnlConfigHash = 269,
        stepPnlConfigRead = 270,
        stepPnlConfigWrite = 271,
        stepPnlLibListHash = 272,
        stepPnlLibListRead = 273,
        stepPnlLibListWrite = 274,
        stepPnlPresetDelete = 275,
        stepPnlPresetUpdate = 276,
        stepScpLibListHash = 277,
        stepScpLibListRead = 278,
        stepScpLibListWrite = 279,
        stepScpPresetDelete = 280,
        stepScpPresetUpdate = 281,
        stepMp3LibraryHash = 282,
        stepMp3AppFileRead = 283,
        stepMp3LibraryWrite = 284,
        stepMp3LibraryRead = 285,
        stepMp3AppFileWrite = 286,
        stepSchedulerHash = 287,
        stepSchedulerWrite = 288,
        stepSchedulerRead = 289,
        stepParametersStarted = 512,
        stepParameters = 513,
        stepCurrentPreset = 514,
        stepFailed = 0x8000,
        stepAborted = 0x8001,
    };
    enum ampMode : quint32 { normalMode = 0, syncMode = 1, resyncMode = 2 };
    // The device-file steps, each one row of the file-step table.
    enum class fileStep;
    // The whole parameter record when a setting is read from the model.
    static constexpr int modelReadFlags = int(prmRead::wholeRecord);

    ~comseq_online() override;

    int start(const comContainer &request) override;
    int abort() override;
    int receive(const QString &name, const QList<QVariantMap> &list) override;
    int linkLost() override;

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

    // One device file each: read, compared by its digest, written or deleted.
    // An empty path stands for the file's usual place.
    virtual bool updateSecurityFile();
    virtual bool readSyncAppFile();
    virtual bool updateSyncAppFile();
    virtual bool deleteSyncAppFile();
    virtual bool readDevNetFile();
    virtual bool updateVenueConfig(const QString &path);
    virtual bool hashSceneList();
    virtual bool readSceneList(const QString &path);
    virtual bool writeSceneList(const QString &path);
    virtual bool hashPnlConfig();
    virtual bool readPnlConfig(const QString &path);
    virtual bool writePnlConfig(const QString &path, const QByteArray &bytes);
    virtual bool hashPnlLibList();
    virtual bool readPnlLibList(const QString &path);
    virtual bool writePnlLibList(const QString &path, const QByteArray &bytes);
    virtual bool hashScpLibList();
    virtual bool readScpLibList(const QString &path);
    virtual bool writeScpLibList(const QString &path, const QByteArray &bytes);
    virtual bool hashMp3Library();
    virtual bool readMp3Library(const QString &path);
    virtual bool writeMp3Library(const QString &path, const QByteArray &bytes);
    virtual bool readMp3AppFile(const QString &path);
    virtual bool writeMp3AppFile(const QString &path, const QByteArray &bytes);
    virtual bool hashScheduler();
    virtual bool readScheduler(const QString &path);
    virtual bool writeScheduler(const QString &path, const QByteArray &bytes);

    virtual bool changeUdpPort();
    // Fill pending with the libraries to write and obsolete with those to
    // delete; direction true reads first as the old list.
    virtual bool comparePnlLibLists(
        const QByteArray &first, const QByteArray &second, bool direction);
    virtual bool compareScpLibLists(
        const QByteArray &first, const QByteArray &second, bool direction);
    virtual bool completeParameter(QVariantMap &map);
    virtual bool storeParameter(const QVariantMap &reply);
    virtual bool loadParameter(QVariantMap &map);
    virtual bool writeParameter(const QVariantMap &reply);
    virtual int progress();
    virtual QString progressText() const;
    virtual bool isReplyOk(const QVariantMap &reply);
    // A failed or result-less reply leaves its code in "devErrCode" of every
    // later report.
    void onRefused(bool hasResult, quint32 error) override;

    // Device requests; false when the communication manager refuses them.
    bool sendAmpMode(quint32 mode);
    bool sendUdpPortNo();
    bool sendParameter(const QVariantMap &map);
    bool requestFileHash(const QString &path);
    bool requestFileRead(const QString &path);
    bool requestFileWrite(const QString &path, const QByteArray &bytes);
    bool requestFileDelete(const QString &path);

    bool writeCurrentPreset(const QVariantMap &current, const QByteArray &bytes);
    void clearCurrent();
    void clearLists();

    // Steps the entry operations share.
    void setPhase(int phase, int subStep);
    bool reportRunning();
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
    quint16 m_venueNo = 0;
    QByteArray m_venueData;
    std::unique_ptr<sceneTableManager> m_sceneTable;
    int m_subStep = stepNone;
    int m_progress = 0;
    QList<QVariantMap> m_pending;
    QList<QVariantMap> m_obsolete;
    QVariantMap m_current;
    QString m_label;
    quint16 m_qlixMode = 0;
    quint16 m_qlixPos = 0;
    quint32 m_total = 0;
    quint32 m_done = 0;

private:
    // Enters the step's phase and sub-step, reports and sends its request.
    bool runFileStep(
        fileStep step, const QString &path = QString(), const QByteArray &bytes = QByteArray());
    bool compareLibraries(
        const QList<QVariantMap> &first, const QList<QVariantMap> &second, bool direction);
    static int modePhase(quint32 mode);
    bool isNormalModeReply(const QVariantMap &reply);
};
