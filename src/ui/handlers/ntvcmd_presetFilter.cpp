// A preset's recall filter for the pages: read, changed, pasted from the
// filter copy buffer and copied into it. A change or paste carries the id of
// its page's entry in every request it makes, and only the reports that
// bring that id back answer the page: the model's "ntf_SetPartial" while
// offline, the end of the operation that writes the filter to the device
// while online, or at once with "ng" the device's refusal of the panel
// flags, written first. The entry then stays until that operation's end.
// The page waits only once the model took the request: its completion is
// posted, so it cannot come first, and a report of a request refused part
// way finds no entry to answer.

#include "ntvcmd_preset.h"
#include "presetKeys.h"

#include "interfaces.h"
#include "jsonText.h"
#include "logging.h"
#include "recallFilter.h"
#include "stringHelpers.h"

#include <QDomElement>

#include <algorithm>

namespace {

using presetKeys::keyScene;

const QString ntfSetPartial = QStringLiteral("ntf_SetPartial");

const char *const getFilterError = "Preset:GetFilterError";
const char *const setFilterError = "Preset:SetFilterError";

// The enumeration has no blank before "ios", the set reply has one.
const QString enumReply = QStringLiteral(
    R"({"cmd":"enum_recall_filters_reply", "result":"%1", "message":"%2", "guid":"%3", )"
    R"("no":"%4", "enable":"%5","filters":"%6","modes":"%7","ios":[%8]})");
const QString setReply = QStringLiteral(
    R"({"cmd":"set_recall_filter_reply", "result":"%1", "message":"%2", "guid":"%3", )"
    R"("no":"%4", "enable":"%5","filters":"%6","modes":"%7", "ios":[%8]})");
const QString copyReply
    = QStringLiteral(R"({"cmd":"copy_recall_filter_reply","guid":"%1", "no":"%2", "result":"%3", )"
                     R"("message":"%4"})");
const QString bufferReply = QStringLiteral(
    R"({"cmd":"has_filter_buffer_reply", "guid":"%1", "result":"%2", "message":"%3"})");

bool isFlag(const QString &flag)
{
    return flag == QLatin1String("0") || flag == QLatin1String("1");
}

} // namespace

bool ntvcmd_preset::enumRecallFilters(const QDomElement &args, const QString &htmlType)
{
    const QString no = args.attribute(QStringLiteral("no"));
    filterTexts texts;
    const bool success
        = isDecimalNumber(no) && readFilterTexts(args.attribute(QStringLiteral("guid")), no, texts);
    emitFilterReply(
        enumReply, no, success, success ? QString() : messageText(getFilterError), texts, htmlType);
    return true;
}

bool ntvcmd_preset::readFilterTexts(const QString &key, const QString &no, filterTexts &texts)
{
    QList<QVariantMap> pairs;
    allBlockChannels(pairs); // a block without pairs links no groups
    QList<QVariantMap> pairIds;
    if (!recallFilter::expandModePairs(pairs, pairIds))
        return true;
    return filter->readSceneFilter(
        key, devModel, no, pairIds, texts.enable, texts.filters, texts.modes, texts.ios);
}

bool ntvcmd_preset::setRecallFilter(const QDomElement &args, const QString &htmlType)
{
    const QString type = args.attribute(QStringLiteral("type"));
    if (type == QLatin1String("set"))
        return changeFilter(args, htmlType);
    if (type == QLatin1String("paste"))
        return pasteFilter(args, htmlType);
    refuseFilterChange(args.attribute(QStringLiteral("no")), htmlType);
    return true;
}

bool ntvcmd_preset::changeFilter(const QDomElement &args, const QString &htmlType)
{
    const QString no = args.attribute(QStringLiteral("no"));
    QStringList groups, pnl, scp, mp3;
    QList<QVariantMap> partial;
    // Everything the page sent is checked before the panel texts are
    // written: a bad flag must not leave half a filter behind.
    bool success = isDecimalNumber(no) && iData
        && splitFilters(args.attribute(QStringLiteral("filters")), groups, pnl, scp, mp3);
    const quint64 wait = newWaitId();
    const QVariantMap tag{{waitIdKey, wait}};
    if (success) {
        filter->componentsToPartial(devUID, devModel, groups, partial);
        success = filter->ioDevicesToPartial(args.elementsByTagName(QStringLiteral("io")), partial)
            && filter->writePanelPartial(no, pnl, scp, mp3, tag);
    }
    if (success) {
        QVariantMap keys{{keyScene, no}};
        keys.insert(tag);
        success = sendAndWait(
            scenePending(ntfSetPartial, no), htmlType,
            [&] { return iData->setList(QStringLiteral("cmd_ScnPartial"), keys, partial); }, wait);
    }
    if (!success) {
        qCDebug(lcUi).noquote() << "ntvcmd_preset::changeFilter() filter refused";
        refuseFilterChange(no, htmlType);
    }
    return true;
}

