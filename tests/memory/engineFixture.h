/*
 * Sets up engine memories for tests. The engine plugin is loaded from the program's folder, told
 * cmd_CreateMem and given a recording observer. Components are then looked up in the component
 * database and added with cmd_Cpt. engineTest holds one memory "0" with six components, and its
 * value, write and take helpers wrap cmd_Prm and the preset-style commands so tests can work in
 * terms of parameter addresses. The observer keeps every notification in arrival order, so a test
 * can count what one command changed.
 */
#pragma once

#include "interfaces.h"
#include "memoryPlugins.h"

#include <QCoreApplication>
#include <QObject>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// Records what an engine memory reports; may read the engine back while it is told.
class recordingObserver : public QObject, public IObserver
{
    Q_OBJECT
    Q_INTERFACES(IObserver)

public:
    // One notify call: the command name and the list of records it carried.
    struct notification
    {
        QString name;
        QList<QVariantMap> list;
    };
    QList<notification> seen;
    // Optional hook, run after the notification has been stored, so a hook that reads seen already
    // finds it there.
    std::function<void(const QString &, const QList<QVariantMap> &)> onNotify;

    void notify(const QString &name, const QList<QVariantMap> &list) override
    {
        seen.append({name, list});
        if (onNotify)
            onNotify(name, list);
    }

    // Joins the records of all notifications with this name, in arrival order; two notifications
    // of two records each give a list of four.
    QList<QVariantMap> records(const QString &name) const
    {
        QList<QVariantMap> all;
        for (const notification &n : seen) {
            if (n.name == name)
                all.append(n.list);
        }
        return all;
    }
};

// The plugin and the component database are both located relative to this folder.
inline QString programFolder()
{
    return QCoreApplication::applicationDirPath();
}

// A memory of the engine made as the memory builder makes it.
inline std::unique_ptr<QObject> createMemory(const QVariantMap &id, bool isLink, QObject *observer)
{
    // The unique_ptr owns the plugin object, so each early nullptr return below deletes it.
    std::unique_ptr<QObject> object(loadPluginObject(enginePluginPath(programFolder())));
    IData *data = qobject_cast<IData *>(object.get());
    if (!data)
        return nullptr;
    QVariantMap create{{"id", id}, {"isLink", isLink}};
    if (!data->set("cmd_CreateMem", create))
        return nullptr;
    // The observer is attached only after cmd_CreateMem has succeeded.
    if (observer && !qobject_cast<IObserverContainer *>(object.get())->addObserver(observer))
        return nullptr;
    return object;
}

inline bool addComponent(IData *memory, quint32 cpt, const QString &file, const QString &cptName)
{
    QVariantMap map;
    if (!findDatabaseComponent(programFolder(), file, cptName, map))
        return false;
    // The component number is added under "cpt" as qulonglong, on top of the database entry,
    // before cmd_Cpt adds the component.
    map.insert("cpt", qulonglong(cpt));
    return memory->add("cmd_Cpt", map);
}

inline QVariantMap prmAddress(quint32 cpt, int elm, int x, int y, int prmNo, int index = 0)
{
    return {{"cpt", cpt}, {"elm", elm}, {"xPos", x}, {"yPos", y}, {"prmNo", prmNo}, {"index", index}};
}

// Component numbers of the QAD2470 used by the tests.
namespace qad {
constexpr quint32 settings = 1;
constexpr quint32 compressor = 20013;
constexpr quint32 spk1Way = 40006;
// Same kind as spk1Way, so tests can tell two components of one kind apart.
constexpr quint32 spk1WayPartner = 40007;
constexpr quint32 spk2Way = 40014;
constexpr quint32 inputPeq = 60001;
} // namespace qad

// One memory "0" of the QAD2470 with a few of its components and an observer.
class engineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An ASSERT in SetUp ends the test at the first failed step, so no test body runs against
        // a half-built memory.
        object = createMemory({{"mem", "0"}}, true, &observer);
        ASSERT_TRUE(object);
        memory = qobject_cast<IData *>(object.get());
        ASSERT_TRUE(addComponent(memory, qad::settings, "QAD2470", "QAD2470 Setting"));
        ASSERT_TRUE(addComponent(memory, qad::compressor, "QAD2470", "QAD2470 Compressor"));
        ASSERT_TRUE(addComponent(memory, qad::spk1Way, "SpeakerProcessor", "Speaker Processor  1 Way"));
        ASSERT_TRUE(addComponent(memory, qad::spk1WayPartner, "SpeakerProcessor", "Speaker Processor  1 Way"));
        ASSERT_TRUE(addComponent(memory, qad::spk2Way, "SpeakerProcessor", "Speaker Processor  2 Way"));
        ASSERT_TRUE(addComponent(memory, qad::inputPeq, "QAD2470", "QAD2470 Input PEQ"));
    }

    QVariant value(const QVariantMap &address)
    {
        QVariantMap map = address;
        // Reads with flags 16. A failed get gives an invalid QVariant, which toInt reads as 0.
        map.insert("flags", 16);
        return memory->get("cmd_Prm", map) ? map.value("val") : QVariant();
    }

    bool write(const QVariantMap &address, const QVariant &val)
    {
        QVariantMap map = address;
        map.insert("val", val);
        return memory->set("cmd_Prm", map);
    }

    // The command is sent with an empty map; an empty QByteArray means the get failed or carried
    // no PstData.
    QByteArray take(const char *cmd)
    {
        QVariantMap map;
        return memory->get(cmd, map) ? map.value("PstData").toByteArray() : QByteArray();
    }

    // Declared before object, so it is destroyed after it: the memory that holds a pointer to this
    // observer goes first.
    recordingObserver observer;
    std::unique_ptr<QObject> object;
    IData *memory = nullptr;
};
