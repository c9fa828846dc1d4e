#pragma once

#include <QDomNodeList>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class IData;
class uiDescContainer;

// Partial-command maps ({"groupId", "mem", "prtlcmnd", "cpt", "elm", "xPos",
// "yPos", "partial"}) of each filter group, by group id in decimal.
using filterGroupTable = QMap<QString, QList<QVariantMap>>;

// Converts a preset's recall filter between the pages' rows of flags and the
// model's forms: the "partial" flags of partial-command maps (per group of
// the page descriptor's "Filters") and the preset's panel texts. The preset
// handler owns it and talks to the page; this class only asks the model.
// Main thread only.
class recallFilter : public QObject
{
    Q_OBJECT
public:
    recallFilter(uiDescContainer *uiDescs, QObject *host, QObject *parent);

    // One {id: address} map per id of every pair ("ids" split at "/").
    static bool expandModePairs(const QList<QVariantMap> &pairs, QList<QVariantMap> &pairIds);

    // The preset's filter as the page shows it. Without the device's groups
    // "enable" is "0" and the result is still success.
    bool readSceneFilter(const QString &key, const QString &model, const QString &scnNo,
        const QList<QVariantMap> &pairIds, QString &enable, QString &filters, QString &modes,
        QString &ios);
    // Appends the maps of every flagged group of the device with "partial"
    // set; a flag other than "0"/"1" fails, keeping what was appended.
    bool componentsToPartial(const QString &key, const QString &model, const QStringList &flags,
        QList<QVariantMap> &list);
    // The same for the "io" elements of a request, "mem" the I/O device's.
    bool ioDevicesToPartial(const QDomNodeList &ios, QList<QVariantMap> &list);
    // Writes the preset's wall-panel, smartphone-panel and player texts; a
    // list that does not convert leaves its text as stored. The write
    // carries the keys of `tags` too, which come back in its report.
    bool writePanelPartial(const QString &scnNo, const QStringList &pnl, const QStringList &scp,
        const QStringList &mp3, const QVariantMap &tags = {});

    // --- Conversions -------------------------------------------------------
    // The page flag of a group read from the model; "0" for an empty group.
    static bool groupFlag(const QList<QVariantMap> &maps, QString &flag);
    // "1/0" -> ",0,1"; an entry other than "0"/"1" ends the text after its ",".
    static bool modelTextToFlags(const QString &text, QString &flags);
    // {"1","0"} -> "0/1"; false, `text` untouched, for any other entry.
    static bool flagsToModelText(const QStringList &flags, QString &text);
    static bool pageFlagToPartial(const QString &flag, bool &partial);

    // Appends one Filter's groups to `table`; false for an unknown item type
    // or an address with too few fields.
    static bool buildFilterGroups(const QString &startId, const QString &endId,
        const QList<QMap<QString, QString>> &items, filterGroupTable &table);

private:
    bool loadDeviceGroups(const QString &key, const QString &model);
    bool loadModelGroups(const QString &key, const QString &model);
    // All or nothing: `table` is written only when every Filter built.
    bool loadGroups(const QString &key, const QString &model, filterGroupTable &table);
    bool readPanelFilters(const QString &scnNo, QString &pnl, QString &scp, QString &modes);
    bool ioDevicesJson(const QString &scnNo, QString &ios);
    bool readGroup(const QString &scnNo, QList<QVariantMap> &maps, QString &flag);
    bool pairSwitch(const QString &group, const QList<QVariantMap> &pairIds, bool &found, bool &on);
    bool ioDevices(QList<QVariantMap> &list);

    IData *const iData;
    uiDescContainer *const uiDescs;
    filterGroupTable filterGroups;
    QMap<QString, filterGroupTable> modelFilterGroups;
};
