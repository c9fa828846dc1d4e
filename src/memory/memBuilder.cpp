/*
 * Turns a device descriptor into memory nodes in two passes. First, createMemories checks every
 * "Mem", makes one engine memory per id, fills the non-external ones with their database
 * components and initial preset, and hands each node to the collection. Then applyGlobalSafes
 * sends the descriptor's safe marks only to the memories filled that way. bindUnitMemory fills a
 * given memory from a unit's descriptor, and canBindUnitMemory runs the same lookups without
 * changing anything. Components are found through the program folder, and failures are logged
 * under the name of their step.
 */
#include "memBuilder.h"

#include "descItem.h"
#include "deviceDescriptor.h"
#include "interfaces.h"
#include "logging.h"
#include "mem.h"
#include "memFiles.h"
#include "memoryCollection.h"
#include "memoryPlugins.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSet>

#include <functional>
#include <memory>

namespace {

void logError(const char *function, const QString &what)
{
    qCDebug(lcMemory).noquote()
        << QStringLiteral("memBuilder::%1() %2").arg(QLatin1String(function), what);
}

QString programFolder()
{
    return QCoreApplication::applicationDirPath();
}

bool isExternal(const descItem &memItem)
{
    return memItem.value(QStringLiteral("type")) == QLatin1String("external");
}

// The collection's key of the memory a "Mem" of that id builds.
QString memoryKey(const QString &id)
{
    // Leading zeros go, so "007" and "7" give the same key "7"; text that is no number gives "0".
    return QString::number(id.toUInt(nullptr, 10));
}

// A component's number from its "uid"; false when it is none.
bool componentNumber(const QString &uid, quint32 &number)
{
    bool ok = false;
    number = uid.toUInt(&ok, 10);
    return ok;
}

// The first external "Mem" of a unit's descriptor that has components, with
// its id; null when there is none.
const descItem *unitMemory(const descItem &mems, QString &id)
{
    // Ids are scanned in key order, and external memories without components are passed over.
    for (const QString &memId : mems.childNames()) {
        const descItem &memItem = *mems.child(memId);
        if (isExternal(memItem) && !memItem.children.isEmpty()) {
            id = memId;
            return &memItem;
        }
    }
    return nullptr;
}

// Validates the whole set of memories before any is made, so that a bad
// descriptor builds nothing.
bool checkMemories(const deviceDescriptor &descriptor, const descItem &mems)
{
    // A "Mem" without an id, or a second one with the same id, is not listed.
    if (descriptor.elementsByTagName(QStringLiteral("Mem")).count() != mems.children.size()) {
        logError("createMemories", QStringLiteral("memory ids missing or repeated"));
        return false;
    }
    // Ids are compared as numbers because keys are: "7" and "07" are two children but one key, so
    // the second is refused.
    QSet<uint> numbers;
    for (const QString &id : mems.childNames()) {
        bool ok = false;
        const uint number = id.toUInt(&ok, 10);
        if (!ok || numbers.contains(number)) {
            logError("createMemories", QStringLiteral("bad or repeated memory id %1").arg(id));
            return false;
        }
        numbers.insert(number);
    }
    return true;
}

// Adds every component of `memItem` in key order; `each` sees each one first.
bool addComponents(mem &memory, const descItem &memItem,
    const std::function<void(quint32, const descItem &)> &each)
{
    for (const QString &uid : memItem.childNames()) {
        const descItem &cpt = *memItem.child(uid);
        quint32 number = 0;
        if (!componentNumber(uid, number)) {
            logError("addComponent", QStringLiteral("bad component uid %1").arg(uid));
            return false;
        }
        // each sees the component before it is added, so it has also seen one that then fails to
        // add.
        if (each)
            each(number, cpt);
        if (!addComponent(memory, number, cpt.value(QStringLiteral("cpt")),
                cpt.value(QStringLiteral("file")))) {
            logError("addComponent", QStringLiteral("cannot add component %1").arg(uid));
            return false;
        }
    }
    return true;
}

// Makes the memory of one "Mem" and hands it to the collection.
bool createMemory(const QString &id, const descItem &memItem, const QString &sceneCount,
    memoryCollection &collection, const QString &extFileFolder, QObject *observer, bool &built)
{
    const QString key = memoryKey(id);
    QObject *engine = createEngineMemory(observer, key.toUInt());
    if (!engine)
        return false;
    const QVariantMap attributes{{QStringLiteral("mem"), key},
        {QStringLiteral("type"), memItem.value(QStringLiteral("type"))},
        {QStringLiteral("storage"), memItem.value(QStringLiteral("storage"))},
        {QStringLiteral("sceneNum"), sceneCount}};
    auto memory = std::make_unique<mem>(engine, attributes, collection.memoryOwner());
    // Only non-external memories get their components and initial preset now and report built. An
    // external one goes to the collection empty and gets no global safe marks.
    built = !isExternal(memItem);
    if (built) {
        if (!addComponents(*memory, memItem, nullptr))
            return false;
        // loadInitialPreset's outcome does not decide the result.
        loadInitialPreset(
            memory->engine(), extFileFolder, memItem.value(QStringLiteral("initialize")));
    }
    // Until the collection takes the node, the unique_ptr owns it, and through it the engine
    // memory, so a failure on the way frees both. After a successful insert, ownership passes and
    // the pointer is released.
    if (!collection.insertMemory(key, memory.get())) {
        logError("createMemories", QStringLiteral("memory %1 not taken").arg(key));
        return false;
    }
    memory.release();
    return true;
}

// Every "Safe" of the descriptor in key order, as a command; stops at the
// first that cannot be made or that `send` refuses.
bool applySafes(const deviceDescriptor &descriptor,
    const std::function<bool(const QString &, QVariantMap &)> &send)
{
    descItem safes;
    // A descriptor without safe marks has nothing to apply and succeeds.
    if (!descriptor.getGlobalSafes(safes))
        return true;
    for (const QString &address : safes.childNames()) {
        const descItem &safe = *safes.child(address);
        QString cmd;
        QVariantMap map;
        if (!safeMarkCommand(cmd, map, safe.value(QStringLiteral("address")),
                safe.value(QStringLiteral("type")))) {
            logError("applyGlobalSafes", QStringLiteral("bad safe mark %1").arg(address));
            return false;
        }
        if (!send(cmd, map)) {
            logError("applyGlobalSafes", QStringLiteral("safe mark %1 refused").arg(address));
            return false;
        }
    }
    return true;
}

} // namespace

