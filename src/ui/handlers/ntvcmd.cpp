/*
 * Implements the common base of the page-command handlers: default exec and notify that accept
 * everything, a mutex-guarded list of pending replies that ties later hub reports to the page that
 * asked, and cached reads of device and page descriptors. Entries go in through addPending or
 * sendAndWait. They are found either by name (takePending, pendingKeys) or by an id from newWaitId
 * (answerWait, endWait), and they leave by name, by page, by answered state or all at once.
 * Descriptor counts and UI parameter tables are cached per model name and never cleared here.
 * Parameter values are read through iData's "cmd_Prm" query.
 */
#include "ntvcmd.h"

#include "descContainer.h"
#include "fileHelpers.h"
#include "interfaces.h"
#include "logging.h"
#include "mapGetters.h"
#include "pageValues.h"
#include "uiDescContainer.h"

#include <QDomElement>
#include <QDomNodeList>
#include <QMutexLocker>

#include <algorithm>
#include <utility>

namespace {

// Gives null for a null host and, through qobject_cast, for a host that does not implement IData,
// so iData may be null and every method that uses it checks it first.
IData *dataOf(QObject *host)
{
    return host ? qobject_cast<IData *>(host) : nullptr;
}

} // namespace

ntvcmd::ntvcmd(const QString &devUID, const QString &devModel, const QString &extFileDir,
    descContainer *devices, uiDescContainer *uiDescs, QObject *host, QObject *parent)
    : QObject(parent)
    , devUID(devUID)
    , devModel(devModel)
    , extFileDir(extFileDir)
    , iData(dataOf(host))
    , devices(devices)
    , uiDescs(uiDescs)
{ }

ntvcmd::~ntvcmd() = default;

// The base accepts any command or report by doing nothing and returning true; a subclass overrides
// only the ones it answers.
bool ntvcmd::exec(const QString &, const QDomDocument &, const QString &)
{
    return true;
}

bool ntvcmd::notify(const QString &, const QVariantMap &)
{
    return true;
}

const QString ntvcmd::waitIdKey = QStringLiteral("pageWaitId");

// Counts every entry of the name, answered or not, so an entry held for its endWait still takes a
// place under pendingCapPerName.
int ntvcmd::pendingCount(const QString &name) const
{
    return int(std::count_if(pendingList.cbegin(), pendingList.cend(),
        [&](const pendingEntry &entry) { return entry.name == name; }));
}

QList<ntvcmd::pendingEntry>::iterator ntvcmd::entryOf(quint64 waitId)
{
    // Id 0 means no id: addPending entries carry 0 and waitIdOf gives 0 for a report without the
    // key, so without this check an id-less report would take the first id-less entry.
    if (waitId == 0)
        return pendingList.end();
    return std::find_if(pendingList.begin(), pendingList.end(),
        [&](const pendingEntry &entry) { return entry.waitId == waitId; });
}

QString ntvcmd::pendingName(const QString &report, const QString &key)
{
    // ("ntf_ScnStore", "5") gives "ntf_ScnStore/5"; with an empty key it gives "ntf_ScnStore/",
    // the prefix pendingKeys strips.
    return report + QLatin1Char('/') + key;
}

quint64 ntvcmd::waitIdOf(const QVariantMap &report)
{
    // A missing key or a non-numeric value converts to 0, which entryOf never matches.
    return report.value(waitIdKey).toULongLong();
}

bool ntvcmd::addPending(const QString &name, const QString &htmlType)
{
    QMutexLocker locker(&pendingMutex);
    if (pendingCount(name) >= pendingCapPerName) {
        qCDebug(lcUi).noquote() << "ntvcmd::addPending() too many pages wait for" << name;
        return false;
    }
    pendingList.append({name, htmlType});
    return true;
}

bool ntvcmd::takePending(const QString &name, QString &htmlType, bool remove)
{
    QMutexLocker locker(&pendingMutex);
    // Oldest first; entries marked by answerWait are skipped, so an entry kept for its endWait is
    // never handed out by name. The return right after erase keeps the invalidated iterator from
    // being advanced.
    for (auto it = pendingList.begin(); it != pendingList.end(); ++it) {
        if (it->name != name || it->answered)
            continue;
        htmlType = it->page;
        if (remove)
            pendingList.erase(it);
        return true;
    }
    return false;
}

