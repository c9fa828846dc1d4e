/*
 * Translates a preset's recall filter between the page's comma-joined "0"/"1" flags and the
 * model's forms. Filter groups come from the page descriptor's Filters. buildFilterGroups turns
 * each id of a Filter into a group of partial-command maps. These are cached once in filterGroups
 * for the device, and per model in modelFilterGroups for I/O devices. readSceneFilter reads each
 * group's flag through cmd_ScnPartial and adds linked-pair modes, panel flags and one JSON object
 * per I/O device. componentsToPartial and ioDevicesToPartial turn page flags back into maps, and
 * writePanelPartial stores panel texts. A page "0" means partial, and so does a model text "1".
 */
#include "recallFilter.h"

#include "fileHelpers.h"
#include "interfaces.h"
#include "jsonText.h"
#include "logging.h"
#include "pageValues.h"
#include "uiDescContainer.h"

#include <QDomElement>

namespace {

const QString keyGroup = QStringLiteral("groupId");
const QString keyMem = QStringLiteral("mem");
const QString keyCmd = QStringLiteral("prtlcmnd");
const QString keyCpt = QStringLiteral("cpt");
const QString keyElm = QStringLiteral("elm");
const QString keyX = QStringLiteral("xPos");
const QString keyY = QStringLiteral("yPos");
const QString keyPartial = QStringLiteral("partial");
const QString keyScene = QStringLiteral("scnNo");
const QString cmdScenePartial = QStringLiteral("cmd_ScnPartial");
const QString cmdIODev = QStringLiteral("cmd_IODev");
const QString cmdInfo = QStringLiteral("cmd_ScnInfo");
const QString cmdPanelPartial = QStringLiteral("cmd_ScnPanelPartial");
// Page flags for the eight wall panels when the panel record cannot be read, each with its leading
// comma so it joins straight onto the device flags.
const QString defaultPanelFlags = QStringLiteral(",0,0,0,0,0,0,0,0");
// The smartphone panel's single flag for the same case.
const QString defaultPhoneFlags = QStringLiteral(",0");
// Eight wall panels and the smartphone panel, whatever the preset holds.
const QString panelModes = QStringLiteral(",0,0,0,0,0,0,0,0,0");
// Stored as xPos or yPos when the item type supplies neither x nor an address part for that axis.
constexpr int noPosition = 65535;

// How an item type builds its map: whole component or element, how many
// address fields it needs, and where its position value x goes.
enum class xUse { none, component, xPos, yPos };
// element selects cmd_ElmPartial and an "elm" field; fields is the least number of "/"-separated
// address parts; masked makes the type draw x from the Filter's masked counter and skip numbers
// listed in "msk_x".
struct itemType
{
    bool element;
    int fields;
    xUse x;
    bool masked;
};

// An unknown type returns false and leaves out as it was. For example, "elmX" needs four address
// parts, and the fourth becomes xPos.
bool itemTypeOf(const QString &type, itemType &out)
{
    static const QMap<QString, itemType> table{
        {QStringLiteral("cpt"), {false, 2, xUse::none, false}},
        {QStringLiteral("cpt_x"), {false, 2, xUse::component, false}},
        {QStringLiteral("cpt_msk"), {false, 2, xUse::component, true}},
        {QStringLiteral("elm"), {true, 3, xUse::none, false}},
        {QStringLiteral("elmX"), {true, 4, xUse::none, false}},
        {QStringLiteral("elmY"), {true, 5, xUse::none, false}},
        {QStringLiteral("elm_x"), {true, 3, xUse::xPos, false}},
        {QStringLiteral("elm_y"), {true, 3, xUse::yPos, false}},
    };
    const auto found = table.constFind(type);
    if (found == table.cend())
        return false;
    out = found.value();
    return true;
}

bool isMasked(quint32 x, const QString &masks)
{
    // The numbers are compared as text, so x 5 is masked by "3/5" but not by "3/05".
    return masks.split(QLatin1Char('/')).contains(QString::number(x));
}

} // namespace

// iData stays null when host is null or does not implement IData, and every model read and write
// then fails.
recallFilter::recallFilter(uiDescContainer *uiDescs, QObject *host, QObject *parent)
    : QObject(parent)
    , iData(host ? qobject_cast<IData *>(host) : nullptr)
    , uiDescs(uiDescs)
{ }

