// What one smartphone-panel library holds: four pages, each with a template,
// a label and its switch and level items, read back for a page and written
// from one.

#include "ntvcmd_scp.h"

#include "interfaces.h"
#include "jsonText.h"
#include "libSlots.h"
#include "mapGetters.h"
#include "pageValues.h"

#include <QDomNodeList>

namespace {

const QString cmdPage = QStringLiteral("cmd_ScpPage");
const QString cmdItem = QStringLiteral("cmd_ScpItem");
const QString keyId = QStringLiteral("libID");
const QString keyDevice = QStringLiteral("devUID");
const QString keyPage = QStringLiteral("scpPage");
const QString keyIndex = QStringLiteral("scpPrmIndex");
const QString keyTemplate = QStringLiteral("scpPageType");
const QString keyCode = QStringLiteral("scpType");
const QString keyName = QStringLiteral("name");
const QString keyPrmId = QStringLiteral("addrIdName");
const QString noAssign = QStringLiteral("No Assign");

const QString getReply = QStringLiteral(
    R"({"cmd":"get_iphone_lib_reply", "guid":"%1", "result":"%2","no":"%3","p":[%4]})");
const QString setReply = QStringLiteral(
    R"({"cmd":"set_iphone_lib_reply", "guid":"%1", "result":"%2","no":"%3","p":[%4]})");
const QString pageObject = QStringLiteral(R"({"template":"%1","label":"%2","s":[%3], "v":[%4]})");
const QString switchObject
    = QStringLiteral(R"({"target":"%1","type":"%2","prm":"%3","prm2":"%4","label":"%5"})");
const QString levelObject = QStringLiteral(
    R"({"target":"%1","type":"%2","prm":"%3","prm2":"%4","upper":"%5","lower":"%6","label":"%7"})");

// The smartphone panel's own numbering of what an item is assigned to.
enum code : quint32 { none = 0, switchPrm = 1, levelPrm = 2, recall = 3, play = 4, pause = 5 };

quint32 codeOf(assignTypes::kind what)
{
    static constexpr assignTypes::codeTable codes{none, switchPrm, levelPrm, recall, play, pause};
    return assignTypes::codeOf(what, codes);
}

QString attribute(const QDomElement &element, const char *name)
{
    return element.attribute(QLatin1String(name));
}

QString label(const QDomElement &element)
{
    return pageValues::unescapeQuot(attribute(element, "label"));
}

// An item's object: its texts in the object's order, the label last.
QString itemJson(const QString &form, const QStringList &texts, const QString &itemLabel)
{
    jsonReply reply(form);
    for (const QString &text : texts)
        reply.text(text);
    return reply.label(itemLabel).toString();
}

QString switchEcho(const QDomElement &element)
{
    QStringList texts;
    for (const char *name : {"target", "type", "prm", "prm2"})
        texts << attribute(element, name);
    return itemJson(switchObject, texts, label(element));
}

QString levelEcho(const QDomElement &element)
{
    QStringList texts;
    for (const char *name : {"target", "type", "prm", "prm2", "upper", "lower"})
        texts << attribute(element, name);
    return itemJson(levelObject, texts, label(element));
}

QString pageJson(const QString &templateText, const QString &pageLabel, const QStringList &switches,
    const QStringList &levels)
{
    return jsonReply(pageObject)
        .text(templateText)
        .label(pageLabel)
        .raw(jsonArrayItems(switches))
        .raw(jsonArrayItems(levels))
        .toString();
}

// Each "p" of the request as the pages sent it, every page and every item; a
// child other than "s" or "v" ends its page's items. False, `echo` emptied,
// as soon as it grows past what one reply to a page may hold: a frame can
// carry hundreds of thousands of empty pages, each echoed ten times its size.
bool echoOf(const QDomNodeList &pages, QStringList &echo)
{
    qsizetype size = 0; // UTF-16 units, never more than the UTF-8 bytes
    const auto fits = [&size](const QString &object) {
        size += object.size() + 1;
        return size <= pageReplyCap;
    };
    for (int i = 0; i < pages.size(); ++i) {
        const QDomElement page = pages.at(i).toElement();
        QStringList switches;
        QStringList levels;
        for (QDomNode child = page.firstChild(); !child.isNull(); child = child.nextSibling()) {
            const QDomElement element = child.toElement();
            const bool isSwitch = element.tagName() == QLatin1String("s");
            if (!isSwitch && element.tagName() != QLatin1String("v"))
                break;
            const QString object = isSwitch ? switchEcho(element) : levelEcho(element);
            (isSwitch ? switches : levels) << object;
            if (!fits(object)) {
                echo.clear();
                return false;
            }
        }
        echo << pageJson(attribute(page, "template"), label(page), switches, levels);
        if (!fits(echo.last())) {
            echo.clear();
            return false;
        }
    }
    return true;
}

} // namespace

