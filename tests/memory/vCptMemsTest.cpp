/*
 * Tests vCptMems, the virtual component memory. It lists components, reads and writes parameters
 * and component presets, and cfgDefault restores defaults. makeProgramFolder builds a program
 * folder holding the engine plugin and a chosen set of database plugins, copied from the test
 * executable's folder, so the tests can check how the memory behaves when a database or the engine
 * is missing. components() is the shared way to read the cmd_Cpt list.
 */
#include "vCptMems.h"
#include "memoryPlugins.h"
#include "messageLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Uses EXPECT rather than ASSERT because gtest allows ASSERT only in functions returning void; on
// failure the list comes back as it was.
QList<QVariantMap> components(vCptMems &memory)
{
    QVariantMap keys;
    QList<QVariantMap> list;
    EXPECT_TRUE(memory.getList("cmd_Cpt", keys, list));
    return list;
}

// Address of parameter prmNo in component cpt, with element, position and index all 0; flags 16 is
// passed through as written.
QVariantMap prmAddress(quint32 cpt, int prmNo)
{
    return {{"cpt", cpt}, {"elm", 0}, {"xPos", 0}, {"yPos", 0}, {"prmNo", prmNo}, {"index", 0},
        {"flags", 16}};
}

// A program folder holding the engine and only the databases given.
bool makeProgramFolder(const QTemporaryDir &dir, const QStringList &databases)
{
    // Plugins are copied from the folder of the running test executable.
    const QString from = QCoreApplication::applicationDirPath();
    if (!QDir(dir.path()).mkpath("memoryAPI/database"))
        return false;
    if (!QFile::copy(enginePluginPath(from), enginePluginPath(dir.path())))
        return false;
    // Any plugin that cannot be located or copied ends the build with false. An empty list gives a
    // folder with the engine only.
    for (const QString &database : databases) {
        QString source;
        QString target;
        if (!databasePluginPath(from, database, source)
            || !databasePluginPath(dir.path(), database, target) || !QFile::copy(source, target))
            return false;
    }
    return true;
}

// Components are numbered 1 to 3 in a fixed order. The cpt value must be an unsigned int variant,
// not just convertible to one. The double space inside the speaker processor names is part of the
// expected text.
TEST(VCptMems, holdsTheThreeVirtualComponentsInTypeOrder)
{
    messageLog log;
    vCptMems memory;
    EXPECT_FALSE(log.contains("vCptMems::vCptMems() create virtual memory error"));

    const QList<QVariantMap> list = components(memory);
    ASSERT_EQ(list.size(), 3);
    const QStringList names
        = {"SD Player IF", "Speaker Processor  1 Way", "Speaker Processor  2 Way"};
    const QStringList databases = {"AudioPlayerIF", "SpeakerProcessor", "SpeakerProcessor"};
    const QStringList firms = {"SDPLAYER", "SPKPROC", "SPKPROC"};
    const QStringList shortNames
        = {"AudioPlayerIF_SD", "SpeakerProcessor_1Way", "SpeakerProcessor_2Way"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list[i].value("cpt").toUInt(), quint32(i + 1));
        EXPECT_EQ(list[i].value("cpt").typeId(), QMetaType::UInt);
        EXPECT_EQ(list[i].value("cptName").toString(), names[i]);
        EXPECT_EQ(list[i].value("cptDbName").toString(), databases[i]);
        EXPECT_EQ(list[i].value("cptFirmName").toString(), firms[i]);
        EXPECT_EQ(list[i].value("cptShName").toString(), shortNames[i]);
    }
}

TEST(VCptMems, defaultsRestoreWhatAUserLeftAndPresetsRoundTrip)
{
    vCptMems memory;
    // Holds the memory's mutex across the direct get and set calls below.
    QMutexLocker locker(&memory.mutex());

    // Writes a text value to parameter 1 of component 1, then reads component 1's preset with
    // flags 4; the bytes are kept to load again later.
    QVariantMap write = prmAddress(1, 1);
    write.insert("type", 11);
    write.insert("val", "song.mp3");
    ASSERT_TRUE(memory.set("cmd_Prm", write));
    QVariantMap preset{{"cpt", 1u}, {"flags", 4}};
    ASSERT_TRUE(memory.get("cmd_CptPreset", preset));
    const QByteArray bytes = preset.value("PstData").toByteArray();
    ASSERT_FALSE(bytes.isEmpty());

    // cfgDefault clears the written value back to empty text.
    ASSERT_TRUE(memory.cfgDefault());
    QVariantMap read = prmAddress(1, 1);
    ASSERT_TRUE(memory.get("cmd_Prm", read));
    EXPECT_EQ(read.value("val").toString(), "");

    // Loading the saved bytes restores "song.mp3", which shows that the preset carried the value.
    QVariantMap load{{"cpt", 1u}, {"flags", 4}, {"PstData", bytes}};
    ASSERT_TRUE(memory.set("cmd_CptPreset", load));
    read = prmAddress(1, 1);
    ASSERT_TRUE(memory.get("cmd_Prm", read));
    EXPECT_EQ(read.value("val").toString(), "song.mp3");
}

// Without the AudioPlayerIF database, only component 1 is gone: the others keep numbers 2 and 3,
// component 1's preset is refused, and cfgDefault still succeeds.
TEST(VCptMems, aMissingDatabaseOnlyRemovesItsComponent)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(makeProgramFolder(dir, {"SpeakerProcessor"}));
    vCptMems memory(dir.path());

    const QList<QVariantMap> list = components(memory);
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].value("cpt").toUInt(), 2u);
    EXPECT_EQ(list[1].value("cpt").toUInt(), 3u);
    QVariantMap preset{{"cpt", 1u}, {"flags", 4}};
    EXPECT_FALSE(memory.get("cmd_CptPreset", preset));
    EXPECT_TRUE(memory.cfgDefault());
}

// An empty folder has no engine. The error is logged exactly once, cmd_Cpt still answers with an
// empty list, and preset reads and writes, cfgDefault and the cmd_Prm list all answer false.
TEST(VCptMems, withoutTheEngineOnlyTheEmptyComponentListAnswers)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    messageLog log;
    vCptMems memory(dir.path());
    EXPECT_EQ(log.lines().count("vCptMems::vCptMems() create virtual memory error"), 1);

    EXPECT_TRUE(components(memory).isEmpty());
    QVariantMap map{{"cpt", 1u}, {"flags", 4}};
    EXPECT_FALSE(memory.get("cmd_CptPreset", map));
    EXPECT_FALSE(memory.set("cmd_CptPreset", map));
    EXPECT_FALSE(memory.cfgDefault());
    QVariantMap keys;
    QList<QVariantMap> list;
    EXPECT_FALSE(memory.getList("cmd_Prm", keys, list));
}

} // namespace
