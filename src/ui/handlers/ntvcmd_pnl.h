#pragma once

#include "libraryHandler.h"

#include <QDomElement>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariantMap>

// The wall-panel commands: which panel model each panel slot carries and
// its label, the 32 library slots, and the dimmer and item settings of one
// panel in a library. Every request is checked whole before the model is
// asked to change anything, so a refused request leaves the model as it
// was. The commands live in two files: the dispatch and the configuration
// (ntvcmd_pnl.cpp) and a library's contents (ntvcmd_pnlContents.cpp); the
// library list is the base's.
class ntvcmd_pnl : public libraryHandler
{
    Q_OBJECT
public:
    using libraryHandler::libraryHandler;

    bool exec(const QString &cmd, const QDomDocument &request, const QString &htmlType) override;

    // --- Configuration -------------------------------------------------------
    bool getConfig(const QDomElement &args, const QString &htmlType);
    bool setConfig(const QDomElement &args, const QString &htmlType);
    // The records of the request's panels; `changed` when one differs from
    // the model. False at the first panel that is refused.
    bool panelsFromRequest(const QDomElement &args, QList<QVariantMap> &panels, bool &changed);
    bool panelFromElement(const QDomElement &element, QVariantMap &panel, bool &changed);
    static QString panelsToJson(const QList<QVariantMap> &panels);

    // --- A library's contents --------------------------------------------------
    // The items are the "s" elements of the whole request, then the "v".
    bool setLib(const QDomElement &args, const QString &htmlType);
    bool getLib(const QDomElement &args, const QString &htmlType);

    // Wait times: "<n>sec" (n < 3600) or "<n>min" (n < 1440); nothing else.
    static bool textToWaitTime(const QString &text, QTime &time);
    // Minutes when the seconds are 0, else every second as "sec".
    static QString waitTimeToText(const QTime &time);
    // "Fast", "Mid", "Slow" (exactly) <-> 0, 1, 2.
    static bool textToSensitivity(const QString &text, quint32 &value);
    static bool sensitivityToText(quint32 value, QString &text);

protected:
    const family &names() const override;
    QString libGuid(int slot) const override;
    int libIndex(const QString &guid) const override;

private:
    using command = bool (ntvcmd_pnl::*)(const QDomElement &args, const QString &htmlType);

    // The keys of one panel of one library; false for a slot or panel number
    // that is not strictly a number (or a slot outside 0..31).
    bool panelKeys(const QDomElement &args, QVariantMap &keys) const;

    // The dimmer record of the page's texts, a text that reads as nothing
    // taking its default; false, nothing built, for a lock that is neither
    // "0" nor "1".
    bool dimmerFromPage(const QDomElement &args, const QVariantMap &keys, QVariantMap &dimmer);
    bool writeDimmer(QVariantMap &dimmer);
    // The item's record for the model, or false; `echo` gets its object
    // whenever its type is known.
    bool setSwitchItem(const QDomElement &element, const QVariantMap &keys, quint32 number,
        QVariantMap &item, QStringList &echo);
    bool setLevelItem(const QDomElement &element, const QVariantMap &keys, quint32 number,
        QVariantMap &item, QStringList &echo);
    // The parameter's address (the send's channel filled in when `sendKind`
    // is 0 or 1) and, for a level, its limits.
    bool resolveItemPrm(const QDomElement &element, bool level, int sendKind, QVariantMap &item);
    static bool levelValuesToModel(
        const QDomElement &element, const QVariantMap &uiPrm, QVariantMap &item);
    bool itemDiffers(QVariantMap &item);
    // How many items the panel has; false when the model does not say.
    bool itemCount(const QVariantMap &keys, int &count);
    bool readDimmer(const QVariantMap &keys, QStringList &texts);
    bool switchItemToJson(const QVariantMap &keys, quint32 number, QStringList &out);
    bool levelItemToJson(const QVariantMap &keys, quint32 number, QStringList &out);
    bool levelPrmToUi(const QVariantMap &stored, QStringList &texts);
    void replyLib(const QString &templateText, const QDomElement &args, const QStringList &dimmer,
        const QStringList &switches, const QStringList &levels, bool success,
        const QString &htmlType);
};
