// What one library holds for one panel: the dimmer settings and the
// assignment of each switch and level item, written from a page and read
// back for it.

#include "ntvcmd_pnl.h"

#include "assignTypes.h"
#include "interfaces.h"
#include "jsonText.h"
#include "mapGetters.h"
#include "pageValues.h"
#include "stringHelpers.h"

#include <QDomNodeList>

#include <array>

namespace {

// Model command names for the dimmer settings, the list of a panel's items and one item's
// assignment; keyAssign is the key of the assignment code.
const QString cmdDimmer = QStringLiteral("cmd_PnlDimmer");
const QString cmdItem = QStringLiteral("cmd_PnlItem");
const QString cmdPrm = QStringLiteral("cmd_PnlPrm");
const QString keyAssign = QStringLiteral("pnlAssign");

// %1 to %3 are the request's guid, id and no, %4 to %8 the five dimmer texts, %9 and %10 the
// switch and level arrays, and %11 the result; replyLib fills them in that order.
const QString setReply = QStringLiteral(
    R"({"cmd":"set_pnl_lib_reply", "guid":"%1", "id":"%2", "no":"%3", "led":"%4", "inactive":"%5", "inactive_led":"%6", "inactive_time":"%7", "lock":"%8", "s":[%9], "v":[%10], "result":"%11"})");
const QString getReply = QStringLiteral(
    R"({"cmd":"get_pnl_lib_reply", "guid":"%1", "id":"%2", "no":"%3", "led":"%4", "inactive":"%5", "inactive_led":"%6", "inactive_time":"%7", "lock":"%8", "s":[%9], "v":[%10], "result":"%11"})");
const QString switchObject = QStringLiteral(
    R"({"target":"%1", "type":"%2", "prm":"%3", "prm2":"%4", "selector":"%5", "v":[%6]})");
const QString levelObject = QStringLiteral(
    R"({"target":"%1", "type":"%2", "prm":"%3", "prm2":"%4", "upper":"%5", "lower":"%6", "mute":"%7", "nominal":"%8", "nominal_val":"%9", "nominal_led":"%10", "sens":"%11", "accel":"%12"})");

// The page's dimmer attributes, in the replies' order.
const char *const dimmerAttributes[] = {"led", "inactive", "inactive_led", "inactive_time", "lock"};
// The level attributes of a level item's object after its four names.
const char *const levelAttributes[]
    = {"upper", "lower", "mute", "nominal", "nominal_val", "nominal_led", "sens", "accel"};

const std::array<const char *, 3> sensitivityNames = {"Fast", "Mid", "Slow"};

// The panel's codes as stored in the model's pnlAssign field; codeOf maps each assignment kind
// onto one of them.
enum assignCode : quint32 {
    noAssign = 0,
    switchPrm = 1,
    levelPrm = 2,
    presetRecall = 3,
    songPlay = 5,
    songPause = 6
};

// The wall panel's own code of each kind of assignment.
assignCode codeOf(assignTypes::kind what)
{
    // assignTypes::codeOf looks the kind up in this table of panel codes.
    static constexpr assignTypes::codeTable codes{
        noAssign, switchPrm, levelPrm, presetRecall, songPlay, songPause};
    return assignCode(assignTypes::codeOf(what, codes));
}

QString nameOfCode(quint32 code)
{
    // Returns the page name of the first switch row with this code, skipping switchPrm rows, which
    // switchPrmToUi names instead; an unknown code gives an empty name.
    for (const assignTypes::row &row : assignTypes::switchRows) {
        if (codeOf(row.what) == code && row.what != assignTypes::kind::switchPrm)
            return QLatin1String(row.name);
    }
    return QString();
}

// A page's panel LED number counts from 1, the model's from 0.
bool ledFromPage(const QString &text, quint32 &led)
{
    quint32 number = 0;
    // Page LED "1" becomes model 0 and "4" becomes 3; "0" and non-numbers are refused and leave
    // led untouched.
    if (!readDecimalNumber(text, number) || number < 1)
        return false;
    led = number - 1;
    return true;
}

QString flagText(bool flag)
{
    return flag ? QStringLiteral("1") : QStringLiteral("0");
}

QString switchJson(const QStringList &texts)
{
    jsonReply reply(switchObject);
    for (const QString &text : texts)
        reply.text(text);
    // The five texts fill %1 to %5, and an empty raw text fills %6, leaving "v":[].
    return reply.raw(QString()).toString();
}

QString levelJson(const QStringList &texts)
{
    jsonReply reply(levelObject);
    for (const QString &text : texts)
        reply.text(text);
    // Expects the twelve texts in levelObject's order.
    return reply.toString();
}

} // namespace

