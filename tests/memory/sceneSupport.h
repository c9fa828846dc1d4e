#pragma once

#include "deviceDescriptor.h"
#include "engineFixture.h"
#include "fileHelpers.h"
#include "mems.h"
#include "recordingChildren.h"
#include "sceneKeys.h"
#include "scenes.h"
#include "vCptMems.h"
#include "vMemMP3Player.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// The device root as the scene table sees it: it keeps what rises to it.
class notificationSink : public basedItem
{
public:
    bool notifyUp(const QString &name, QList<QVariantMap> &list, basedItem *) override
    {
        names.append(name);
        lists.append(list);
        return true;
    }
    void clear()
    {
        names.clear();
        lists.clear();
    }
    QVariantMap first(const QString &name) const
    {
        const int at = int(names.indexOf(name));
        return at < 0 || lists[at].isEmpty() ? QVariantMap() : lists[at].first();
    }
    QStringList names;
    QList<QList<QVariantMap>> lists;
};

// Six SD-player settings of a song, as the pages send them with its address.
inline QVariantMap songSettings(const QString &name)
{
    return {{"mem", "512"}, {"cpt", "1"}, {"mp3_folder", "music"}, {"mp3_name", name},
        {"mp3_oneShot", 1}, {"mp3_startStop", 0}, {"mp3_play", 1}, {"mp3_startMode", 0}};
}

// A scene table of `count` numbers (no "Scns" at all for -1) over a memory
// collection of three real memories on the engine, which keep presets, or
// over a recording node, which records what it is asked; the player library
// is real.
class sceneTable : public ::testing::Test
{
protected:
    static vCptMems &virtualMemory()
    {
        static vCptMems memory;
        return memory;
    }

    void make(int count = 4, bool real = false)
    {
        const QString mem = QStringLiteral(
            R"(<Mem id="%1" storage="scn" type="internal" initialize="">
                 <Cpt file="QAD2470" uid="1" cpt="QAD2470 Setting" name="Device"/></Mem>)");
        const QString scns
            = count < 0 ? QString() : QStringLiteral("<Scns num=\"%1\"/>").arg(count);
        const QString xml = QStringLiteral("<DeviceDescriptor><Dev _model=\"T\"><Mems>%1%2%3</Mems>"
                                           "%4</Dev></DeviceDescriptor>")
                                .arg(mem.arg(0), mem.arg(1), mem.arg(2), scns);
        const QString path = dir.filePath("T.dev");
        ASSERT_TRUE(writeFile(path, xml.toUtf8()));
        ASSERT_TRUE(descriptor.load(path));
        table.reset();
        if (real) {
            realMemories = std::make_unique<mems>(
                &descriptor, dir.path(), "DEV", QAD_EDITOR_DIR, &observer, &top);
            memories = realMemories.get();
        } else {
            recording = std::make_unique<recordingMemories>(&top, &memoryLog, "mems");
            // As memories that hold the scene's presets.
            recording->setReplies.insert("cmd_ScnRecall", {{sceneKeys::keyPresetFound, true}});
            memories = recording.get();
        }
        table = std::make_unique<scenes>(&descriptor, dir.path(), "DEV", &player, memories, &top);
    }

    bool set(const QString &cmd, QVariantMap map) { return table->set(cmd, map); }
    void protect(int number, const QString &option = "1")
    {
        QVariantMap map{{"scnNo", number}};
        ASSERT_TRUE(table->get("cmd_ScnInfo", map));
        map.insert("scnOption", option);
        ASSERT_TRUE(set("cmd_ScnInfo", map));
    }
    QString label(int number) { return info(number).value("scnLabel").toString(); }
    QString option(int number) { return info(number).value("scnOption").toString(); }
    QStringList listed()
    {
        QVariantMap keys;
        QList<QVariantMap> list;
        EXPECT_TRUE(table->getList("cmd_ScnInfo", keys, list));
        QStringList numbers;
        for (const QVariantMap &map : list)
            numbers.append(map.value("scnNo").toString());
        return numbers;
    }
    bool replace(QList<QVariantMap> list)
    {
        QVariantMap keys;
        return table->setList("cmd_ScnInfo", keys, list);
    }
    bool addInfo(QVariantMap map) { return table->add("cmd_ScnInfo", map); }
    bool store(int number, const QString &label = QString())
    {
        return set("cmd_ScnStore", {{"scnNo", number}, {"scnLabel", label}});
    }
    // The record at `number` as get "cmd_ScnInfo" gives it; empty when none.
    QVariantMap info(int number)
    {
        QVariantMap map{{"scnNo", number}};
        return table->get("cmd_ScnInfo", map) ? map : QVariantMap();
    }
    QString idAt(int number) { return info(number).value("scnID").toString(); }
    quint32 current()
    {
        QVariantMap map;
        return table->get("cmd_CurScene", map) ? map.value("scnNo").toUInt() : 9999;
    }
    // The preset memory `key` keeps for `number`; "failed" when it cannot say.
    QString presetOf(const QString &key, int number)
    {
        QVariantMap map{{"mem", key}, {"scnNo", number}};
        return realMemories->get("cmd_ScnPstName", map) ? map.value("name").toString() : "failed";
    }
    // The items of the scenes' owner in the library, given up by a delete.
    QStringList sceneSongs()
    {
        QStringList removed;
        player.deleteItems(removed, "scnMp3Key", QString());
        return removed;
    }

    QTemporaryDir dir;
    deviceDescriptor descriptor;
    recordingObserver observer;
    notificationSink top;
    QStringList memoryLog;
    vMemMP3Player player{virtualMemory()};
    std::unique_ptr<recordingMemories> recording;
    std::unique_ptr<mems> realMemories;
    deviceMemories *memories = nullptr;
    std::unique_ptr<scenes> table;
};
