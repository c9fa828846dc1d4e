#pragma once

#include "ntvcmd.h"

class recallFilter;

// The preset list, store, recall, copy and recall-filter commands and the
// preset reports. The model owns the presets; the handler turns page commands
// into requests of the host's IData and answers with JSON texts. The commands
// live in four files: the list and edits (ntvcmd_preset.cpp), store, recall,
// clear and the copy buffer (ntvcmd_presetStore.cpp), the power-on, emergency,
// GPI and player settings (ntvcmd_presetSettings.cpp) and the recall filter
// (ntvcmd_presetFilter.cpp).
class ntvcmd_preset : public ntvcmd
{
    Q_OBJECT
public:
    ntvcmd_preset(const QString &devUID, const QString &devModel, const QString &extFileDir,
        descContainer *devices, uiDescContainer *uiDescs, QObject *host, QObject *parent);
    ~ntvcmd_preset() override;

    bool exec(const QString &cmd, const QDomDocument &request, const QString &htmlType) override;
    bool notify(const QString &name, const QVariantMap &data) override;

    // How a notification's "result" reads: absent or 0 done, 1 still running,
    // anything else failed.
    enum class resultState { success, inProgress, failure };
    static resultState stateOf(const QVariantMap &data);

    // The seven members of one preset ("no", "label", ...), in key order, no
    // braces.
    static QString presetMembers(const QVariantMap &record);

    // Flag texts of a newly stored preset, one field per item of the device.
    bool defaultPnlFlags(QString &text);
    bool defaultScpFlags(QString &text);
    QString defaultGpiOuts();
    // Writes nothing and fails when the panel counts cannot be had.
    bool setDefaultFlags(QVariantMap &record);

    // The power-on and emergency settings, {"no":"..","val":".."}.
    QString powerOnJson();
    bool emergencyJson(QString &json);

    // A page slot number into the record's library id ("" outside 0..31).
    static void setPnlLib(const QString &slot, QVariantMap &record);
    static void setScpLib(const QString &slot, QVariantMap &record);

protected:
    // The failure text of a ":/Message" key.
    static QString messageText(const char *key);
    // A report of the device's failure; aborts and other results are not.
    static bool isDeviceFailure(const QVariantMap &data);
    // A report of an operation that ended without doing its work: failed or
    // aborted. Either way it is the end its page waits for.
    static bool isUnfinished(const QVariantMap &data);
    // The name under which a page waits for `report` about one preset: the
    // number in one form whatever its type ("05" and 5 both "5"); a value
    // that is no number names no preset a page waits for.
    static QString scenePending(const QString &report, const QVariant &scnNo);
    bool readPresetNo(const QString &id, const QString &initial, QString &text);
    bool readPresetVal(const QString &id, QString &text);

    recallFilter *filter = nullptr;

private:
    using command = bool (ntvcmd_preset::*)(const QDomElement &args, const QString &htmlType);
    using report = void (ntvcmd_preset::*)(const QVariantMap &data);

    bool enumPresets(const QDomElement &args, const QString &htmlType);
    bool getCurPreset(const QDomElement &args, const QString &htmlType);
    bool setPreset(const QDomElement &args, const QString &htmlType);
    void onCurScene(const QVariantMap &data);
    void onScnInfo(const QVariantMap &data);
    void onEditReport(const QVariantMap &data);
    // The device left online: the stores, recalls and edits still waiting
    // for its echo will not hear it.
    void onDevStatus(const QVariantMap &data);
    // The model was rebuilt from a project: the filter changes answered
    // early wait for nothing more.
    void onProjectLoaded(const QVariantMap &data);

    // --- Store, recall, clear and the copy buffer ---------------------------
    bool storePreset(const QDomElement &args, const QString &htmlType);
    bool recallPreset(const QDomElement &args, const QString &htmlType);
    bool clearPreset(const QDomElement &args, const QString &htmlType);
    bool cutPreset(const QDomElement &args, const QString &htmlType);
    bool copyPreset(const QDomElement &args, const QString &htmlType);
    bool pastePreset(const QDomElement &args, const QString &htmlType);
    bool insertPreset(const QDomElement &args, const QString &htmlType);
    bool hasPresetBuffer(const QDomElement &args, const QString &htmlType);
    void onScnStore(const QVariantMap &data);
    void onStoreReport(const QVariantMap &data);
    void onScnRecall(const QVariantMap &data);
    void onRecallReport(const QVariantMap &data);
    void replyStore(const QVariantMap &data, bool success);
    void replyRecall(const QVariantMap &data, bool success);
    // The members of the slot after a paste: what the buffer put there, or
    // "[No Data]" when it held nothing.
    QString pastedMembers(const QString &no);
    // False when the model was not asked; `filled` says whether a copy is held.
    bool readPresetBuffer(bool &filled);
    bool deviceOnline();
    bool bufferCommand(const QString &cmd, const QString &replyTemplate, const char *errorKey,
        bool toPanel, const QDomElement &args, const QString &htmlType);
    bool pasteCommand(const QString &cmd, const QString &replyTemplate, const QDomElement &args,
        const QString &htmlType);
    // The page that waits for `awaited` gets the reply; without one only the
    // preset list hears of a success.
    void emitCompletion(const QString &json, bool success, const QString &awaited);