bool ntvcmd::answerWait(quint64 waitId, QString &htmlType)
{
    QMutexLocker locker(&pendingMutex);
    const auto it = entryOf(waitId);
    // The entry is marked rather than removed, so later reports of the same operation find it
    // answered and get false until endWait removes it.
    if (it == pendingList.end() || it->answered)
        return false;
    htmlType = it->page;
    it->answered = true;
    return true;
}

bool ntvcmd::endWait(quint64 waitId, QString &htmlType)
{
    QMutexLocker locker(&pendingMutex);
    const auto it = entryOf(waitId);
    if (it == pendingList.end())
        return false;
    // For example, answerWait(7) then endWait(7) removes the entry and returns false, since the
    // page was answered already; endWait(7) alone returns true with the page.
    const bool waited = !it->answered;
    if (waited)
        htmlType = it->page;
    pendingList.erase(it);
    return waited;
}

void ntvcmd::dropAnswered()
{
    QMutexLocker locker(&pendingMutex);
    pendingList.removeIf([](const pendingEntry &entry) { return entry.answered; });
}

QStringList ntvcmd::pendingKeys(const QString &report)
{
    // The prefix is "report/", so "ntf_ScnStore/5" yields the key "5"; answered entries are left
    // out.
    const QString prefix = pendingName(report, QString());
    QMutexLocker locker(&pendingMutex);
    QStringList keys;
    for (const pendingEntry &entry : std::as_const(pendingList)) {
        if (!entry.answered && entry.name.startsWith(prefix))
            keys << entry.name.mid(prefix.size());
    }
    return keys;
}

bool ntvcmd::removePending(const QString &name)
{
    QMutexLocker locker(&pendingMutex);
    for (auto it = pendingList.begin(); it != pendingList.end(); ++it) {
        // Only the first entry of the name goes, answered or not; the result is true whether or
        // not one was found.
        if (it->name == name) {
            pendingList.erase(it);
            break;
        }
    }
    return true;
}

void ntvcmd::clearPending()
{
    QMutexLocker locker(&pendingMutex);
    pendingList.clear();
}

void ntvcmd::clearPendingOf(const QString &htmlType)
{
    QMutexLocker locker(&pendingMutex);
    // Answered entries of the page go too, so a later endWait for one of them finds nothing.
    pendingList.removeIf([&](const pendingEntry &entry) { return entry.page == htmlType; });
}

bool ntvcmd::owesAnswer(const QString &htmlType)
{
    QMutexLocker locker(&pendingMutex);
    // Entries kept only for their endWait do not count as owing an answer.
    return std::any_of(pendingList.cbegin(), pendingList.cend(),
        [&](const pendingEntry &entry) { return !entry.answered && entry.page == htmlType; });
}

quint64 ntvcmd::newWaitId()
{
    QMutexLocker locker(&pendingMutex);
    // Pre-increment under the lock: the first id is 1, never the 0 that entryOf treats as none,
    // and two callers never get the same id.
    return ++lastWaitId;
}

bool ntvcmd::sendAndWait(
    const QString &name, const QString &htmlType, const std::function<bool()> &send, quint64 waitId)
{
    {
        QMutexLocker locker(&pendingMutex);
        // The cap is checked before sending, so a full line sends nothing; the lock is released
        // before send, as the comment below explains.
        if (pendingCount(name) >= pendingCapPerName) {
            qCDebug(lcUi).noquote() << "ntvcmd::sendAndWait() too many pages wait for" << name;
            return false;
        }
    }
    // Unlocked: the hub may call back into a handler. Its reports are posted,
    // so the entry added after the acceptance is in place before they come.
    if (!send())
        return false;
    // Taken: its report will come, so its entry goes in whatever the count.
    QMutexLocker locker(&pendingMutex);
    pendingList.append({name, htmlType, waitId});
    return true;
}

QString ntvcmd::resultText(bool success)
{
    return success ? QStringLiteral("ok") : QStringLiteral("ng");
}

bool ntvcmd::descriptorCounts(QHash<QString, QList<unsigned>> &cache, countReader read,
    const QStringList &attributes, const QString &uid, const QString &model, const QString &folder,
    QList<unsigned> &numbers)
{
    // The cache is keyed by model alone: on a hit, uid and folder are not looked at and the
    // descriptor is not loaded.
    const auto cached = cache.constFind(model);
    if (cached != cache.cend()) {
        numbers = cached.value();
        return true;
    }
    deviceDescriptor *descriptor = nullptr;
    // When the descriptor does not load, neither numbers nor the cache is touched.
    if (!devices || !devices->loadDescriptor(&descriptor, model, uid, folder))
        return false;
    descItem element;
    (descriptor->*read)(element); // a missing element leaves every number 0
    numbers.clear();
    for (const QString &attribute : attributes)
        numbers.append(element.value(attribute).toUInt(nullptr, 10));
    cache.insert(model, numbers);
    return true;
}