bool ntvcmd_pnl::textToWaitTime(const QString &text, QTime &time)
{
    // The last three characters are the unit and the rest is the count: "90sec" gives 0:01:30 and
    // "120min" gives 2:00:00, while "3600sec" and "1440min", a full hour and a full day, are
    // refused.
    const QString unit = text.right(3);
    quint32 n = 0;
    // qMin keeps chopped from removing more characters than the text holds.
    if (!readDecimalNumber(text.chopped(qMin<qsizetype>(3, text.size())), n))
        return false;
    if (unit == QLatin1String("sec") && n < 3600)
        time = QTime(0, int(n / 60), int(n % 60));
    else if (unit == QLatin1String("min") && n < 1440)
        time = QTime(int(n / 60), int(n % 60), 0);
    else
        return false;
    return true;
}

// Seconds that minutes cannot show keep the whole time in seconds.
QString ntvcmd_pnl::waitTimeToText(const QTime &time)
{
    // 0:01:30 gives "90sec", 2:00:00 gives "120min", and 0:00:00 gives "0sec".
    if (time.second() != 0 || (time.hour() == 0 && time.minute() == 0))
        return QStringLiteral("%1sec").arg(time.hour() * 3600 + time.minute() * 60 + time.second());
    return QStringLiteral("%1min").arg(time.hour() * 60 + time.minute());
}

bool ntvcmd_pnl::textToSensitivity(const QString &text, quint32 &value)
{
    for (size_t i = 0; i < sensitivityNames.size(); ++i) {
        if (text == QLatin1String(sensitivityNames[i])) {
            value = quint32(i);
            return true;
        }
    }
    return false;
}

bool ntvcmd_pnl::sensitivityToText(quint32 value, QString &text)
{
    // Values past the table's end, 3 and up, have no name and fail.
    if (value >= sensitivityNames.size())
        return false;
    text = QLatin1String(sensitivityNames[value]);
    return true;
}

bool ntvcmd_pnl::panelKeys(const QDomElement &args, QVariantMap &keys) const
{
    int slot = 0;
    QString id;
    quint32 panel = 0;
    // readSlot turns the page's slot text into the slot and its library id. The guid attribute
    // becomes devUID, which each item record later overrides with its target.
    if (!readSlot(attribute(args, "no"), slot, id)
        || !readDecimalNumber(attribute(args, "id"), panel))
        return false;
    keys = {{QStringLiteral("libID"), id}, {QStringLiteral("pnlNo"), panel},
        {QStringLiteral("devUID"), attribute(args, "guid")}};
    return true;
}

// --- set_pnl_lib ---------------------------------------------------------------

// Everything is read and checked first; the slot's own library is then
// recalled, so the other panels keep what that library holds, and only what
// differs is written before the store.
bool ntvcmd_pnl::setLib(const QDomElement &args, const QString &htmlType)
{
    QVariantMap keys;
    QVariantMap dimmer;
    QStringList switches;
    QStringList levels;
    QList<QVariantMap> items;
    int count = 0;
    // Each step runs only when the previous one succeeded; count is how many items the panel has
    // in the model.
    bool success = iData && panelKeys(args, keys) && dimmerFromPage(args, keys, dimmer)
        && itemCount(keys, count);
    // Items are taken from the whole request document, not just args: all "s" elements first,
    // numbered from 0, then all "v" elements continuing the numbering.
    const QDomDocument request = args.ownerDocument();
    const QDomNodeList switchElements = request.elementsByTagName(QStringLiteral("s"));
    for (int i = 0; success && i < switchElements.size(); ++i) {
        QVariantMap item;
        // An item number must stay below count: with count 6, four switches and three levels fail
        // at the seventh item.
        success = items.size() < count
            && setSwitchItem(
                switchElements.at(i).toElement(), keys, quint32(items.size()), item, switches);
        // A failed item is appended too, but the loops stop and success stays false, so it is
        // never written.
        items.append(item);
    }
    const QDomNodeList levelElements = request.elementsByTagName(QStringLiteral("v"));
    for (int i = 0; success && i < levelElements.size(); ++i) {
        QVariantMap item;
        success = items.size() < count
            && setLevelItem(
                levelElements.at(i).toElement(), keys, quint32(items.size()), item, levels);
        items.append(item);
    }
    // Nothing reaches the model before this line; from here on, a failure stops the later writes
    // and the store.
    success = success && ensureLib(keys, false) && writeDimmer(dimmer);
    for (int i = 0; success && i < items.size(); ++i)
        success = itemDiffers(items[i]);
    if (success) {
        QVariantMap store = keys;
        // The store is sent only after the dimmer and every item were written or found unchanged.
        success = iData->set(QStringLiteral("cmd_PnlStore"), store);
    }
    QStringList echo;
    // The reply echoes the dimmer attributes as the page sent them, not as they were parsed.
    for (const char *name : dimmerAttributes)
        echo << attribute(args, name);
    replyLib(setReply, args, echo, switches, levels, success, htmlType);
    return success;
}

