#pragma once

#include "comseq_deviceSteps.h"

#include <QByteArray>
#include <QString>
#include <QVariantMap>

// Brings a scene's player assignment to the device ("cmd_ScnWave"): when the
// device's player library differs from the model's, writes the library file
// and its list and has the amplifier synchronise its files; then sends the
// scene's information.
class comseq_setSceneWavePlayer : public comseq_deviceSteps
{
public:
    enum state : int {
        stateLibraryDigest = 1,
        stateLibraryWrite = 2,
        stateListWrite = 3,
        stateFileSync = 4,
        stateSceneInfo = 5,
    };

    explicit comseq_setSceneWavePlayer(comManager *manager);

protected:
    void begin() override;
    void onReply(const QVariantMap &reply) override;
    QString failureText() const override;

private:
    static const char *phaseText(int state);
    void enterPhase(int state);
    void onLibraryDigest(const QVariantMap &reply);
    // The library file from the model's library; its list waits in the
    // library-list map until it is written.
    bool buildLibrary(QByteArray &libraryFile);
    void writeLibrary(const QString &path, const QByteArray &libraryFile);
    void writeLibraryList();
    void synchroniseFiles();
    void sendSceneInfo();

    QVariantMap m_libraryList;
};