    // --- Power-on, emergency, GPI and player settings -----------------------
    bool setPowerOnPreset(const QDomElement &args, const QString &htmlType);
    bool setEmergencyPreset(const QDomElement &args, const QString &htmlType);
    bool getPresetGpi(const QDomElement &args, const QString &htmlType);
    bool setPresetGpi(const QDomElement &args, const QString &htmlType);
    bool getPresetPlayer(const QDomElement &args, const QString &htmlType);
    bool setPresetPlayer(const QDomElement &args, const QString &htmlType);
    void replyGpiFailure(const QVariantMap &data);
    // Makes every write ready before the first is sent, so one value the
    // page descriptor refuses leaves all of the parameters as they were.
    bool writeSettings(const QList<QPair<QString, quint64>> &values);
    // One setting parameter's write; false without the id in the page
    // descriptor or for a value outside its range (the model would clamp it).
    bool settingWrite(const QString &id, quint64 value, QVariantMap &prm);
    void replySetting(const QString &templateText, const QDomElement &args, bool success,
        const char *error, const QString &htmlType);
    bool setPlayer(const QString &no, const QString &player);

    // --- Recall filter -------------------------------------------------------
    bool enumRecallFilters(const QDomElement &args, const QString &htmlType);
    bool setRecallFilter(const QDomElement &args, const QString &htmlType);
    bool copyRecallFilter(const QDomElement &args, const QString &htmlType);
    bool hasFilterBuffer(const QDomElement &args, const QString &htmlType);
    // A change or paste ends with "ntf_SetPartial" or the end of the
    // operation that writes the filter to the device, either bringing back
    // its id; the device's refusal of the panel flags, written first,
    // answers early.
    void onSetPartial(const QVariantMap &data);
    void onPartialReport(const QVariantMap &data);
    void onPanelPartialReport(const QVariantMap &data);
    // A preset's filter as the pages show it.
    struct filterTexts
    {
        QString enable, filters, modes, ios;
    };
    bool changeFilter(const QDomElement &args, const QString &htmlType);
    bool pasteFilter(const QDomElement &args, const QString &htmlType);
    // The page's flags: the device's groups, then one per wall panel and
    // smartphone panel; the player's flag is always "0". False, lists
    // untouched, without the panel counts, with fewer items than panels or a
    // flag other than "0"/"1".
    bool splitFilters(const QString &text, QStringList &groups, QStringList &pnl, QStringList &scp,
        QStringList &mp3);
    bool readFilterTexts(const QString &key, const QString &no, filterTexts &texts);
    // `last`: the request's last report, which ends its entry; otherwise the
    // entry is only answered.
    void replyFilter(const QVariantMap &data, bool success, bool last);
    // The enumeration's or the change's reply (their templates differ).
    void emitFilterReply(const QString &replyTemplate, const QString &no, bool success,
        const QString &message, const filterTexts &texts, const QString &htmlType);
    // A change refused before it reached the model: "ng" and empty texts.
    void refuseFilterChange(const QString &no, const QString &htmlType);

    // The address of a power-on or emergency setting parameter, type 5.
    bool settingAddress(const QString &id, QVariantMap &uiPrm, QVariantMap &prm);
    bool readPresetPrm(const QString &id, const QString &initial, QString &value);
    void replyCurPreset(const QVariantMap &data);
    void replySetPreset(const QVariantMap &data, bool success);
    void emitSetPresetReply(
        const QString &members, bool success, const QString &message, const QString &htmlType);
    // The reply to the page (none for an empty key) and, when it succeeded,
    // the same text to the preset list.
    void emitPresetReply(const QString &json, bool success, const QString &htmlType);
};
