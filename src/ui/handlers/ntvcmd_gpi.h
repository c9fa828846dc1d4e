#pragma once

#include "ntvcmd.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QVariantMap>

// One "in" or "out" element of a "set_gpi": its attributes as texts, plus
// "chNo", which the handler sets.
using gpiPageRecord = QMap<QString, QString>;

// The GPI settings commands: what each input and output channel is assigned
// to, between the page's short texts and the model's value maps. Both
// commands are answered at once from the model's lists; nothing waits.
// The commands live in ntvcmd_gpi.cpp, the conversion of one channel's
// record in ntvcmd_gpiRecords.cpp.
class ntvcmd_gpi : public ntvcmd
{
    Q_OBJECT
public:
    using ntvcmd::ntvcmd;

    bool exec(const QString &cmd, const QDomDocument &request, const QString &htmlType) override;

    bool getGpi(const QDomDocument &request, const QString &htmlType);
    // False, with an "ng" reply and nothing written, when the request gave
    // nothing to do.
    bool setGpi(const QDomDocument &request);
    // The accepted "in" and "out" elements, numbered per kind; false when
    // neither kind gave one.
    bool readSetRequest(
        const QDomDocument &request, QList<gpiPageRecord> &ins, QList<gpiPageRecord> &outs);
    // One object per channel, at the channel's position; a channel that
    // cannot be shown is an object with every field empty and makes it false.
    bool insToJson(QString &text);
    bool outsToJson(QString &text);

    // --- One channel's record, model to page ---------------------------------
    // Each appends one object, or nothing, to `text`.
    bool inputToJson(const QVariantMap &record, QString &text);
    bool outputToJson(const QVariantMap &record, QString &text);
    static bool keyToPageFields(const QString &key, QString &f, QString &type, QString &prm);
    static bool sendKeyToPageFields(const QString &key, const QVariantMap &record, bool output,
        QString &f, QString &type, QString &prm, QString &prm2);
    bool inputLimitsToText(const QVariantMap &record, const QString &f, const QString &id,
        QString &terminal, QString &lower, QString &upper);
    bool outputThresholdToText(const QVariantMap &record, const QString &id, QString &terminal,
        QString &direction, QString &threshold);

    // --- One channel's record, page to model ---------------------------------
    // Append the model record to `newList` whenever "f" is a number, and set
    // the change flag of their kind when it differs from `current`.
    bool inputFromPage(
        const gpiPageRecord &page, const QVariantMap &current, QList<QVariantMap> &newList);
    bool outputFromPage(
        const gpiPageRecord &page, const QVariantMap &current, QList<QVariantMap> &newList);
    static bool pageKeyOf(const gpiPageRecord &page, QString &key);
    bool inputTargetFromPage(
        const gpiPageRecord &page, QVariantMap &description, QVariantMap &record);
    bool outputTargetFromPage(
        const gpiPageRecord &page, QVariantMap &description, QVariantMap &record);
    static bool inputLimitsFromPage(
        const gpiPageRecord &page, const QVariantMap &description, QVariantMap &record);
    static bool outputThresholdFromPage(
        const gpiPageRecord &page, const QVariantMap &description, QVariantMap &record);

    // --- Codes and threshold texts -------------------------------------------
    static bool textToInputTerminal(const QString &text, quint16 &code);
    static bool inputTerminalToText(const QVariantMap &record, QString &text);
    static bool textToOutputTerminal(const QString &text, quint16 &code);
    static bool outputTerminalToText(const QVariantMap &record, QString &text);
    static bool textToDirection(const QString &text, quint16 &code);
    static bool directionToText(const QVariantMap &record, QString &text);
    // Switch thresholds are plain values, not hundredths.
    static bool textToThreshold(const QVariantMap &description, const QString &text, float &value);
    static bool thresholdToText(const QVariantMap &description, const float &value, QString &text);

    // The record objects; `fields` in the template's order.
    static QString inputObject(const QStringList &fields);
    static QString outputObject(const QStringList &fields);

    // Cleared at the start of every "set_gpi"; no meaning in between.
    bool insChanged = false;
    bool outsChanged = false;

private:
    struct kind;
    static const kind &inputKind();
    static const kind &outputKind();

    using targetStep = bool (ntvcmd_gpi::*)(
        const gpiPageRecord &page, QVariantMap &description, QVariantMap &record);
    using valueStep
        = bool (*)(const gpiPageRecord &page, const QVariantMap &description, QVariantMap &record);
    using terminalStep = bool (*)(const QString &text, quint16 &code);

    // The part of a parameter's record both kinds share: the form's type,
    // channels and id from the model's address. False when the device has
    // no page descriptor; an empty id when no parameter matches.
    bool parameterFields(const QVariantMap &record, bool output, QString &id, QString &f,
        QString &type, QString &prm, QString &prm2);
    bool targetFromPage(const gpiPageRecord &page, terminalStep terminal, QVariantMap &description,
        QVariantMap &record);
    // A parameter form: the target, the send's channel when `send`, then
    // the limits or threshold.
    bool parameterFromPage(const gpiPageRecord &page, bool send, targetStep target,
        valueStep values, QVariantMap &record);
    // Reads "f", converts through `form`, compares and appends.
    template <typename Form>
    bool recordFromPage(const gpiPageRecord &page, const QVariantMap &current,
        QList<QVariantMap> &newList, bool &changed, Form form);

    bool listToJson(const kind &which, QString &text);
    // Converts every page record into `newList` and the echoes into `text`;
    // false when any record is refused.
    bool convertRecords(const kind &which, const QList<gpiPageRecord> &records,
        QList<QVariantMap> &newList, QString &text);
    // setList only when the kind changed.
    bool writeList(const kind &which, QList<QVariantMap> &newList);
    // A record that converted but that the model would refuse or could not
    // use: an unknown form, a number form whose "prm" is no 16-bit number, a
    // parameter form whose parameter was not found (no whole address).
    static bool acceptable(const kind &which, const gpiPageRecord &page, const QVariantMap &record);
    void sendSetReply(bool success, const QString &ins, const QString &outs);
};