bool buildMemories(const deviceDescriptor &descriptor, memoryCollection &collection,
    const QString &extFileFolder, QObject *observer)
{
    QElapsedTimer timer;
    timer.start();
    QStringList built;
    // Marks are applied only after every memory exists; && skips them when the build fails.
    const bool result = createMemories(built, collection, descriptor, extFileFolder, observer)
        && applyGlobalSafes(built, collection, descriptor);
    // Logs the seconds taken, as 1.5 for 1500000000 ns, whether or not the build succeeded.
    qCDebug(lcMemory, "%f\n", double(timer.nsecsElapsed()) / 1e9);
    return result;
}

bool createMemories(QStringList &built, memoryCollection &collection,
    const deviceDescriptor &descriptor, const QString &extFileFolder, QObject *observer)
{
    descItem sceneInfo;
    // Scene info must exist, though only its presence is checked here.
    if (!descriptor.getSceneInfo(sceneInfo)) {
        logError("createMemories", QStringLiteral("no scene info"));
        return false;
    }
    // A count that is no number keeps no scenes.
    quint32 count = 0;
    descriptor.getSceneCount(count);
    // Every memory gets the same "sceneNum" text; mem caps it and ignores it for memories that do
    // not store scenes.
    const QString sceneCount = QString::number(count);
    descItem mems;
    if (!descriptor.getMems(mems)) {
        logError("createMemories", QStringLiteral("no memory"));
        return false;
    }
    if (!checkMemories(descriptor, mems))
        return false;
    // A failure stops the loop, and memories already handed to the collection stay there.
    for (const QString &id : mems.childNames()) {
        bool withComponents = false;
        if (!createMemory(id, *mems.child(id), sceneCount, collection, extFileFolder, observer,
                withComponents))
            return false;
        if (withComponents)
            built.append(memoryKey(id));
    }
    return true;
}

QObject *createEngineMemory(QObject *observer, quint32 number)
{
    std::unique_ptr<QObject> object(loadPluginObject(enginePluginPath(programFolder())));
    IData *data = qobject_cast<IData *>(object.get());
    if (!data) {
        logError("createEngineMemory", QStringLiteral("no engine memory"));
        return nullptr;
    }
    QVariantMap create{
        {QStringLiteral("id"), QVariantMap{{QStringLiteral("mem"), QString::number(number)}}},
        {QStringLiteral("isLink"), true}};
    if (!data->set(QStringLiteral("cmd_CreateMem"), create)) {
        logError("createEngineMemory", QStringLiteral("memory %1 refused").arg(number));
        return nullptr;
    }
    IObserverContainer *observers = qobject_cast<IObserverContainer *>(object.get());
    // The engine must accept the observer; otherwise the unique_ptr frees the memory and null is
    // returned, so a caller gets only a fully set up engine.
    if (!observers || !observers->addObserver(observer)) {
        logError("createEngineMemory", QStringLiteral("observer refused"));
        return nullptr;
    }
    return object.release();
}

bool addComponent(mem &memory, quint32 number, const QString &name, const QString &databaseFile)
{
    QVariantMap component;
    if (!findDatabaseComponent(programFolder(), databaseFile, name, component))
        return false;
    // The database record is stored under the component's number as "cpt".
    component.insert(QStringLiteral("cpt"), qulonglong(number));
    return memory.add(QStringLiteral("cmd_Cpt"), component);
}