bool ntvcmd::gpiCount(const QString &devUID, const QString &devModel, const QString &folder,
    unsigned &inputs, unsigned &outputs)
{
    QList<unsigned> numbers;
    if (!descriptorCounts(gpiCountCache, &deviceDescriptor::getGpiInfo,
            {QStringLiteral("inputs"), QStringLiteral("outputs")}, devUID, devModel, folder,
            numbers))
        return false;
    // value() gives 0 for an index past the list, so a short list leaves the missing counts at 0.
    inputs = numbers.value(0);
    outputs = numbers.value(1);
    return true;
}

bool ntvcmd::pnlCount(
    const QString &devUID, const QString &devModel, const QString &folder, unsigned &count)
{
    QList<unsigned> numbers;
    if (!descriptorCounts(pnlCountCache, &deviceDescriptor::getPnlInfo, {QStringLiteral("num")},
            devUID, devModel, folder, numbers))
        return false;
    count = numbers.value(0);
    return true;
}

bool ntvcmd::scpCount(
    const QString &devUID, const QString &devModel, const QString &folder, unsigned &count)
{
    QList<unsigned> numbers;
    if (!descriptorCounts(scpCountCache, &deviceDescriptor::getScpInfo, {QStringLiteral("num")},
            devUID, devModel, folder, numbers))
        return false;
    count = numbers.value(0);
    return true;
}

bool ntvcmd::blockChannels(QList<QVariantMap> &list, const QString &block)
{
    uiDescriptor *descriptor = nullptr;
    // The page descriptor looked up is always this handler's own model and device, whatever block
    // is asked for.
    if (!uiDescs || !uiDescs->getDescriptor(&descriptor, devModel, devUID))
        return false;
    descItem pairs;
    if (!descriptor->getModePairs(block, pairs))
        return false;
    // Appends without clearing, so a caller can gather several blocks into one list.
    for (const descItem *pair : std::as_const(pairs.children)) {
        list.append({{QStringLiteral("address"), pair->value(QStringLiteral("address"))},
            {QStringLiteral("ids"), pair->value(QStringLiteral("ids"))}});
    }
    return true;
}

bool ntvcmd::inputChannels(QList<QVariantMap> &list)
{
    return blockChannels(list, QStringLiteral("ST_Input"));
}

bool ntvcmd::matrixChannels(QList<QVariantMap> &list)
{
    return blockChannels(list, QStringLiteral("Matrix"));
}

bool ntvcmd::outputChannels(QList<QVariantMap> &list)
{
    return blockChannels(list, QStringLiteral("Output"));
}

bool ntvcmd::allBlockChannels(QList<QVariantMap> &list)
{
    // Short-circuit: if "Matrix" fails, the "ST_Input" entries stay in the list and "Output" is
    // never read.
    return inputChannels(list) && matrixChannels(list) && outputChannels(list);
}

bool ntvcmd::uiPrmList(const QString &key, const QString &name, uiPrmMap &prms)
{
    uiDescriptor *descriptor = nullptr;
    // When the descriptor exists but lists no parameters, prmTable returns true without touching
    // prms.
    return uiDescs && uiDescs->getDescriptor(&descriptor, name, key)
        && prmTable(*descriptor, name, prms);
}

// Indexing this device under another model would make every later read of
// its records fail, also after a request refused for that record.
bool ntvcmd::recordUiPrm(
    const QString &key, const QString &name, const QString &id, QVariantMap &prm)
{
    // Another device, or this device under its own model, takes the plain path. Only this device
    // named under a different model uses getModelDescriptor, which looks the descriptor up by
    // model alone.
    if (key != devUID || name == devModel)
        return getUiPrm(key, name, id, prm);
    uiDescriptor *descriptor = nullptr;
    uiPrmMap prms;
    if (!uiDescs || !uiDescs->getModelDescriptor(&descriptor, name)
        || !prmTable(*descriptor, name, prms))
        return false;
    // An id the table lacks gives an empty map and still true.
    prm = prms.value(id);
    return true;
}

