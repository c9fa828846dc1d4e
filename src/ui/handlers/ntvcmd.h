#pragma once

#include <QDomDocument>
#include <QHash>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>

class IData;
class descContainer;
class descItem;
class deviceDescriptor;
class uiDescContainer;

// UI parameter id -> {"address", "unit", "min", "max"} (texts).
using uiPrmMap = QMap<QString, QVariantMap>;

// The base of the page-command handlers: the device's identity, the host
// link's IData through which every request goes, the signal that carries a
// JSON reply to a page, the pending replies that tie a later notification to
// the page that asked, and cached lookups into the device's descriptors.
// Handlers run in the main thread; only the pending list is locked.
class ntvcmd : public QObject
{
    Q_OBJECT
public:
    // `host` is asked for its IData (none without a host); the two descriptor
    // caches are the view server's, shared and not owned.
    ntvcmd(const QString &devUID, const QString &devModel, const QString &extFileDir,
        descContainer *devices, uiDescContainer *uiDescs, QObject *host, QObject *parent);
    ~ntvcmd() override;

    virtual bool exec(const QString &cmd, const QDomDocument &request, const QString &htmlType);
    virtual bool notify(const QString &name, const QVariantMap &data);

    // Most entries one name may hold at once, orphans included: a page past
    // it is refused at once rather than queued.
    static constexpr int pendingCapPerName = 64;

    // The name under which a page waits for `report` about the one thing
    // its request concerns ("ntf_ScnStore/5"), so that a report about
    // another (another preset, another slot) never answers it.
    static QString pendingName(const QString &report, const QString &key);

    // Pending replies, oldest first; one name may wait for several pages.
    // False, nothing added, when the name holds pendingCapPerName entries.
    virtual bool addPending(const QString &name, const QString &htmlType);
    // The page of the oldest entry of the name that still waits ("" for an
    // orphan), removed when `remove`. False, `htmlType` unchanged, when no
    // entry of the name waits.
    virtual bool takePending(const QString &name, QString &htmlType, bool remove);
    // Removes the oldest entry of the name, if any.
    virtual bool removePending(const QString &name);
    // For a request that several reports end: its first answer marks the
    // oldest waiting entry of the name answered and gives its page, and the
    // entry stays in line until its request's last report ends it, so the
    // reports in between answer nobody. False, `htmlType` unchanged, when no
    // entry of the name waits.
    bool answerPending(const QString &name, QString &htmlType);
    // Removes the oldest entry of the name, answered or not. True, with its
    // page, when it still waited; false, `htmlType` unchanged, when it had
    // its answer already or no entry holds the name.
    bool endPending(const QString &name, QString &htmlType);
    // The keys of the entries that still wait for `report` under
    // pendingName, oldest first, one per entry.
    QStringList pendingKeys(const QString &report);
    virtual void clearPending();
    // Removes every entry that waits for the page, whatever its name; the
    // orphans of a page that went away under the same key stay.
    void clearPendingOf(const QString &htmlType);
    // The page went away: its entries stay in line as orphans, so the reports
    // still on their way answer nobody and the later entries keep their turn.
    void orphanPendingOf(const QString &htmlType);

    // The numbers of the model's descriptor (0 where its element is missing),
    // cached per model. False, outputs untouched and nothing cached, when the
    // descriptor does not load.
    bool gpiCount(const QString &devUID, const QString &devModel, const QString &folder,
        unsigned &inputs, unsigned &outputs);
    bool pnlCount(
        const QString &devUID, const QString &devModel, const QString &folder, unsigned &count);
    bool scpCount(
        const QString &devUID, const QString &devModel, const QString &folder, unsigned &count);

    // Appends {"address", "ids"} per pair of the block's mode, in address order.
    // False without a page descriptor or without that mode.
    bool blockChannels(QList<QVariantMap> &list, const QString &block);
    bool inputChannels(QList<QVariantMap> &list);
    bool matrixChannels(QList<QVariantMap> &list);
    bool outputChannels(QList<QVariantMap> &list);
    // The three blocks in turn; stops at the first that fails.
    bool allBlockChannels(QList<QVariantMap> &list);

    // The UI parameters of the page descriptor `name` (indexed for `key`),
    // cached per name. False when the descriptor cannot be had; true, `prms`
    // unchanged, when it lists no parameters.
    bool uiPrmList(const QString &key, const QString &name, uiPrmMap &prms);
    // One UI parameter; an empty map with true for an unknown id.
    bool getUiPrm(const QString &key, const QString &name, const QString &id, QVariantMap &prm);
    // The id of the UI parameter at the address of `prm` ("Prm1" in the
    // descriptor matches any x position), for the device in its "devUID".
    // True, `id` unchanged, when none matches; false without a page descriptor
    // for the device.
    bool findUiPrmId(const QVariantMap &prm, QString &id);

    // The model's switch at the address; the result is that of the read.
    bool getPrmBool(const QString &address, bool &value);
    // Loads the page descriptor of every "d" element's "model" for its
    // "guid", so later lookups for that device succeed. Names that could
    // leave the descriptor folder are refused; always true.
    bool loadUiDescs(const QDomDocument &request);

signals:
    void signalNotify(const QString &json, const QString &htmlType);

protected:
    // The "result" of a reply: "ok" or "ng".
    static QString resultText(bool success);

    // Hands the request on through `send` and, when it was taken, lets the
    // page wait under `name`. False, nothing sent, when the name's waiting
    // line is full; false when `send` refuses.
    bool sendAndWait(
        const QString &name, const QString &htmlType, const std::function<bool()> &send);

    const QString devUID;
    const QString devModel;
    const QString extFileDir;
    IData *const iData;
    descContainer *const devices;
    uiDescContainer *const uiDescs;

private:
    using countReader = bool (deviceDescriptor::*)(descItem &) const;
    bool descriptorCounts(QHash<QString, QList<unsigned>> &cache, countReader read,
        const QStringList &attributes, const QString &uid, const QString &model,
        const QString &folder, QList<unsigned> &numbers);

    QHash<QString, uiPrmMap> uiPrmCache;
    QHash<QString, QList<unsigned>> gpiCountCache;
    QHash<QString, QList<unsigned>> pnlCountCache;
    QHash<QString, QList<unsigned>> scpCountCache;
    struct pendingEntry
    {
        QString name;
        QString page;
        bool orphan = false;
        bool answered = false;
    };
    int pendingCount(const QString &name) const; // with the mutex held
    QList<pendingEntry> pendingList;
    QMutex pendingMutex;
};