// A text the pages do not write takes the model's first LED, an active
// panel or no wait; only the lock must be said.
bool ntvcmd_pnl::dimmerFromPage(
    const QDomElement &args, const QVariantMap &keys, QVariantMap &dimmer)
{
    bool lock = false;
    // A missing or unreadable lock refuses the whole set request.
    if (!pageValues::textToBool(attribute(args, "lock"), lock))
        return false;
    quint32 led = 0;
    quint32 inactiveLed = 0;
    bool inactive = false;
    QTime waitTime(0, 0, 0);
    // These results are ignored, so a missing or bad value keeps the default set above: led "0"
    // leaves LED 0, and inactive_time "5hrs" leaves 0:00:00.
    ledFromPage(attribute(args, "led"), led);
    ledFromPage(attribute(args, "inactive_led"), inactiveLed);
    pageValues::textToBool(attribute(args, "inactive"), inactive);
    textToWaitTime(attribute(args, "inactive_time"), waitTime);
    // The dimmer record is the panel keys plus the five settings.
    dimmer = keys;
    dimmer.insert({{QStringLiteral("pnlLed"), led}, {QStringLiteral("pnlInactiveMode"), inactive},
        {QStringLiteral("pnlInactiveLed"), inactiveLed},
        {QStringLiteral("pnlInactiveWaitTime"), waitTime}, {QStringLiteral("pnlPanelLock"), lock}});
    return true;
}

bool ntvcmd_pnl::writeDimmer(QVariantMap &dimmer)
{
    return writeIfDiffers(cmdDimmer, dimmer);
}

bool ntvcmd_pnl::itemDiffers(QVariantMap &item)
{
    return writeIfDiffers(cmdPrm, item);
}

bool ntvcmd_pnl::itemCount(const QVariantMap &keys, int &count)
{
    QVariantMap request = keys;
    QList<QVariantMap> list;
    // The request map is a copy because getList takes it by non-const reference; an empty list
    // makes count 0 and lets no item through.
    if (!iData->getList(cmdItem, request, list))
        return false;
    count = int(list.size());
    return true;
}

bool ntvcmd_pnl::setSwitchItem(const QDomElement &element, const QVariantMap &keys, quint32 number,
    QVariantMap &item, QStringList &echo)
{
    // An unknown type name refuses the item before anything is echoed.
    const assignTypes::row *type
        = assignTypes::find(assignTypes::switchRows, attribute(element, "type"));
    if (!type)
        return false;
    QStringList texts;
    for (const char *name : {"target", "type", "prm", "prm2", "selector"})
        texts << attribute(element, name);
    // The page's texts are echoed before the item is converted, so the item still shows in the
    // reply if a later step fails.
    echo << switchJson(texts);

    item = keys;
    // devUID is replaced by the item's own target, and pnlPrmNo is always 0 here.
    item.insert({{QStringLiteral("devUID"), attribute(element, "target")},
        {QStringLiteral("pnlItemNo"), number}, {QStringLiteral("pnlPrmNo"), 0u},
        {keyAssign, quint32(codeOf(type->what))}});
    switch (codeOf(type->what)) {
    case switchPrm: {
        QString key;
        // type->channel names the attribute that holds the channel text for this row's key.
        pageValues::switchNameToKey(type->name, attribute(element, type->channel), key);
        item.insert(QStringLiteral("addrIdName"), key);
        // The level test is false inside this case, so no limits are read for a switch.
        return resolveItemPrm(element, codeOf(type->what) == levelPrm, type->sendKind, item);
    }
    case presetRecall: {
        quint32 preset = 0;
        // A preset number that is not decimal refuses the item.
        if (!readDecimalNumber(attribute(element, "prm"), preset))
            return false;
        item.insert(QStringLiteral("scnNo"), preset);
        return true;
    }
    case songPlay:
        return pageValues::setSdPlayPrm({{QStringLiteral("prm"), attribute(element, "prm")}}, item);
    case songPause:
        return pageValues::setSdPausePrm({}, item);
    // noAssign and any other code keep only the keys and the assignment code.
    default:
        return true;
    }
}