bool ntvcmd_preset::splitFilters(
    const QString &text, QStringList &groups, QStringList &pnl, QStringList &scp, QStringList &mp3)
{
    QStringList items = text.split(QLatin1Char(','));
    if (items.last().isEmpty())
        items.removeLast();
    unsigned panels = 0;
    unsigned phones = 0;
    const bool valid = pnlCount(devUID, devModel, extFileDir, panels)
        && scpCount(devUID, devModel, extFileDir, phones)
        && quint64(items.size()) >= quint64(panels) + phones
        && std::all_of(items.cbegin(), items.cend(), isFlag);
    if (!valid)
        return false;
    const qsizetype groupCount = items.size() - qsizetype(panels) - qsizetype(phones);
    groups = items.mid(0, groupCount);
    pnl = items.mid(groupCount, qsizetype(panels));
    scp = items.mid(groupCount + qsizetype(panels));
    mp3 = QStringList{QStringLiteral("0")};
    return true;
}

bool ntvcmd_preset::pasteFilter(const QDomElement &args, const QString &htmlType)
{
    const QString no = args.attribute(QStringLiteral("no"));
    if (!isDecimalNumber(no) || !iData) {
        refuseFilterChange(no, htmlType);
        return true;
    }
    const quint64 wait = newWaitId();
    QVariantMap keys{{keyScene, no}, {waitIdKey, wait}};
    if (!sendAndWait(
            scenePending(ntfSetPartial, no), htmlType,
            [&] { return iData->set(QStringLiteral("cmd_RftPaste"), keys); }, wait))
        refuseFilterChange(no, htmlType);
    return true;
}

void ntvcmd_preset::onSetPartial(const QVariantMap &data)
{
    const resultState state = stateOf(data);
    if (state != resultState::inProgress)
        replyFilter(data, state == resultState::success, true);
}

// The end of the operation that wrote the filter to the device. Its
// success comes after the model's "ntf_SetPartial", which carries no id
// then; a failure or abort comes alone.
void ntvcmd_preset::onPartialReport(const QVariantMap &data)
{
    const resultState state = stateOf(data);
    if (state != resultState::inProgress)
        replyFilter(data, state == resultState::success, true);
}

void ntvcmd_preset::onPanelPartialReport(const QVariantMap &data)
{
    if (isUnfinished(data))
        replyFilter(data, false, false);
}

void ntvcmd_preset::replyFilter(const QVariantMap &data, bool success, bool last)
{
    const quint64 wait = waitIdOf(data);
    QString page;
    if (!(last ? endWait(wait, page) : answerWait(wait, page)))
        return; // another editor's change, or a request answered already
    const QString no = data.value(keyScene).toString();
    filterTexts texts;
    const bool read = readFilterTexts(devUID, no, texts);
    success = success && read;
    emitFilterReply(setReply, no, success,
        success ? QString() : data.value(QStringLiteral("message")).toString(), texts, page);
}

void ntvcmd_preset::emitFilterReply(const QString &replyTemplate, const QString &no, bool success,
    const QString &message, const filterTexts &texts, const QString &htmlType)
{
    emit signalNotify(jsonReply(replyTemplate)
                          .text(resultText(success))
                          .text(message)
                          .text(devUID)
                          .text(no)
                          .text(texts.enable)
                          .text(texts.filters)
                          .text(texts.modes)
                          .raw(texts.ios)
                          .toString(),
        htmlType);
}

void ntvcmd_preset::refuseFilterChange(const QString &no, const QString &htmlType)
{
    emitFilterReply(setReply, no, false, messageText(setFilterError), {}, htmlType);
}

bool ntvcmd_preset::copyRecallFilter(const QDomElement &args, const QString &htmlType)
{
    const QString no = args.attribute(QStringLiteral("no"));
    QVariantMap keys{{keyScene, no}};
    const bool success
        = isDecimalNumber(no) && iData && iData->set(QStringLiteral("cmd_RftCopy"), keys);
    emit signalNotify(jsonReply(copyReply)
                          .text(devUID)
                          .text(no)
                          .text(resultText(success))
                          .text(success ? QString() : messageText(getFilterError))
                          .toString(),
        htmlType);
    return true;
}

bool ntvcmd_preset::hasFilterBuffer(const QDomElement &, const QString &htmlType)
{
    QVariantMap buffer;
    const bool asked = iData && iData->get(QStringLiteral("cmd_IsRftCopy"), buffer);
    const bool success = asked && buffer.value(QStringLiteral("isCopyBuf")).toBool();
    emit signalNotify(jsonReply(bufferReply)
                          .text(devUID)
                          .text(resultText(success))
                          .text(asked ? QString() : messageText(getFilterError))
                          .toString(),
        htmlType);
    return true;
}
