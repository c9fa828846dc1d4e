#pragma once

#include "comSequencer.h"
#include "firmFileWork.h"

#include <QString>
#include <QVariantMap>

#include <map>
#include <memory>

class deviceDescriptor;
class descItem;

// One program or component file of an update: where it lies on the PC, where
// it goes on the device, and the digest of the local copy.
struct firmUpdateFile
{
    QString name;
    QString localPath;
    QString devicePath;
    QString localDigest; // 32 upper-case hexadecimal digits
    bool answered = false; // the device's digest came and differed
};

// Brings the device's program and component files up to date from an update
// folder: the list for the device's model in the folder's "FirmUpdate.xml",
// the device's digest of every listed file, and, in update mode, a write of
// each file that differs, in device-path order, then the reboot.
//
// The list and the files are outside input: every entry must name a plain
// file inside the update folder and a plain device path, and every local file
// must be readable, not empty and not too large, before anything is asked of
// the device. The files are digested and read off the main thread (see
// firmFileWork); a file that changed meanwhile fails the update. Once update mode has been asked
// for, a failure asks the device back to normal mode first: a mode reply lost to a time-out may
// hide a change the device made.
class comseq_firmupdate : public comSequencer
{
public:
    explicit comseq_firmupdate(comManager *manager);
    ~comseq_firmupdate() override;

    int start(const comContainer &request) override;
    int abort() override;
    int receive(const QString &name, const QList<QVariantMap> &list) override;
    bool hasSent(const QString &name) const override;

    // The largest local file an update takes: each is read whole to be sent.
    static constexpr qint64 maxFileBytes = 64ll * 1024 * 1024;

private:
    enum {
        stateFinished = 0,
        stateDigests = 1,
        stateEnteringUpdate = 2,
        stateWriting = 3,
        stateLeavingUpdate = 4,
        stateHashing = 5,
        stateReading = 6
    };

    bool collectFiles();
    bool readModelName(QString &model);
    bool addFiles(const descItem &list, const QString &folder);
    bool sendDigestRequests();
    void onLocalDigests(const QVariantMap &reply);
    void onDigest(const QVariantMap &reply);
    void onUpdateMode(const QVariantMap &reply);
    void onRead(const QVariantMap &reply);
    void onWritten(const QVariantMap &reply);
    void onLeftUpdateMode(const QVariantMap &reply);
    void readFirst();
    bool sendMode(int mode);

    void complete();
    void fail();
    void failLeavingUpdateMode();
    int progress() const;

    QVariantMap m_params;
    QString m_canonicalFolder; // the update folder, links resolved
    std::map<QString, std::unique_ptr<firmUpdateFile>> m_files; // by device path
    quint32 m_total = 0;
    bool m_rebootSent = false;
    bool m_updateModeAsked = false;
    firmFileWork m_work;
};