bool ntvcmd_pnl::setLevelItem(const QDomElement &element, const QVariantMap &keys, quint32 number,
    QVariantMap &item, QStringList &echo)
{
    // A wall panel's level control always carries a type name.
    const assignTypes::row *type
        = assignTypes::find(assignTypes::levelRows, attribute(element, "type"));
    // An empty type name refuses a level item even when the row exists.
    if (!type || !*type->name)
        return false;
    QStringList texts;
    for (const char *name : {"target", "type", "prm", "prm2"})
        texts << attribute(element, name);
    for (const char *name : levelAttributes)
        texts << attribute(element, name);
    echo << levelJson(texts);

    item = keys;
    item.insert({{QStringLiteral("devUID"), attribute(element, "target")},
        {QStringLiteral("pnlItemNo"), number}, {QStringLiteral("pnlPrmNo"), 0u},
        {keyAssign, quint32(codeOf(type->what))}});
    // An unassigned level keeps only the keys; its limit attributes are echoed but not checked.
    if (codeOf(type->what) == noAssign)
        return true;
    QString key;
    pageValues::levelNameToKey(type->name, attribute(element, type->channel), key);
    item.insert(QStringLiteral("addrIdName"), key);
    // Only a levelPrm assignment has its limits read from the page.
    return resolveItemPrm(element, codeOf(type->what) == levelPrm, type->sendKind, item);
}

bool ntvcmd_pnl::resolveItemPrm(
    const QDomElement &element, bool level, int sendKind, QVariantMap &item)
{
    QVariantMap uiPrm;
    // itemAddress fills the address keys and uiPrm, which levelValuesToModel then uses to convert
    // the page's value texts.
    return itemAddress(element, sendKind, item, uiPrm)
        && (!level || levelValuesToModel(element, uiPrm, item));
}

bool ntvcmd_pnl::levelValuesToModel(
    const QDomElement &element, const QVariantMap &uiPrm, QVariantMap &item)
{
    float upper = 0;
    float lower = 0;
    float nominal = 0;
    bool mute = false;
    bool nominalOn = false;
    bool acceleration = false;
    quint32 nominalPos = 0;
    quint32 sensitivity = 0;
    // Every level attribute is required; the first one that is missing or unreadable refuses the
    // item, and nothing is inserted.
    if (!pageValues::textToValue(uiPrm, attribute(element, "upper"), upper)
        || !pageValues::textToValue(uiPrm, attribute(element, "lower"), lower)
        || !pageValues::textToValue(uiPrm, attribute(element, "nominal_val"), nominal)
        || !pageValues::textToBool(attribute(element, "mute"), mute)
        || !pageValues::textToBool(attribute(element, "nominal"), nominalOn)
        || !pageValues::textToBool(attribute(element, "accel"), acceleration)
        || !ledFromPage(attribute(element, "nominal_led"), nominalPos)
        || !textToSensitivity(attribute(element, "sens"), sensitivity))
        return false;
    item.insert({{QStringLiteral("upperLimit"), upper}, {QStringLiteral("lowerLimit"), lower},
        {QStringLiteral("nominalVal"), nominal}, {QStringLiteral("mute"), mute},
        {QStringLiteral("nominalOn"), nominalOn}, {QStringLiteral("accelaration"), acceleration},
        {QStringLiteral("nominalPos"), nominalPos}, {QStringLiteral("sensitivity"), sensitivity}});
    return true;
}