// Each pair's address is shared by all its ids: {"ids":"0/1","address":"a"} appends {"0":"a"} and
// {"1":"a"}. Appends to what pairIds already holds and never fails.
bool recallFilter::expandModePairs(const QList<QVariantMap> &pairs, QList<QVariantMap> &pairIds)
{
    for (const QVariantMap &pair : pairs) {
        const QVariant address = pair.value(QStringLiteral("address"));
        const QStringList ids
            = pair.value(QStringLiteral("ids")).toString().split(QLatin1Char('/'));
        for (const QString &id : ids)
            pairIds.append({{id, address}});
    }
    return true;
}

bool recallFilter::buildFilterGroups(const QString &startId, const QString &endId,
    const QList<QMap<QString, QString>> &items, filterGroupTable &table)
{
    // Text that is not a decimal number reads as 0; when first exceeds last the Filter adds
    // nothing and still succeeds.
    const quint32 first = startId.toUInt(nullptr, 10);
    const quint32 last = endId.toUInt(nullptr, 10);
    if (first > last)
        return true;
    quint32 done = 0; // ids of this Filter so far
    quint32 given = 0; // "cpt_msk" numbers of this Filter used so far
    // The id runs in 64 bits so that a last of the largest quint32 ends the loop instead of
    // wrapping. done rises with each id, so with start_addr 10 the first three ids get x 10, 11,
    // 12.
    for (quint64 id = first; id <= last; ++id, ++done) {
        const QString group = QString::number(id);
        for (const QMap<QString, QString> &item : items) {
            itemType type{};
            // A failure returns at once, leaving in table the groups this call already appended;
            // loadGroups builds into a copy for that reason.
            if (!itemTypeOf(item.value(QStringLiteral("type")), type)) {
                qCDebug(lcUi).noquote() << "recallFilter::buildFilterGroups() unknown item type";
                return false;
            }
            const QStringList fields
                = item.value(QStringLiteral("address")).split(QLatin1Char('/'));
            if (fields.size() < type.fields) {
                qCDebug(lcUi).noquote() << "recallFilter::buildFilterGroups() address too short";
                return false;
            }
            const quint32 start = item.value(QStringLiteral("start_addr")).toUInt(nullptr, 10);
            quint32 x = start + done;
            // Each masked item takes the next value of given on each id. With start_addr 0 and
            // "msk_x" "1", the first id gets x 0, the second no map, and the third x 2.
            if (type.masked) {
                // A masked number is used up, so later ids move past it.
                x = start + given++;
                if (isMasked(x, item.value(QStringLiteral("msk_x"))))
                    continue;
            }
            QVariantMap map{{keyGroup, group}, {keyMem, fields.at(0)}};
            map.insert(keyCmd,
                type.element ? QStringLiteral("cmd_ElmPartial") : QStringLiteral("cmd_CptPartial"));
            // A component type adds x to the address's component: address "m/4" with x 2 gives
            // "6".
            map.insert(keyCpt,
                type.x == xUse::component ? QString::number(fields.at(1).toUInt() + x)
                                          : fields.at(1));
            if (type.element) {
                map.insert(keyElm, fields.at(2));
                const QVariant xText = QString::number(x);
                // Each axis takes x when the type names it, else its address part when the type
                // has enough fields, else noPosition.
                map.insert(keyX,
                    type.x == xUse::xPos   ? xText
                        : type.fields >= 4 ? QVariant(fields.at(3))
                                           : QVariant(noPosition));
                map.insert(keyY,
                    type.x == xUse::yPos   ? xText
                        : type.fields >= 5 ? QVariant(fields.at(4))
                                           : QVariant(noPosition));
            }
            // Groups are keyed by the id in decimal; two Filters covering the same id append to
            // one group.
            table[group].append(map);
        }
    }
    return true;
}

bool recallFilter::loadGroups(const QString &key, const QString &model, filterGroupTable &table)
{
    uiDescriptor *descriptor = nullptr;
    // The model name passes isSafeFileName before it reaches the descriptor lookup; a missing
    // container fails the same way.
    if (!isSafeFileName(model) || !uiDescs || !uiDescs->getDescriptor(&descriptor, model, key)) {
        qCDebug(lcUi).noquote() << "recallFilter::loadGroups() descriptor error";
        return false;
    }
    descItem filters;
    if (!descriptor->getFilters(filters))
        return false;
    filterGroupTable built;
    for (const descItem *filter : std::as_const(filters.children)) {
        const QString startId = filter->value(QStringLiteral("start_id"));
        descItem items;
        // Items are looked up by the Filter's start_id and applied to every id up to its end_id.
        if (!descriptor->getFilterItems(startId, items))
            return false;
        QList<QMap<QString, QString>> itemMaps;
        for (const descItem *item : std::as_const(items.children))
            itemMaps.append(*item);
        if (!buildFilterGroups(startId, filter->value(QStringLiteral("end_id")), itemMaps, built))
            return false;
    }
    // table is replaced only after every Filter built, so a failure leaves the caller's table as
    // it was.
    table = built;
    return true;
}

