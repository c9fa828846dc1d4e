#pragma once

#include "ntvcmd.h"

class recallFilter;

// The preset list, store, recall, copy and recall-filter commands and the
// preset reports. The model owns the presets; the handler turns page commands
// into requests of the host's IData and answers with JSON texts. Commands not
// built yet answer nothing and fail, their reports are ignored.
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
    bool readPresetNo(const QString &id, const QString &initial, QString &text);
    bool readPresetVal(const QString &id, QString &text);

    recallFilter *filter = nullptr;

private:
    using command = bool (ntvcmd_preset::*)(const QDomElement &args, const QString &htmlType);
    bool enumPresets(const QDomElement &args, const QString &htmlType);
    bool getCurPreset(const QDomElement &args, const QString &htmlType);
    bool setPreset(const QDomElement &args, const QString &htmlType);

    bool readPresetPrm(const QString &id, const QString &initial, QString &value);
    void replyCurPreset(const QVariantMap &data);
    void replySetPreset(const QVariantMap &data, bool success);
    void emitSetPresetReply(
        const QString &members, bool success, const QString &message, const QString &htmlType);
};