bool ntvcmd::prmTable(const uiDescriptor &descriptor, const QString &name, uiPrmMap &prms)
{
    // Tables are cached by descriptor name only, so lookups for different devices with the same
    // model name share one table.
    const auto cached = uiPrmCache.constFind(name);
    if (cached != uiPrmCache.cend()) {
        prms = cached.value();
        return true;
    }
    descItem entries;
    if (!descriptor.getPrms(entries))
        return true; // a descriptor without parameters: nothing to list, nothing cached
    uiPrmMap table;
    static const QStringList fields{QStringLiteral("address"), QStringLiteral("unit"),
        QStringLiteral("min"), QStringLiteral("max")};
    // Each child's key is the parameter id; only the four fields listed above are kept per
    // parameter.
    for (auto it = entries.children.cbegin(); it != entries.children.cend(); ++it) {
        QVariantMap prm;
        for (const QString &field : fields)
            prm.insert(field, it.value()->value(field));
        table.insert(it.key(), prm);
    }
    uiPrmCache.insert(name, table);
    prms = table;
    return true;
}

bool ntvcmd::getUiPrm(const QString &key, const QString &name, const QString &id, QVariantMap &prm)
{
    uiPrmMap prms;
    if (!uiPrmList(key, name, prms))
        return false;
    prm = prms.value(id);
    return true;
}

bool ntvcmd::findUiPrmId(const QVariantMap &prm, QString &id)
{
    quint32 mem = 0, cpt = 0, index = 0;
    quint16 elm = 0, xPos = 0, yPos = 0, prmNo = 0;
    QString uid;
    getMapUInt(mem, prm, "mem");
    getMapUInt(cpt, prm, "cpt");
    getMapUInt(index, prm, "index");
    getMapUShort(elm, prm, "elm");
    getMapUShort(xPos, prm, "xPos");
    getMapUShort(yPos, prm, "yPos");
    getMapUShort(prmNo, prm, "prmNo");
    getMapString(uid, prm, "devUID");

    // For example, mem 1, cpt 2, elm 3, xPos 4, yPos 0, prmNo 5, index 0 gives exact
    // "1/2/3/4/0/5/0" and anyX "1/2/3/Prm1/0/5/0".
    const QString form = QStringLiteral("%1/%2/%3/%4/%5/%6/%7");
    const auto address = [&](const QString &x) {
        return form.arg(mem).arg(cpt).arg(elm).arg(x).arg(yPos).arg(prmNo).arg(index);
    };
    // The descriptor writes "Prm1" where a send's or mix's channel stands.
    const QString exact = address(QString::number(xPos));
    const QString anyX = address(QStringLiteral("Prm1"));

    QString name;
    // Without uiDescs, name stays empty and uiPrmList then fails.
    if (uiDescs)
        uiDescs->nameForKey(name, uid);
    uiPrmMap prms;
    if (!uiPrmList(uid, name, prms))
        return false;
    // The first id in key order that matches either form wins, so an "Prm1" entry can be chosen
    // over an exact one whose id sorts later.
    for (auto it = prms.cbegin(); it != prms.cend(); ++it) {
        const QString candidate = it.value().value(QStringLiteral("address")).toString();
        if (candidate == exact || candidate == anyX) {
            id = it.key();
            break;
        }
    }
    // True even when nothing matched, leaving id unchanged.
    return true;
}

bool ntvcmd::getPrmBool(const QString &address, bool &value)
{
    QVariantMap query;
    if (!iData || !pageValues::addressToPrmQuery(address, query))
        return false;
    // get fills "val" into the query it is handed.
    const bool read = iData->get(QStringLiteral("cmd_Prm"), query);
    // value is written even when the read fails; it is false when the query holds no "val".
    value = query.value(QStringLiteral("val")).toBool();
    return read;
}

bool ntvcmd::loadUiDescs(const QDomDocument &request)
{
    if (!uiDescs)
        return true;
    // Takes "d" elements at any depth of the request.
    const QDomNodeList devices = request.elementsByTagName(QStringLiteral("d"));
    for (int i = 0; i < devices.size(); ++i) {
        const QDomElement device = devices.at(i).toElement();
        const QString guid = device.attribute(QStringLiteral("guid"));
        const QString model = device.attribute(QStringLiteral("model"));
        // The model names a file beside the others; the device id keys it.
        if (!isSafeFileName(model) || !isSafeFileName(guid)) {
            qCDebug(lcUi).noquote() << "ntvcmd::loadUiDescs() refused a device name";
            continue;
        }
        uiDescriptor *descriptor = nullptr;
        // Called only for its loading; a device whose descriptor fails to load is skipped without
        // affecting the result.
        uiDescs->getDescriptor(&descriptor, model, guid);
    }
    return true;
}