bool recallFilter::loadDeviceGroups(const QString &key, const QString &model)
{
    // Once the device table holds any group, later calls reuse it whatever key and model they
    // pass; an empty result is loaded again next time.
    return !filterGroups.isEmpty() || loadGroups(key, model, filterGroups);
}

bool recallFilter::loadModelGroups(const QString &key, const QString &model)
{
    // Cached by model name, so I/O devices of one model share the table loaded with the first
    // one's key.
    if (modelFilterGroups.contains(model))
        return true;
    filterGroupTable table;
    if (!loadGroups(key, model, table))
        return false;
    modelFilterGroups.insert(model, table);
    return true;
}

bool recallFilter::pageFlagToPartial(const QString &flag, bool &partial)
{
    // Page flags invert partial: "0" gives true, "1" false; any other text fails and leaves
    // partial untouched.
    if (flag != QLatin1String("0") && flag != QLatin1String("1"))
        return false;
    partial = flag == QLatin1String("0");
    return true;
}

bool recallFilter::groupFlag(const QList<QVariantMap> &maps, QString &flag)
{
    // The flag comes from the first map alone, yet every map must carry "partial" or the call
    // fails. No maps gives "0" and success.
    flag = QStringLiteral("0");
    for (int i = 0; i < maps.size(); ++i) {
        const auto partial = maps.at(i).constFind(keyPartial);
        if (partial == maps.at(i).cend())
            return false;
        if (i == 0)
            flag = partial->toBool() ? QStringLiteral("0") : QStringLiteral("1");
    }
    return true;
}

bool recallFilter::modelTextToFlags(const QString &text, QString &flags)
{
    // Each entry adds a comma before its inverted flag: "1/0" becomes ",0,1". An unknown entry,
    // including the single entry of an empty text, leaves a bare "," and stops. The result is
    // appended to flags.
    for (const QString &entry : text.split(QLatin1Char('/'))) {
        flags += QLatin1Char(',');
        if (entry == QLatin1String("1"))
            flags += QLatin1Char('0');
        else if (entry == QLatin1String("0"))
            flags += QLatin1Char('1');
        else
            break;
    }
    return true;
}

// {"1","0"} gives "0/1", an empty list an empty text; text is written only when all entries
// convert.
bool recallFilter::flagsToModelText(const QStringList &flags, QString &text)
{
    QStringList entries;
    for (const QString &flag : flags) {
        bool partial = false;
        if (!pageFlagToPartial(flag, partial))
            return false;
        entries << (partial ? QStringLiteral("1") : QStringLiteral("0"));
    }
    text = entries.join(QLatin1Char('/'));
    return true;
}

bool recallFilter::readGroup(const QString &scnNo, QList<QVariantMap> &maps, QString &flag)
{
    // maps goes in as the group's query and comes back as the model's answer, whose "partial"
    // values give the flag.
    QVariantMap keys{{keyScene, scnNo}};
    if (!iData || !iData->getList(cmdScenePartial, keys, maps)) {
        flag = QStringLiteral("0");
        return false;
    }
    return groupFlag(maps, flag);
}

bool recallFilter::pairSwitch(
    const QString &group, const QList<QVariantMap> &pairIds, bool &found, bool &on)
{
    found = false;
    // Only the first pair map naming the group counts; when none does, found stays false and on is
    // untouched.
    for (const QVariantMap &pair : pairIds) {
        if (!pair.contains(group))
            continue;
        found = true;
        QVariantMap prm;
        // The pair's address becomes a cmd_Prm query whose "val" tells whether the link is on.
        if (!pageValues::addressToPrmQuery(pair.value(group).toString(), prm))
            return false;
        if (!iData || !iData->get(QStringLiteral("cmd_Prm"), prm))
            return false;
        on = prm.value(QStringLiteral("val")).toBool();
        return true;
    }
    return true;
}