// --- get_pnl_lib ---------------------------------------------------------------

bool ntvcmd_pnl::getLib(const QDomElement &args, const QString &htmlType)
{
    QVariantMap keys;
    // Five empty texts, so a failed read still fills %4 to %8 with empty strings.
    QStringList dimmer(5); // empty until read
    QStringList switches;
    QStringList levels;
    QList<QVariantMap> items;
    // Any failed step leaves the dimmer texts empty and sends no items in the reply.
    bool success
        = iData && panelKeys(args, keys) && ensureLib(keys, true) && readDimmer(keys, dimmer);
    if (success) {
        QVariantMap request = keys;
        success = iData->getList(cmdItem, request, items);
    }
    // The list index is the item number, so switches and levels share one numbering as in setLib.
    // Reading stops at the first failure, and the objects built so far are still sent.
    for (int i = 0; success && i < items.size(); ++i) {
        quint32 type = 0;
        // An item without a readable type fails the read.
        if (!getMapUInt(type, items.at(i), "pnlItemType"))
            success = false;
        else if (type == 0)
            success = switchItemToJson(keys, quint32(i), switches);
        else
            success = levelItemToJson(keys, quint32(i), levels);
    }
    replyLib(getReply, args, dimmer, switches, levels, success, htmlType);
    return success;
}

bool ntvcmd_pnl::readDimmer(const QVariantMap &keys, QStringList &texts)
{
    QVariantMap dimmer = keys;
    quint32 led = 0;
    quint32 inactiveLed = 0;
    bool inactive = false;
    bool lock = false;
    QTime waitTime;
    // Every field must be present and the wait time valid, or texts is left as it was.
    if (!iData->get(cmdDimmer, dimmer) || !getMapUInt(led, dimmer, "pnlLed")
        || !getMapBool(inactive, dimmer, "pnlInactiveMode")
        || !getMapUInt(inactiveLed, dimmer, "pnlInactiveLed")
        || !getMapTime(waitTime, dimmer, "pnlInactiveWaitTime") || !waitTime.isValid()
        || !getMapBool(lock, dimmer, "pnlPanelLock"))
        return false;
    // Model LEDs count from 0 and the page's from 1; quint64 keeps the largest quint32 from
    // wrapping to 0.
    texts = {QString::number(quint64(led) + 1), flagText(inactive),
        QString::number(quint64(inactiveLed) + 1), waitTimeToText(waitTime), flagText(lock)};
    return true;
}

// The item's object goes out whatever its outcome, so the page sees how far
// the reading came.
bool ntvcmd_pnl::switchItemToJson(const QVariantMap &keys, quint32 number, QStringList &out)
{
    // The lookup keys omit devUID, so the target in the object is whatever the model's get puts
    // into stored.
    QVariantMap stored{{QStringLiteral("libID"), keys.value(QStringLiteral("libID"))},
        {QStringLiteral("pnlNo"), keys.value(QStringLiteral("pnlNo"))},
        {QStringLiteral("pnlItemNo"), number}, {QStringLiteral("pnlPrmNo"), 0u}};
    bool success = iData->get(cmdPrm, stored);
    QString type, prm, prm2;
    quint32 code = noAssign;
    // An item with no pnlAssign key counts as noAssign.
    if (success && stored.contains(keyAssign))
        success = getMapUInt(code, stored, "pnlAssign");
    if (success) {
        switch (code) {
        case switchPrm:
            // switchPrmToUi gives the type and both parameter texts.
            success = switchPrmToUi(stored, type, prm, prm2);
            break;
        case presetRecall:
            type = nameOfCode(code);
            prm = stored.value(QStringLiteral("scnNo")).toString();
            break;
        case songPlay:
            type = nameOfCode(code);
            success = pageValues::mp3KeysToText(stored, prm);
            break;
        case noAssign:
        case songPause:
            type = nameOfCode(code);
            break;
        default:
            break; // a level's or a selection's code has no switch name
        }
    }
    // The selector is always "0".
    out << switchJson(
        {stored.value(QStringLiteral("devUID")).toString(), type, prm, prm2, QStringLiteral("0")});
    return success;
}

