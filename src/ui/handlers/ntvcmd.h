#pragma once

#include <QDomDocument>
#include <QHash>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariantMap>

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

    // Pending replies, oldest first; one name may wait for several pages.
    virtual bool addPending(const QString &name, const QString &htmlType);
    // The page of the oldest entry of the name, removed when `remove`. False,
    // `htmlType` unchanged, when no entry holds the name.
    virtual bool takePending(const QString &name, QString &htmlType, bool remove);
    // Removes the oldest entry of the name, if any.
    virtual bool removePending(const QString &name);
    virtual void clearPending();
    // Removes every entry that waits for the page, whatever its name.
    void clearPendingOf(const QString &htmlType);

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

    // --- Page names <-> model values --------------------------------------
    // Assignment type names and channels to page keys ("inputOn3",
    // "priorityLevel11"). The key is written also when the name is unknown
    // (with no prefix), which is then the false result.
    static bool switchNameToKey(const QString &name, const QString &channel, QString &key);
    static bool levelNameToKey(const QString &name, const QString &channel, QString &key);
    // Page keys back to type names and channels; nothing written on false. A
    // send key gives only its send number as the channel (the send forms
    // below name its type).
    static bool keyToSwitchName(const QString &key, QString &name, QString &channel);
    static bool keyToLevelName(const QString &key, QString &name, QString &channel);
    // A send's type and sending channel come from the x position of `prm`;
    // the sending channel is always written.
    static bool keyToSendSwitchName(const QString &key, const QVariantMap &prm, QString &name,
        QString &channel, QString &sendNo);
    static bool keyToSendLevelName(const QString &key, const QVariantMap &prm, QString &name,
        QString &channel, QString &sendNo);
    // Mix channels 0..15: the first mix 0..7, the second 8..15 (as 0..7).
    static bool priorityMixName(const QString &channel, QString &name, QString &mixChannel);
    // Kind 0 an input channel (x = n), kind 1 an effect return (x = 2n + 22).
    static void xPosToSendChannel(const QVariantMap &prm, int &kind, QString &channel);
    // Puts the sending channel's x position where the UI parameter's address
    // has "Prm1"; false, `uiPrm` unchanged, when the channel is no number.
    static bool fillPrmAddress(int kind, const QString &channel, QVariantMap &uiPrm);

    // A seven-field address ("mem/cpt/elm/x/y/prmNo/index") into the address
    // keys as texts; false, map unchanged, for any other field count. The
    // query form also asks for the model's own value ("flags" 16).
    static bool addressToPrm(const QVariantMap &uiPrm, QVariantMap &prm);
    static bool addressToPrmQuery(const QString &address, QVariantMap &prm);
    // The model's switch at the address; the result is that of the read.
    bool getPrmBool(const QString &address, bool &value);

    // Levels in hundredths of the UI parameter's unit <-> display text
    // ("-inf dB" at the minimum). False without "unit", "min" and "max"; a
    // text that is no finite number fails, writing 0.
    static bool textToValue(const QVariantMap &uiPrm, const QString &text, float &value);
    static bool valueToText(const QVariantMap &uiPrm, float value, QString &text);

    static bool textToBool(const QString &text, bool &value);
    static bool boolToText(quint8 value, QString &text);
    static bool playToText(quint32 play, QString &text);
    static bool textToPlay(const QString &text, quint32 &play);
    static bool textToStartMode(const QString &text, quint32 &startMode);
    // "scnNo" as text; the empty text for 255 (no preset).
    static bool sceneNoToText(const QVariantMap &map, QString &text);

    // The audio player's song selection <-> "path|play|start" page text.
    static bool mp3KeysToText(const QVariantMap &item, QString &text);
    static bool mp3ValuesToText(
        const QVariantMap &item, quint32 play, quint32 startMode, QString &text);
    // The path keys are written before the modes are checked, so a bad mode
    // leaves them written; the empty text clears the selection.
    static bool textToMp3Keys(const QString &text, QVariantMap &item);
    static bool setSdPlayPrm(const QVariantMap &attributes, QVariantMap &item);
    static bool setSdPausePrm(const QVariantMap &attributes, QVariantMap &item);

    // GPI output codes, page "0,1,2" <-> model "2/1/0" (each code mirrored);
    // the output is written only when every code is 0, 1 or 2.
    static bool gpiOutsToModel(const QString &codes, QString &model);
    static bool gpiOutsToUi(const QString &codes, QString &page);

    // The longest leading part whose UTF-8 is shorter than `limit` bytes.
    static QString truncateLabel(const QString &label, int limit);
    static QString escapeQuot(const QString &text);
    static QString unescapeQuot(const QString &text);
    static QString escapeBackslash(const QString &text);
    // Quotes, then backslashes. Replies take labels through jsonLabel instead,
    // which escapes for JSON once.
    static QString escapeText(const QString &text);

    // Equal under the type of `b`; types it does not know are never the same.
    static bool sameValue(const QVariant &a, const QVariant &b);
    // Whether a key of `a` that `b` also holds has another value there.
    static bool differs(const QVariantMap &a, const QVariantMap &b);
    // Loads the page descriptor of every "d" element's "model" for its
    // "guid", so later lookups for that device succeed. Names that could
    // leave the descriptor folder are refused; always true.
    bool loadUiDescs(const QDomDocument &request);

signals:
    void signalNotify(const QString &json, const QString &htmlType);

protected:
    // The "result" of a reply: "ok" or "ng".
    static QString resultText(bool success);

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
    QList<QPair<QString, QString>> pendingList; // awaited name, page key
    QMutex pendingMutex;
};