bool recallFilter::readSceneFilter(const QString &key, const QString &model, const QString &scnNo,
    const QList<QVariantMap> &pairIds, QString &enable, QString &filters, QString &modes,
    QString &ios)
{
    bool device = loadDeviceGroups(key, model);
    QString deviceFlags;
    if (device) {
        // Groups "0" up to count-1 are read, so the descriptor's ids are expected to run from 0
        // without gaps; an absent id is queried with an empty list.
        const int count = int(filterGroups.size());
        for (int d = 0; d < count; ++d) {
            if (d > 0) {
                deviceFlags += QLatin1Char(',');
                modes += QLatin1Char(',');
            }
            const QString group = QString::number(d);
            QList<QVariantMap> maps = filterGroups.value(group);
            QString flag;
            device = readGroup(scnNo, maps, flag);
            deviceFlags += flag;
            // A group whose read failed keeps its "0" flag and adds nothing to modes.
            if (!device)
                continue;
            bool found = false, on = false;
            device = pairSwitch(group, pairIds, found, on);
            // With groups 2 and 3 linked and on, and flag "1", deviceFlags gets "1,1" and modes
            // "1,2"; group 3 is not read itself.
            if (device && found && on) {
                // The second group of a linked pair follows the first.
                modes += QStringLiteral("1,2");
                deviceFlags += QLatin1Char(',') + flag;
                ++d;
            } else {
                modes += QLatin1Char('0');
            }
        }
        QVariantMap record{{keyScene, scnNo}};
        // Only the success of the cmd_ScnInfo read counts; the record it fills is dropped.
        device = device && iData && iData->get(cmdInfo, record);
    }
    QString pnl, scp;
    // Panel flags are added whether or not device groups loaded; pnl and scp begin with a comma,
    // so filters starts with "," when there are no device flags.
    readPanelFilters(scnNo, pnl, scp, modes);
    filters = deviceFlags + pnl + scp;
    if (!device) {
        // The filter is then reported disabled, ios is left as given, and the call still succeeds.
        enable = QStringLiteral("0");
        return true;
    }
    enable = QStringLiteral("1");
    return ioDevicesJson(scnNo, ios);
}

bool recallFilter::readPanelFilters(
    const QString &scnNo, QString &pnl, QString &scp, QString &modes)
{
    QVariantMap record{{keyScene, scnNo}};
    modes += panelModes;
    if (!iData || !iData->get(cmdPanelPartial, record)) {
        // The defaults mark every panel "0", which the page reads as partial.
        pnl = defaultPanelFlags;
        scp = defaultPhoneFlags;
        return false;
    }
    modelTextToFlags(record.value(QStringLiteral("scnPNLPartial")).toString(), pnl);
    modelTextToFlags(record.value(QStringLiteral("scnSCPPartial")).toString(), scp);
    return true;
}

bool recallFilter::ioDevices(QList<QVariantMap> &list)
{
    QVariantMap none;
    // cmd_IODev is listed with no keys, so every I/O device the model returns is listed.
    return iData && iData->getList(cmdIODev, none, list);
}

bool recallFilter::ioDevicesJson(const QString &scnNo, QString &ios)
{
    QList<QVariantMap> units;
    if (!ioDevices(units))
        return false;
    bool result = true;
    QStringList objects;
    for (const QVariantMap &unit : std::as_const(units)) {
        const QString model = unit.value(QStringLiteral("ioDevModel")).toString();
        // A unit whose groups do not load ends the loop with false; objects already built are
        // still returned in ios.
        if (!loadModelGroups(unit.value(QStringLiteral("ioDevDevice")).toString(), model)) {
            result = false;
            break;
        }
        const filterGroupTable &table = modelFilterGroups[model];
        QStringList flags, modes;
        result = true;
        for (int g = 0; g < int(table.size()); ++g) {
            QList<QVariantMap> maps = table.value(QString::number(g));
            for (QVariantMap &map : maps) {
                // Each group's cached maps are copied and aimed at this unit's mem, with a
                // placeholder partial for the model's answer to replace.
                map.insert(keyMem, unit.value(keyMem));
                map.insert(keyPartial, false);
            }
            QString flag;
            QVariantMap keys{{keyScene, scnNo}};
            // iData is non-null here because ioDevices succeeded. A failed read stops this unit's
            // groups, but its object is still added with the flags read so far.
            if (!iData->getList(cmdScenePartial, keys, maps)) {
                result = false;
                break;
            }
            groupFlag(maps, flag);
            flags << flag;
            // I/O device groups have no linked pairs, so every mode is "0".
            modes << QStringLiteral("0");
        }
        // scnList is indexed by scene number; a number past its end or an empty entry gives enable
        // "0".
        const quint16 number = quint16(scnNo.toUInt());
        const bool enabled
            = !unit.value(QStringLiteral("scnList")).toStringList().value(number).isEmpty();
        objects << jsonReply(R"({"guid":"%1","filters":"%2","enable":"%3","modes":"%4"})")
                       .text(unit.value(QStringLiteral("ioDevDevice")).toString())
                       .text(flags.join(QLatin1Char(',')))
                       .text(enabled ? QStringLiteral("1") : QStringLiteral("0"))
                       .text(modes.join(QLatin1Char(',')))
                       .toString();
    }
    ios = objects.join(QLatin1Char(','));
    return result;
}