bool ntvcmd_pnl::levelItemToJson(const QVariantMap &keys, quint32 number, QStringList &out)
{
    QVariantMap stored = keys;
    stored.insert({{QStringLiteral("pnlItemNo"), number}, {QStringLiteral("pnlPrmNo"), 0u}});
    bool success = iData->get(cmdPrm, stored);
    quint32 code = noAssign;
    if (success && stored.contains(keyAssign))
        success = getMapUInt(code, stored, "pnlAssign");
    // Twelve empty texts stand for a failed read and for any code other than noAssign and
    // levelPrm.
    QStringList texts(12);
    // The defaults are 10db upper, 0db lower, no mute, no nominal, a 0db nominal value, LED 4, Mid
    // sensitivity and acceleration on.
    if (success && code == noAssign) {
        // What an unassigned level control does when it is assigned.
        texts = {QString(), QStringLiteral("No Assign"), QString(), QString(),
            QStringLiteral("10db"), QStringLiteral("0db"), QStringLiteral("0"), QStringLiteral("0"),
            QStringLiteral("0db"), QStringLiteral("4"), QStringLiteral("Mid"), QStringLiteral("1")};
    } else if (success && code == levelPrm) {
        success = levelPrmToUi(stored, texts);
    }
    out << levelJson(texts);
    return success;
}

// `texts` in the level object's order; the names may stay empty when the key
// names no level, the values may not.
bool ntvcmd_pnl::levelPrmToUi(const QVariantMap &stored, QStringList &texts)
{
    QString id;
    // Without the parameter's UI id nothing can be named or converted, so the item fails.
    if (!findUiPrmId(stored, id))
        return false;
    QString type, prm, prm2;
    // Send ids are named with the stored channel and give two parameter texts; other ids give one
    // and leave prm2 empty.
    if (id.contains(QLatin1String("send")))
        pageValues::keyToSendLevelName(id, stored, type, prm, prm2);
    else
        pageValues::keyToLevelName(id, type, prm);

    QVariantMap uiPrm;
    float upper = 0, lower = 0, nominal = 0;
    bool acceleration = false;
    quint32 sensitivity = 0;
    quint32 nominalPos = 0;
    QString upperText, lowerText, nominalText, sens;
    // getUiPrm fetches the parameter's description for this device and model, which valueToText
    // needs to turn the stored floats into page texts.
    if (!getUiPrm(devUID, devModel, id, uiPrm) || !getMapFloat(upper, stored, "upperLimit")
        || !getMapFloat(lower, stored, "lowerLimit") || !getMapFloat(nominal, stored, "nominalVal")
        || !pageValues::valueToText(uiPrm, upper, upperText)
        || !pageValues::valueToText(uiPrm, lower, lowerText)
        || !pageValues::valueToText(uiPrm, nominal, nominalText)
        || !getMapBool(acceleration, stored, "accelaration")
        || !getMapUInt(sensitivity, stored, "sensitivity") || !sensitivityToText(sensitivity, sens)
        || !getMapUInt(nominalPos, stored, "nominalPos"))
        return false;
    // mute and nominalOn are optional: when missing or unreadable they go out as empty texts
    // instead of failing.
    const auto flag = [&](const char *key) {
        bool value = false;
        return getMapBool(value, stored, key) ? flagText(value) : QString();
    };
    texts = {stored.value(QStringLiteral("devUID")).toString(), type, prm, prm2, upperText,
        lowerText, flag("mute"), flag("nominalOn"), nominalText,
        QString::number(quint64(nominalPos) + 1), sens, flagText(acceleration)};
    return true;
}

void ntvcmd_pnl::replyLib(const QString &templateText, const QDomElement &args,
    const QStringList &dimmer, const QStringList &switches, const QStringList &levels, bool success,
    const QString &htmlType)
{
    jsonReply reply(templateText);
    // guid, id and no are echoed from the request, not taken from the keys.
    reply.text(attribute(args, "guid")).text(attribute(args, "id")).text(attribute(args, "no"));
    for (const QString &text : dimmer)
        reply.text(text);
    // The switch and level arrays go in raw because their objects are already JSON.
    emit signalNotify(reply.raw(jsonArrayItems(switches))
                          .raw(jsonArrayItems(levels))
                          .text(resultText(success))
                          .toString(),
        htmlType);
}