bool ntvcmd_scp::libraryKeys(const QDomElement &args, QVariantMap &keys) const
{
    int slot = 0;
    QString id;
    if (!readSlot(attribute(args, "no"), slot, id))
        return false;
    keys = {{keyId, id}, {keyDevice, attribute(args, "guid")}};
    return true;
}

// --- get_iphone_lib --------------------------------------------------------------

bool ntvcmd_scp::getLib(const QDomElement &args, const QString &htmlType)
{
    QVariantMap keys;
    QStringList pages;
    const bool success
        = iData && libraryKeys(args, keys) && ensureLib(keys, true) && pagesToJson(keys, pages);
    emit signalNotify(jsonReply(getReply)
                          .text(attribute(args, "guid"))
                          .text(resultText(success))
                          .text(attribute(args, "no"))
                          .raw(jsonArrayItems(pages))
                          .toString(),
        htmlType);
    return success;
}

// A page that cannot be shown is left out and makes the whole answer fail,
// wherever it stands.
bool ntvcmd_scp::pagesToJson(const QVariantMap &keys, QStringList &out)
{
    QVariantMap request = keys;
    QList<QVariantMap> pages;
    if (!iData->getList(cmdPage, request, pages))
        return false;
    bool success = true;
    for (const QVariantMap &page : pages) {
        quint32 number = 0;
        if (!getMapUInt(number, page, "scpPage"))
            return false;
        QString templateText = page.value(keyTemplate).toString();
        quint16 templateNo = 0;
        quint16 switches = 0;
        quint16 levels = 0;
        const bool known = templateText.isEmpty()
            ? scpTemplateName(0, templateText, switches, levels)
            : scpTemplateNo(templateText, templateNo, switches, levels);
        QStringList switchTexts;
        QStringList levelTexts;
        if (!known || !itemsToJson(keys, number, switches, levels, switchTexts, levelTexts)) {
            success = false;
            continue;
        }
        out << pageJson(templateText, page.value(keyName).toString(), switchTexts, levelTexts);
    }
    return success;
}

bool ntvcmd_scp::itemsToJson(const QVariantMap &keys, quint32 page, int switches, int levels,
    QStringList &switchOut, QStringList &levelOut)
{
    QVariantMap request = keys;
    request.insert(keyPage, page);
    QList<QVariantMap> items;
    if (!iData->getList(cmdItem, request, items) || items.size() < switches + levels)
        return false;
    for (int i = 0; i < switches; ++i) {
        if (!switchItemToJson(items.at(i), switchOut))
            return false;
    }
    for (int i = switches; i < switches + levels; ++i) {
        if (!levelItemToJson(items.at(i), levelOut))
            return false;
    }
    return true;
}

bool ntvcmd_scp::itemHeader(
    const QVariantMap &item, quint32 &code, QString &target, QString &itemLabel)
{
    if (!getMapUInt(code, item, "scpType"))
        return false;
    target = item.value(keyDevice).toString();
    itemLabel = item.value(keyName).toString();
    return true;
}

