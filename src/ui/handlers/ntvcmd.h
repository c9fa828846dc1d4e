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
class uiDescriptor;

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

    // Most entries one name may hold at once: a page past it is refused at
    // once rather than queued.
    static constexpr int pendingCapPerName = 64;

    // The name under which a page waits for `report` about the one thing
    // its request concerns ("ntf_ScnStore/5"), so that a report about
    // another (another preset, another slot) never answers it.
    static QString pendingName(const QString &report, const QString &key);

    // The request key that ties the reports of a request to its own entry:
    // a request that carries it gets it back in every report of its
    // operations, so no report of another request, nor one of a request
    // whose page was answered at once, can take its entry.
    static const QString waitIdKey;
    // The id of the entry a report belongs to; 0 when it carries none.
    static quint64 waitIdOf(const QVariantMap &report);

    // Pending replies, oldest first; one name may wait for several pages.
    // An entry keeps its page key: a page that went away and opened again
    // under its key still gets the answers owed to it; while no page holds
    // the key they go nowhere. False, nothing added, when the name holds
    // pendingCapPerName entries.
    virtual bool addPending(const QString &name, const QString &htmlType);
    // The page of the oldest entry of the name that still waits, removed
    // when `remove`. False, `htmlType` unchanged, when no entry of the name
    // waits.
    virtual bool takePending(const QString &name, QString &htmlType, bool remove);
    // Removes the oldest entry of the name, if any.
    virtual bool removePending(const QString &name);
    // For a request that several reports end: the first answer marks the
    // entry of the id answered and gives its page; the entry stays until
    // its operation's end removes it with endWait, and the reports in
    // between answer nobody. False, `htmlType` unchanged, when no entry of
    // the id waits.
    bool answerWait(quint64 waitId, QString &htmlType);
    // Removes the entry of the id. True, with its page, when it still
    // waited; false, `htmlType` unchanged, when it had its answer already or
    // no entry has the id.
    bool endWait(quint64 waitId, QString &htmlType);
    // Removes the entries answered already: their operations' ends can no
    // longer come (the device left online, a project was loaded), and a late
    // one finds nobody.
    void dropAnswered();
    // The keys of the entries that still wait for `report` under
    // pendingName, oldest first, one per entry.
    QStringList pendingKeys(const QString &report);
    virtual void clearPending();
    // Removes every entry that waits for the page, whatever its name.
    void clearPendingOf(const QString &htmlType);
    // An entry of the page still waits for its answer.
    bool owesAnswer(const QString &htmlType);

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
    // The UI parameter `id` of the model `name` for the device `key`, as a
    // page's record names them: as getUiPrm, except that this device stays
    // indexed under its own model whatever model the record names.
    bool recordUiPrm(const QString &key, const QString &name, const QString &id, QVariantMap &prm);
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
    // page wait under `name`, with the id `waitId` when the request carries
    // it (newWaitId). False, nothing sent, when the name's waiting line is
    // full; false when `send` refuses.
    bool sendAndWait(const QString &name, const QString &htmlType,
        const std::function<bool()> &send, quint64 waitId = 0);
    // An id no entry of this handler has had.
    quint64 newWaitId();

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
    // The parameters of the model's descriptor, cached per model name.
    bool prmTable(const uiDescriptor &descriptor, const QString &name, uiPrmMap &prms);

    QHash<QString, uiPrmMap> uiPrmCache;
    QHash<QString, QList<unsigned>> gpiCountCache;
    QHash<QString, QList<unsigned>> pnlCountCache;
    QHash<QString, QList<unsigned>> scpCountCache;
    struct pendingEntry
    {
        QString name;
        QString page;
        quint64 waitId = 0;
        bool answered = false;
    };
    // With the mutex held.
    int pendingCount(const QString &name) const;
    QList<pendingEntry>::iterator entryOf(quint64 waitId);
    QList<pendingEntry> pendingList;
    quint64 lastWaitId = 0;
    QMutex pendingMutex;
};
