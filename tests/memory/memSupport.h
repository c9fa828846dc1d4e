/*
 * Test helpers for memory tests. recordingEngine sits behind the IData interface in front of an
 * engine object: it logs each request (operation, command, map) and forwards it unless the command
 * is refused. testCollection stands in for the memory collection: it holds mem objects by key,
 * routes setMemory by the map's "mem" value and logs each set. The free functions build a scene
 * memory with two components over a recording engine, read and write "cmd_Prm" values, and list a
 * folder's files.
 */
#pragma once

#include "basedItem.h"
#include "engineFixture.h"
#include "mem.h"
#include "memoryCollection.h"

#include <QDir>
#include <QMap>
#include <QSet>
#include <QStringList>

#include <memory>

// An engine memory that records every request before passing it to the real
// engine memory it wraps; commands in `refused` are answered false unsent.
class recordingEngine : public QObject, public IData
{
    Q_OBJECT
    Q_INTERFACES(IData)

public:
    // One recorded request: the operation name, the command and a copy of the map as it was when
    // the call arrived, before the inner engine could write into it.
    struct call
    {
        QString op;
        QString cmd;
        QVariantMap map;
    };

    // Takes ownership of the inner object and looks up its IData interface once. If the object
    // does not implement IData, m_data is null and every forwarded call answers false, though it
    // is still recorded.
    explicit recordingEngine(std::unique_ptr<QObject> inner)
        : m_inner(std::move(inner))
        , m_data(qobject_cast<IData *>(m_inner.get()))
    { }

    // Every request in arrival order, refused ones included; tests clear it after setup so they
    // see only the calls of the step under test.
    QList<call> calls;
    // Command names that are answered false without reaching the inner engine; such calls are
    // still appended to calls.
    QSet<QString> refused;

    // Flattens calls into "op cmd" strings, e.g. a set of cmd_EditPrms becomes "set cmd_EditPrms",
    // so a test can compare a whole sequence at once.
    QStringList commands() const
    {
        QStringList all;
        for (const call &c : calls)
            all.append(c.op + " " + c.cmd);
        return all;
    }

    bool add(const QString &cmd, QVariantMap &map) override { return pass("add", cmd, map); }
    bool remove(const QString &cmd, QVariantMap &map) override { return pass("remove", cmd, map); }
    bool get(const QString &cmd, QVariantMap &map) override { return pass("get", cmd, map); }
    bool set(const QString &cmd, QVariantMap &map) override { return pass("set", cmd, map); }
    bool getList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list) override
    {
        // Only the keys are recorded, not the list; a refused command short-circuits before the
        // inner engine can touch the list.
        calls.append({"getList", cmd, keys});
        return !refused.contains(cmd) && m_data && m_data->getList(cmd, keys, list);
    }
    bool setList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list) override
    {
        calls.append({"setList", cmd, keys});
        return !refused.contains(cmd) && m_data && m_data->setList(cmd, keys, list);
    }

private:
    // Shared path of the four map operations. It records first, so refused and engine-less calls
    // still appear in calls, and then dispatches on the operation name.
    bool pass(const char *op, const QString &cmd, QVariantMap &map)
    {
        calls.append({op, cmd, map});
        if (refused.contains(cmd) || !m_data)
            return false;
        const QString name = QLatin1String(op);
        if (name == "add")
            return m_data->add(cmd, map);
        if (name == "remove")
            return m_data->remove(cmd, map);
        if (name == "get")
            return m_data->get(cmd, map);
        // Any op other than add, remove and get ends here; of the public methods, only set passes
        // such an op.
        return m_data->set(cmd, map);
    }

    // Declared before m_data so that it is already initialised when the constructor derives m_data
    // from it, since members are built in declaration order.
    std::unique_ptr<QObject> m_inner;
    IData *m_data;
};

// The memory collection as the builder sees it: memories by key, requests
// passed on by "mem", and a record of what it was asked to set.
class testCollection : public basedItem, public memoryCollection
{
public:
    // The collection deletes every memory it accepted along with itself.
    ~testCollection() override { qDeleteAll(memories); }

    basedItem *memoryOwner() override { return this; }
    // A second memory under an existing key is refused and not stored, so it stays with the caller
    // and the destructor never deletes it.
    bool insertMemory(const QString &key, mem *memory) override
    {
        if (memories.contains(key))
            return false;
        memories.insert(key, memory);
        return true;
    }
    bool setMemory(const QString &cmd, QVariantMap &map) override
    {
        // Every set is recorded, including those that find no memory.
        sets.append({cmd, map});
        // The target is picked by the map's "mem" value; an unknown or missing key gives null and
        // the set answers false.
        mem *memory = memories.value(map.value("mem").toString());
        return memory && memory->set(cmd, map);
    }

    QMap<QString, mem *> memories;
    QList<QPair<QString, QVariantMap>> sets;
};

// Names of the plain files in folder, sorted by name; a folder that does not exist gives an empty
// list.
inline QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
}

// The ratio of compressor channel `x` of the QAD2470 (100 to 2000, 400 by default).
inline QVariantMap ratio(int x)
{
    return prmAddress(qad::compressor, 0, x, 0, 1);
}

inline int readValue(IData *engine, const QVariantMap &address)
{
    // Works on a copy, so the caller's address is left as it is. A refused get answers -1.
    QVariantMap map = address;
    map.insert("flags", 16);
    return engine->get("cmd_Prm", map) ? map.value("val").toInt() : -1;
}

inline bool writeValue(IData *engine, const QVariantMap &address, int value)
{
    QVariantMap map = address;
    // The value travels in "val" on a copy of the address.
    map.insert("val", value);
    return engine->set("cmd_Prm", map);
}

// A memory "0" of the QAD2470 with two components on a recording engine.
inline std::unique_ptr<mem> makeMemory(
    const QVariantMap &attributes, recordingEngine *&engine, basedItem *owner = nullptr)
{
    // The engine memory is made for key "0"; any failure here returns a null mem, which every
    // caller asserts on.
    std::unique_ptr<QObject> inner = createMemory({{"mem", "0"}}, true, nullptr);
    if (!inner)
        return nullptr;
    IData *data = qobject_cast<IData *>(inner.get());
    // Both components must be added before wrapping; if either fails, no recording engine is made
    // and engine keeps its old value.
    if (!addComponent(data, qad::settings, "QAD2470", "QAD2470 Setting")
        || !addComponent(data, qad::compressor, "QAD2470", "QAD2470 Compressor"))
        return nullptr;
    // Wrapping happens after the components are added, so those additions are not in calls; the
    // first recorded request is whatever mem sends while it is being constructed.
    engine = new recordingEngine(std::move(inner));
    return std::make_unique<mem>(engine, attributes, owner);
}

// The scene count travels as a string, e.g. 3 gives sceneNum "3".
inline QVariantMap sceneMemoryAttributes(int scenes = 3)
{
    return {{"mem", "0"}, {"storage", "scn"}, {"type", "internal"},
        {"sceneNum", QString::number(scenes)}};
}