bool ntvcmd_scp::switchItemToJson(const QVariantMap &item, QStringList &out)
{
    quint32 code = none;
    QString target;
    QString itemLabel;
    if (!itemHeader(item, code, target, itemLabel))
        return false;
    QString type = noAssign;
    QString prm;
    QString prm2;
    bool success = true;
    switch (code) {
    case none:
        break;
    case switchPrm:
        success = switchPrmToUi(item, type, prm, prm2);
        break;
    case recall:
        type = assignTypes::switchName(assignTypes::kind::presetRecall);
        prm = item.value(QStringLiteral("scnNo")).toString();
        break;
    case play:
    case pause:
        type = assignTypes::switchName(
            code == play ? assignTypes::kind::songPlay : assignTypes::kind::songPause);
        success = pageValues::mp3KeysToText(item, prm);
        break;
    default:
        success = false; // a level's code, or none the panel knows
    }
    if (success)
        out << itemJson(switchObject, {target, type, prm, prm2}, itemLabel);
    return success;
}

bool ntvcmd_scp::levelItemToJson(const QVariantMap &item, QStringList &out)
{
    quint32 code = none;
    QString target;
    QString itemLabel;
    if (!itemHeader(item, code, target, itemLabel))
        return false;
    QStringList texts{target, noAssign, QString(), QString(), QString(), QString()};
    if (code == levelPrm && !levelPrmToUi(item, texts))
        return false;
    out << itemJson(levelObject, texts, itemLabel);
    return true;
}

// `texts` in the level object's order, target first.
bool ntvcmd_scp::levelPrmToUi(const QVariantMap &item, QStringList &texts)
{
    QString id;
    QString type;
    QString prm;
    QString prm2;
    QString upper;
    QString lower;
    if (!findUiPrmId(item, id) || id.isEmpty())
        return false;
    const bool named = id.contains(QLatin1String("send"))
        ? pageValues::keyToSendLevelName(id, item, type, prm, prm2)
        : pageValues::keyToLevelName(id, type, prm);
    if (!named || !limitsToText(id, item, upper, lower))
        return false;
    texts = {texts.value(0), type, prm, prm2, upper, lower};
    return true;
}

// The limits are shown in the units of the handler's own device.
bool ntvcmd_scp::limitsToText(
    const QString &id, const QVariantMap &item, QString &upper, QString &lower)
{
    QVariantMap uiPrm;
    float upperValue = 0;
    float lowerValue = 0;
    return getUiPrm(devUID, devModel, id, uiPrm) && getMapFloat(upperValue, item, "upperLimit")
        && getMapFloat(lowerValue, item, "lowerLimit")
        && pageValues::valueToText(uiPrm, upperValue, upper)
        && pageValues::valueToText(uiPrm, lowerValue, lower);
}

// --- set_iphone_lib --------------------------------------------------------------

// The slot's own library is recalled first, so the pages the request does
// not carry keep what that library holds; what the request carries is then
// written as far as it goes, only what differs, and the working copy stored.
bool ntvcmd_scp::setLib(const QDomElement &args, const QString &htmlType)
{
    QVariantMap keys;
    const QDomNodeList pageElements = args.ownerDocument().elementsByTagName(QStringLiteral("p"));
    QStringList echo;
    bool success = echoOf(pageElements, echo) && iData && libraryKeys(args, keys)
        && ensureLib(keys, false);
    if (success) {
        pagesFromRequest(pageElements, keys);
        QVariantMap store = keys;
        success = iData->set(QStringLiteral("cmd_ScpStore"), store);
    }
    emit signalNotify(jsonReply(setReply)
                          .text(attribute(args, "guid"))
                          .text(resultText(success))
                          .text(attribute(args, "no"))
                          .raw(jsonArrayItems(echo))
                          .toString(),
        htmlType);
    return success;
}

// A page's template, given again or not, starts its items over in the
// model whenever the page is written, before its items are.
void ntvcmd_scp::pagesFromRequest(const QDomNodeList &elements, const QVariantMap &keys)
{
    for (int i = 0; i < elements.size() && i < pageCount; ++i) {
        const QDomElement element = elements.at(i).toElement();
        QVariantMap pageKeys = keys;
        pageKeys.insert(keyPage, quint32(i));
        QVariantMap page = pageKeys;
        page.insert({{keyTemplate, attribute(element, "template")}, {keyName, label(element)}});
        writeIfDiffers(cmdPage, page);
        itemsFromElement(element, pageKeys);
    }
}