bool safeMarkCommand(QString &cmd, QVariantMap &map, const QString &address, const QString &type)
{
    // Address "3/12/5" of type "elm" gives "cmd_ElmSafe" with "mem" "3", "cpt" "12" and "elm" "5";
    // type "cpt" uses only the first two parts. Fewer than two parts, or an "elm" address without
    // a third, fails.
    const QStringList parts = address.split(QLatin1Char('/'));
    if (parts.size() < 2)
        return false;
    map = {{QStringLiteral("safe"), true}, {QStringLiteral("mem"), parts.at(0)},
        {QStringLiteral("cpt"), parts.at(1)}};
    cmd.clear();
    if (type == QLatin1String("cpt")) {
        cmd = QStringLiteral("cmd_CptSafe");
    } else if (type == QLatin1String("elm")) {
        if (parts.size() < 3)
            return false;
        cmd = QStringLiteral("cmd_ElmSafe");
        map.insert(QStringLiteral("elm"), parts.at(2));
    }
    return true;
}

bool applyGlobalSafes(
    const QStringList &built, memoryCollection &collection, const deviceDescriptor &descriptor)
{
    return applySafes(descriptor, [&](const QString &cmd, QVariantMap &map) {
        // Marks for memories that were not built are skipped and count as accepted. The "mem" part
        // is compared as text with the built keys. With built ["1","2"], a mark "1/4" goes to
        // memory 1, while "5/4" and "01/4" are skipped.
        return !built.contains(map.value(QStringLiteral("mem")).toString())
            || collection.setMemory(cmd, map);
    });
}

bool applyMemorySafes(const QString &memId, mem &memory, const deviceDescriptor &descriptor)
{
    return applySafes(descriptor, [&](const QString &cmd, QVariantMap &map) {
        // Only marks whose "mem" part equals memId as text reach the memory; every other mark
        // counts as accepted.
        return map.value(QStringLiteral("mem")).toString() != memId || memory.set(cmd, map);
    });
}

QStringList externalMemoryKeys(const deviceDescriptor &descriptor)
{
    descItem mems;
    QStringList keys;
    if (!descriptor.getMems(mems))
        return keys;
    for (const QString &id : mems.childNames()) {
        if (isExternal(*mems.child(id)))
            keys.append(memoryKey(id));
    }
    // Keys are sorted as text, so "10" comes before "2"; a descriptor without memories gives an
    // empty list.
    keys.sort();
    return keys;
}

bool bindUnitComponents(QList<QVariantMap> &channels, QString &unitMemId, mem *memory,
    const deviceDescriptor &unit, const QString &extFileFolder)
{
    descItem mems;
    // A null memory or a descriptor without memories fails. A unit with no external memory holding
    // components succeeds, with no channel added and no change to unitMemId.
    if (!memory || !unit.getMems(mems))
        return false;
    const descItem *memItem = unitMemory(mems, unitMemId);
    if (!memItem)
        return true;
    const bool added = addComponents(*memory, *memItem, [&](quint32 number, const descItem &cpt) {
        // One channel is appended per component, in key order, with the number as decimal text,
        // the descriptor's "name" and "chNo" 0. It is appended even for a component that then
        // fails to add.
        channels.append({{QStringLiteral("cpt"), QString::number(number)},
            {QStringLiteral("name"), cpt.value(QStringLiteral("name"))},
            {QStringLiteral("chNo"), 0}});
    });
    if (!added)
        return false;
    loadInitialPreset(
        memory->engine(), extFileFolder, memItem->value(QStringLiteral("initialize")));
    return true;
}

bool bindUnitMemory(QList<QVariantMap> &channels, QString &unitMemId, mem *memory,
    const deviceDescriptor &unit, const QString &extFileFolder)
{
    // Components come first. The unit's marks are applied only when every component was added, and
    // only those for unitMemId.
    return bindUnitComponents(channels, unitMemId, memory, unit, extFileFolder)
        && applyMemorySafes(unitMemId, *memory, unit);
}

bool canBindUnitMemory(QString &unitMemId, const deviceDescriptor &unit)
{
    descItem mems;
    if (!unit.getMems(mems))
        return false;
    // Checks, without adding, the same memory that bindUnitMemory would fill: each uid must be a
    // number and each component must be in its database.
    if (const descItem *memItem = unitMemory(mems, unitMemId)) {
        for (const QString &uid : memItem->childNames()) {
            const descItem &cpt = *memItem->child(uid);
            quint32 number = 0;
            QVariantMap component;
            if (!componentNumber(uid, number)
                || !findDatabaseComponent(programFolder(), cpt.value(QStringLiteral("file")),
                    cpt.value(QStringLiteral("cpt")), component)) {
                logError("canBindUnitMemory", QStringLiteral("cannot add component %1").arg(uid));
                return false;
            }
        }
    }
    // Only the marks of the unit's memory are set, but every mark is read.
    return applySafes(unit, [](const QString &, QVariantMap &) { return true; });
}