bool recallFilter::componentsToPartial(
    const QString &key, const QString &model, const QStringList &flags, QList<QVariantMap> &list)
{
    if (!loadDeviceGroups(key, model))
        return false;
    // Flag i applies to group "i"; flags without a group are skipped, and a bad flag fails after
    // earlier groups were appended.
    for (int i = 0; i < flags.size(); ++i) {
        const auto group = filterGroups.constFind(QString::number(i));
        if (group == filterGroups.cend())
            continue;
        bool partial = false;
        if (!pageFlagToPartial(flags.at(i), partial))
            return false;
        // Each map is copied so the cached table keeps its own values.
        for (QVariantMap map : group.value()) {
            map.insert(keyPartial, partial);
            list.append(map);
        }
    }
    return true;
}

bool recallFilter::ioDevicesToPartial(const QDomNodeList &ios, QList<QVariantMap> &list)
{
    QList<QVariantMap> units;
    if (!ioDevices(units))
        return false;
    for (int n = 0; n < ios.size(); ++n) {
        const QDomElement io = ios.at(n).toElement();
        // The first "io" element without attributes ends the whole walk with success.
        if (io.attributes().isEmpty())
            return true;
        const QString guid = io.attribute(QStringLiteral("guid"));
        const QString model = io.attribute(QStringLiteral("model"));
        // Groups load before the device is looked up, so an unknown guid whose model cannot load
        // fails the call, while one that loads is just skipped.
        if (!loadModelGroups(guid, model))
            return false;
        QVariant mem;
        // When several devices share the guid, the last one's mem is taken.
        for (const QVariantMap &unit : std::as_const(units)) {
            if (unit.value(QStringLiteral("ioDevDevice")).toString() == guid)
                mem = unit.value(keyMem);
        }
        if (!mem.isValid())
            continue;
        const filterGroupTable &table = modelFilterGroups[model];
        const QStringList flags = io.attribute(QStringLiteral("filters")).split(QLatin1Char(','));
        // Flags are read up to the first empty entry: "0,1,,0" handles groups 0 and 1 only.
        for (int i = 0; i < flags.size() && !flags.at(i).isEmpty(); ++i) {
            bool partial = false;
            if (!pageFlagToPartial(flags.at(i), partial))
                return false;
            for (QVariantMap map : table.value(QString::number(i))) {
                map.insert(keyMem, mem);
                map.insert(keyPartial, partial);
                list.append(map);
            }
        }
    }
    return true;
}

bool recallFilter::writePanelPartial(const QString &scnNo, const QStringList &pnl,
    const QStringList &scp, const QStringList &mp3, const QVariantMap &tags)
{
    if (!iData)
        return false;
    QVariantMap record{{keyScene, scnNo}};
    // The record starts from what cmd_ScnInfo returns, so its other fields are written back as
    // read; the read's result is not checked.
    iData->get(cmdInfo, record);
    const QPair<const QStringList *, const char *> texts[]
        = {{&pnl, "scnPNLPartial"}, {&scp, "scnSCPPartial"}, {&mp3, "scnMP3Partial"}};
    // A list that fails to convert leaves that key as read.
    for (const auto &[flags, key] : texts) {
        QString text;
        if (flagsToModelText(*flags, text))
            record.insert(QLatin1String(key), text);
    }
    // Tags go in last, so a tag sharing a record key replaces it.
    record.insert(tags);
    return iData->set(cmdPanelPartial, record);
}