// The children are items 0, 1, ... whatever the page's template says of
// their kinds.
void ntvcmd_scp::itemsFromElement(const QDomElement &element, const QVariantMap &pageKeys)
{
    int index = 0;
    for (QDomNode child = element.firstChild(); !child.isNull() && index < itemCount;
         child = child.nextSibling(), ++index) {
        const QDomElement itemElement = child.toElement();
        const bool isSwitch = itemElement.tagName() == QLatin1String("s");
        if (!isSwitch && itemElement.tagName() != QLatin1String("v"))
            return;
        QVariantMap item = pageKeys;
        item.insert({{keyIndex, index}, {keyDevice, attribute(itemElement, "target")},
            {keyName, label(itemElement)}});
        if (isSwitch ? switchItemFromElement(itemElement, item)
                     : levelItemFromElement(itemElement, item))
            writeIfDiffers(cmdItem, item);
    }
}

// A type outside the switch rows puts no code into the item: the model then
// keeps what the item holds, or leaves it unassigned when its target or
// label changed.
bool ntvcmd_scp::switchItemFromElement(const QDomElement &element, QVariantMap &item)
{
    const assignTypes::row *type
        = assignTypes::find(assignTypes::switchRows, attribute(element, "type"));
    if (!type)
        return true;
    typeToItem(*type, element, item);
    switch (type->what) {
    case assignTypes::kind::switchPrm: {
        // "model" names a descriptor file: getUiPrm refuses one that could
        // leave the descriptor folder before any file is opened.
        QVariantMap uiPrm;
        return itemAddress(element, type->sendKind, item, uiPrm);
    }
    case assignTypes::kind::presetRecall:
        item.insert(QStringLiteral("scnNo"), attribute(element, "prm"));
        return true;
    // A song the player texts do not give whole is refused by the model,
    // which leaves the item unassigned.
    case assignTypes::kind::songPlay:
        pageValues::setSdPlayPrm({{QStringLiteral("prm"), attribute(element, "prm")}}, item);
        return true;
    case assignTypes::kind::songPause:
        pageValues::setSdPausePrm({}, item);
        return true;
    default:
        return true;
    }
}

bool ntvcmd_scp::levelItemFromElement(const QDomElement &element, QVariantMap &item)
{
    const assignTypes::row *type
        = assignTypes::find(assignTypes::levelRows, attribute(element, "type"));
    if (!type)
        return true;
    typeToItem(*type, element, item);
    if (type->what != assignTypes::kind::levelPrm)
        return true;
    QVariantMap uiPrm;
    return itemAddress(element, type->sendKind, item, uiPrm) && limitsToItem(element, uiPrm, item);
}

// A parameter's key is named from the type and the channel its row reads.
void ntvcmd_scp::typeToItem(
    const assignTypes::row &type, const QDomElement &element, QVariantMap &item)
{
    item.insert(keyCode, codeOf(type.what));
    if (!type.channel)
        return;
    QString key;
    const QString channel = attribute(element, type.channel);
    if (type.what == assignTypes::kind::levelPrm)
        pageValues::levelNameToKey(QLatin1String(type.name), channel, key);
    else
        pageValues::switchNameToKey(QLatin1String(type.name), channel, key);
    item.insert(keyPrmId, key);
}

bool ntvcmd_scp::limitsToItem(
    const QDomElement &element, const QVariantMap &uiPrm, QVariantMap &item)
{
    float upper = 0;
    float lower = 0;
    if (!pageValues::textToValue(uiPrm, attribute(element, "upper"), upper)
        || !pageValues::textToValue(uiPrm, attribute(element, "lower"), lower))
        return false;
    item.insert({{QStringLiteral("upperLimit"), upper}, {QStringLiteral("lowerLimit"), lower}});
    return true;
}
