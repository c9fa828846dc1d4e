#include "recordingHub.h"

#include <gtest/gtest.h>

namespace {

// A parameter change on its whole road in one process: the hub's IData, the
// device root, the memory collection, the component memory and the engine,
// with the engine's report coming back through the hub to the editor's
// receiver. Only the communication manager and the meter service are fakes.
class MainRoad : public hubTest
{
protected:
    MainRoad() { modules.realChildren = true; }

    // The ratio of compressor channel `x` of memory 0 (10 to 200, 40 by default).
    static QVariantMap ratio(int x)
    {
        return {{"mem", "0"}, {"cpt", 20013}, {"elm", 0}, {"xPos", x}, {"yPos", 0}, {"prmNo", 1},
            {"index", 0}};
    }
    bool write(const QVariantMap &address, int val, const QVariant &flags = QVariant())
    {
        QVariantMap request = address;
        request.insert("val", val);
        if (flags.isValid())
            request.insert("flags", flags);
        return hub->set("cmd_Prm", request);
    }
    QVariantMap read(const QVariantMap &address, quint32 flags)
    {
        QVariantMap map = address;
        map.insert("flags", flags);
        return hub->get("cmd_Prm", map) ? map : QVariantMap();
    }
};

} // namespace

TEST_F(MainRoad, anOfflineWriteChangesTheEngineAndTellsTheEditorOnly)
{
    build(1);
    modules.com->status = deviceStatus::offline;
    ASSERT_EQ(read(ratio(2), 16).value("val").toInt(), 40);

    ASSERT_TRUE(write(ratio(2), 90));
    const QVariantMap record = read(ratio(2), 511);
    ASSERT_FALSE(record.isEmpty());
    EXPECT_EQ(record.value("val").toInt(), 90);
    for (const char *key : {"str", "unit", "type", "min", "max", "flags", "exbit"})
        EXPECT_TRUE(record.contains(key)) << key;

    ASSERT_EQ(receiver.names, QStringList({"cmd_Prm", "ntf_EditFlag"}));
    ASSERT_EQ(receiver.lists[0].size(), 1);
    const QVariantMap notified = receiver.lists[0][0];
    EXPECT_EQ(notified.value("mem").toString(), "0");
    for (auto it = record.cbegin(); it != record.cend(); ++it)
        EXPECT_EQ(notified.value(it.key()).toString(), it.value().toString())
            << it.key().toStdString();
    EXPECT_EQ(receiver.lists[1], QList<QVariantMap>({{{"modify", true}}}));
    EXPECT_TRUE(log().isEmpty());
}

// Online, the device gets the value the engine holds after the write, with
// flags 16 and the request's acknowledge bit.
TEST_F(MainRoad, anOnlineWriteSendsTheReadBackToTheDevice)
{
    const struct
    {
        const char *name;
        QVariant flags;
        quint32 sent;
    } rows[] = {
        {"no flags", QVariant(), 16},
        {"plain flags", 4u, 16},
        {"acknowledged", 0x80000004u, 0x80000010u},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        build(1);
        modules.com->status = deviceStatus::online;
        // Above the range: the engine holds its largest value.
        ASSERT_TRUE(write(ratio(1), 250, row.flags));
        ASSERT_EQ(log(), QStringList({"com set cmd_Prm"}));
        const QVariantMap sent = modules.com->maps.value(0);
        EXPECT_EQ(sent.value("flags").toUInt(), row.sent);
        EXPECT_EQ(sent.value("val").toInt(), 200);
        EXPECT_EQ(sent.value("mem").toString(), "0");
        EXPECT_EQ(sent.value("cpt").toInt(), 20013);
        EXPECT_EQ(sent.value("xPos").toInt(), 1);
        EXPECT_EQ(read(ratio(1), 16).value("val").toInt(), 200);
        EXPECT_TRUE(receiver.names.contains("cmd_Prm"));
        receiver.clear();
        hub.reset();
    }
}

TEST_F(MainRoad, aWriteTheModelRefusesGoesNowhere)
{
    build(1);
    modules.com->status = deviceStatus::online;
    QVariantMap unknownMemory = ratio(0);
    unknownMemory.insert("mem", "9");
    EXPECT_FALSE(write(unknownMemory, 900));
    EXPECT_TRUE(log().isEmpty());
    EXPECT_TRUE(receiver.names.isEmpty());
}
