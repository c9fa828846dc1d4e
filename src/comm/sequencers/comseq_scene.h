#pragma once

#include "comContainer.h"
#include "comSequencer.h"
#include "files/sceneTableManager.h"

#include <QByteArray>
#include <QList>
#include <QVariantMap>

class heldScenePresets;

// Brings the project in line with a scene the device itself stored, recalled,
// cleared or edited while online. The device's notification arrives as a set
// request carrying the scene's number, its state (0 done, 1 under way) and,
// for store and edit, its 1384-byte scene item record. A failure sends one
// report, with the operation's translated message.
class comseq_scene : public comSequencer
{
public:
    int start(const comContainer &request) override;
    int abort() override;
    int receive(const QString &name, const QList<QVariantMap> &list) override;

protected:
    comseq_scene(comManager *manager, const sceneMemories &memories);

    // The operation's own steps for a finished device operation ("scnState"
    // 0); false when a step failed (fail then reports).
    virtual bool begin() = 0;
    virtual bool onReply(const QString &name, const QVariantMap &reply);
    // The ":/Message" key of the failure text; none leaves the message empty.
    virtual const char *failureKey() const = 0;

    bool cancel();
    void fail();

    // The request's record with the request's scene number written into it.
    bool takeSceneItem();
    // The device descriptor's panel, SCP and GPI-output counts.
    bool readCounts();
    bool readScene(QVariantMap &scene) const;
    quint16 recordSceneNo() const;

    const sceneMemories m_memories;
    QVariantMap m_request;
    QVariantMap m_reportMap;
    QByteArray m_record;
    QVariantMap m_counts;

private:
    bool takeRequest(const comContainer &request);
    void keepRequest(const comContainer &request);
};

class comseq_sceneRecall : public comseq_scene
{
public:
    explicit comseq_sceneRecall(
        comManager *manager, const sceneMemories &memories = sceneMemories::product());

protected:
    bool begin() override;
    const char *failureKey() const override;
};

class comseq_sceneClear : public comseq_scene
{
public:
    explicit comseq_sceneClear(
        comManager *manager, const sceneMemories &memories = sceneMemories::product());

protected:
    bool begin() override;
    const char *failureKey() const override;
};

class comseq_sceneEdit : public comseq_scene
{
public:
    explicit comseq_sceneEdit(
        comManager *manager, const sceneMemories &memories = sceneMemories::product());

    // A scene is read back from the device's record only with an internal
    // scene memory.
    bool canTakeOver() const override;

protected:
    bool begin() override;
    const char *failureKey() const override;
};

// Reads the scene's preset files from the device one by one (state 1 while
// more follow, 2 for the last) and only when every read succeeded writes the
// presets, adds the scene and recalls it in the model, so a failed read leaves
// the project as it was; a preset the model refuses midway puts back the
// presets written before it.
class comseq_sceneStore : public comseq_scene
{
public:
    explicit comseq_sceneStore(
        comManager *manager, const sceneMemories &memories = sceneMemories::product());

    // The scene's files are read only from an internal scene memory with a
    // device folder, beside external scene memories.
    bool canTakeOver() const override;

protected:
    bool begin() override;
    bool onReply(const QString &name, const QVariantMap &reply) override;
    const char *failureKey() const override;

private:
    bool collectFiles();
    bool addFile(const QString &memory, int nameOffset);
    bool requestNextFile();
    bool finish();
    void putBack(const heldScenePresets &held, qsizetype count);

    QVariantMap m_scene;
    QList<QVariantMap> m_pending;
    QVariantMap m_currentFile;
    QList<QVariantMap> m_readFiles;
};
