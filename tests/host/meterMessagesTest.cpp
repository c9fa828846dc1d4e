// Meter batches and device status on a host link whose hub lists a few
// meter components: what reaches the editor's state channel and its native
// notifications.

#include "hostLinkFixture.h"
#include "keyValueText.h"
#include "recordingReceiver.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

namespace {

// Memory 1 holds two components named "Meter", a compressor with a reversed
// scale and one whose meter type no scale knows; memory 0 the model's output
// meters, which always take the finest scale.
class meterHub : public hubStandIn
{
public:
    // cmd_Mem lists memories 0 and 1, and cmd_Cpt lists one memory's components, picked by the
    // request's "mem"; any other command leaves list as it was, and every call succeeds.
    bool getList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list) override
    {
        if (cmd == QLatin1String("cmd_Mem"))
            list = {{{"mem", 0}}, {{"mem", 1}}};
        if (cmd == QLatin1String("cmd_Cpt") && keys.value("mem").toInt() == 0)
            list = {{{"cpt", 20001}, {"name", "Meter_QAD2470"}}};
        if (cmd == QLatin1String("cmd_Cpt") && keys.value("mem").toInt() == 1)
            list = {{{"cpt", 5}, {"name", "Meter_A"}}, {{"cpt", 6}, {"name", "Meter_B"}},
                {{"cpt", 7}, {"name", "Comp_1"}}, {{"cpt", 8}, {"name", "Odd_1"}}};
        return true;
    }
};

// Each row gives an item name, how many meter indexes it has (Level has 0 and 1, so index 2
// resolves to nothing), the component name it applies to, a meter type and whether the scale is
// reversed.
const char meterRows[] = R"(<AbstractorMeterTable>
 <ViewMeterItem ItemName="Level" IndexNum="2" CptName="Meter" AbstMeterType="0" Reverse="0"/>
 <ViewMeterItem ItemName="Gr" IndexNum="1" CptName="Comp" AbstMeterType="2" Reverse="1"/>
 <ViewMeterItem ItemName="Odd" IndexNum="1" CptName="Odd" AbstMeterType="7" Reverse="0"/>
</AbstractorMeterTable>
)";

// An invalid value or peak leaves that key out, which is how the tests build records missing one
// of them.
QVariantMap reading(int mem, int cpt, int index, const QVariant &value, const QVariant &peak)
{
    QVariantMap meter{{"mem", mem}, {"cpt", cpt}, {"meterIndex", index}};
    if (value.isValid())
        meter.insert("meterVal", value);
    if (peak.isValid())
        meter.insert("meterPeak", peak);
    return meter;
}

// The expected message for one item: its id is "D1/" plus mem/cpt/item_index, and enable is always
// "1".
attributeMap meterMessage(const QString &item, const QString &value, const QString &peak)
{
    return {{"command", "meter"}, {"id", "D1/" + item}, {"enable", "1"}, {"peak", peak},
        {"value", value}};
}

// A client whose state channel refuses every document.
class stateRefusingClient : public fakeClient
{
public:
    using fakeClient::fakeClient;
    // Keeps the document so tests can count attempts, then reports failure.
    bool sendState(const QByteArray &bytes) override
    {
        states << bytes;
        return false;
    }
};

class MeterMessages : public hostLinkOn<meterHub>
{
protected:
    QTemporaryDir ext;
    recordingReceiver pages;

    void SetUp() override
    {
        ASSERT_TRUE(ext.isValid());
        QFile table(QDir(ext.path()).filePath("AbstractorMeterTable.xml"));
        ASSERT_TRUE(table.open(QIODevice::WriteOnly));
        // sizeof counts the terminating NUL, so one less is the length of the text.
        ASSERT_EQ(table.write(meterRows), qint64(sizeof(meterRows) - 1));
        table.close();
        // The table folder is installed before start so the host can read it.
        install(ext.path());
        ASSERT_TRUE(host->start());
        // The same receiver takes both module types, so pages records TCP and UDP notifications in
        // one list.
        ASSERT_TRUE(host->addModule("type_TCP", &pages));
        ASSERT_TRUE(host->addModule("type_UDP", &pages));
    }
    void TearDown() override
    {
        // Modules are removed before the base teardown so the host no longer calls pages.
        host->removeModule("type_TCP", &pages);
        host->removeModule("type_UDP", &pages);
        hostLinkOn<meterHub>::TearDown();
    }

    void regist(int mem, int cpt)
    {
        ASSERT_TRUE(host->abstractor()->registComponent({{"mem", mem}, {"cpt", cpt}}));
    }
    void status(const QVariant &devStatus)
    {
        host->notify("ntf_DevStatus", {{{"devStatus", devStatus}}});
    }
    void online()
    {
        // 2 is online, as the status rows show.
        status(2);
        // Clearing drops the status message sent on going online, so later counts start from zero.
        client->sent.clear();
        client->states.clear();
    }
    // The messages of the one document a batch gives.
    QList<attributeMap> batch(const QList<QVariantMap> &meters)
    {
        // Every meter notification must give exactly one state document; if not, the check fails
        // and an empty list is returned so the caller's comparison fails too.
        const qsizetype before = client->states.size();
        host->notifyMeter("ntf_Meter", meters);
        EXPECT_EQ(client->states.size(), before + 1);
        return client->states.size() == before + 1 ? commandsOf(client->states.last())
                                                   : QList<attributeMap>();
    }
};

TEST_F(MeterMessages, aRecordWithoutValueOrPeakIsLeftOutOfTheBatchsOneDocument)
{
    regist(1, 5);
    online();
    // Records: index 0 complete, index 1 without a peak, index 1 complete, index 0 without a
    // value.
    const QList<QVariantMap> meters{reading(1, 5, 0, 1597, 4095), reading(1, 5, 1, 4095, {}),
        reading(1, 5, 1, 0, 1597), reading(1, 5, 0, {}, 0)};
    // Of the first three records the one without a peak is left out; 1597 gives 0.0166667, 4095
    // gives 0.95 and 0 gives 0.
    EXPECT_EQ(batch(meters.mid(0, 3)),
        (QList<attributeMap>{meterMessage("1/5/Level_0", "0.0166667", "0.95"),
            meterMessage("1/5/Level_1", "0", "0.0166667")}));
    EXPECT_EQ(client->states.last(),
        "<ControlCommands>\n"
        " <ControlCommand command=\"meter\" enable=\"1\" id=\"D1/1/5/Level_0\" peak=\"0.95\" "
        "value=\"0.0166667\"/>\n"
        " <ControlCommand command=\"meter\" enable=\"1\" id=\"D1/1/5/Level_1\" "
        "peak=\"0.0166667\" value=\"0\"/>\n"
        "</ControlCommands>\n");
    // Meters go only on the state channel, never through send.
    EXPECT_TRUE(client->sent.isEmpty());

    // The receivers get each batch whole, as it came.
    host->notifyMeter("ntf_Meter", meters);
    // The receivers get all four records, the one without a value too, under "meter " plus the
    // notification name.
    EXPECT_EQ(pages.names.last(), "meter ntf_Meter");
    EXPECT_EQ(pages.lists.last(), meters);
}

struct scaleRow
{
    const char *name;
    int mem;
    int cpt;
    int index;
    QVariant value;
    QVariant peak;
    QString valueText; // empty: no meter item
    QString peakText;
};

std::ostream &operator<<(std::ostream &out, const scaleRow &row)
{
    return out << row.name;
}

class MeterScales : public MeterMessages, public testing::WithParamInterface<scaleRow>
{
};

// Positions travel as at most six significant digits, however many digits
// the single-precision value would need to be read back exactly.
TEST_P(MeterScales, convertsValueAndPeakOnTheItemsScale)
{
    const scaleRow &row = GetParam();
    regist(row.mem, row.cpt);
    online();
    const QList<attributeMap> sent
        = batch({reading(row.mem, row.cpt, row.index, row.value, row.peak)});
    // An empty text marks a reading that resolves to no item, so its document carries no command.
    if (row.valueText.isEmpty()) {
        EXPECT_TRUE(sent.isEmpty());
        return;
    }
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.first().value("value"), row.valueText);
    EXPECT_EQ(sent.first().value("peak"), row.peakText);
    EXPECT_EQ(sent.first().value("enable"), "1");
}

// Rows show 65536+1597 read like 1597, -1 read as all bits and giving 1, codes as text read like
// numbers, the reversed scale taking 4095 to 0, and memory 0's component taking scale 3 although
// its table row says type 0.
INSTANTIATE_TEST_SUITE_P(Rows, MeterScales,
    testing::Values(scaleRow{"scale0Top", 1, 5, 0, 4095, 0, "0.95", "0"},
        scaleRow{"scale0SecondStep", 1, 5, 1, 1597, 1542, "0.0166667", "0"},
        scaleRow{"beyond16BitsKeepsTheLowBits", 1, 5, 0, 65536 + 1597, 65536 + 4095, "0.0166667",
            "0.95"},
        scaleRow{"negativeCodesAreTheirUnsignedBits", 1, 5, 0, -1, -1, "1", "1"},
        scaleRow{"codesAsText", 1, 5, 0, "4095", "1597", "0.95", "0.0166667"},
        scaleRow{"reversedScale2Bottom", 1, 7, 0, 1000, 4095, "1", "0"},
        scaleRow{"reversedScale2Middle", 1, 7, 0, 3840, 3361, "0.6", "0.98"},
        scaleRow{"outputMetersTakeScale3", 0, 20001, 0, 1542, 4095, "0.00869565", "0.982609"},
        scaleRow{"unknownMeterType", 1, 8, 0, 4095, 4095, "", ""},
        scaleRow{"indexWithoutRow", 1, 5, 2, 4095, 4095, "", ""}),
    [](const testing::TestParamInfo<scaleRow> &info) { return std::string(info.param.name); });

TEST_F(MeterMessages, unregisteredOrOfflineReadingsGiveARootOnlyDocument)
{
    const QList<QVariantMap> meters{reading(1, 5, 0, 4095, 4095)};
    const QByteArray rootOnly("<ControlCommands/>\n");

    // Before any status the device counts as not connected.
    regist(1, 5);
    // online() below clears what these first two batches give, so only the later documents are
    // counted.
    host->notifyMeter("ntf_Meter", meters);
    status(1);
    host->notifyMeter("ntf_Meter", meters);
    online();
    // Component 6 exists but is not registered, so its reading gives a root-only document.
    host->notifyMeter("ntf_Meter", {reading(1, 6, 0, 4095, 4095)});
    ASSERT_TRUE(host->abstractor()->unregistComponent({{"mem", 1}, {"cpt", 5}}));
    host->notifyMeter("ntf_Meter", meters);
    // Two documents: the unregistered component's batch and component 5's after its
    // unregistration.
    EXPECT_EQ(client->states, QByteArrayList({rootOnly, rootOnly}));

    regist(1, 5);
    host->notifyMeter("ntf_Meter", meters);
    ASSERT_EQ(client->states.size(), 3);
    EXPECT_EQ(commandsOf(client->states.last()).size(), 1);
    // An empty batch still gives a root-only document.
    host->notifyMeter("ntf_Meter", {});
    EXPECT_EQ(client->states.last(), rootOnly);
}

// What a meter point resolved to is kept between batches; it must follow the
// registrations and the component names as they change.
TEST_F(MeterMessages, aMeterFollowsRegistrationsAndComponentNamesBetweenBatches)
{
    const QList<QVariantMap> meters{reading(1, 5, 0, 4095, 4095)};
    regist(1, 5);
    online();
    EXPECT_EQ(batch(meters).size(), 1);
    ASSERT_TRUE(host->abstractor()->unregistComponent({{"mem", 1}, {"cpt", 5}}));
    EXPECT_TRUE(batch(meters).isEmpty());
    regist(1, 5);
    EXPECT_EQ(batch(meters).size(), 1);
    // Forgetting the name makes the kept result stale; the batch must resolve again and find
    // nothing.
    ASSERT_TRUE(host->abstractor()->forgetComponentName("1/5"));
    EXPECT_TRUE(batch(meters).isEmpty());
    ASSERT_TRUE(host->abstractor()->learnComponentName("1/5"));
    // Once the name is learned again the reading resolves, value and peak 4095 both giving 0.95.
    EXPECT_EQ(batch(meters), QList<attributeMap>({meterMessage("1/5/Level_0", "0.95", "0.95")}));
}

// Addresses that give no item are remembered too; however many the device
// streams, a registered meter among them still resolves, batch after batch.
TEST_F(MeterMessages, aFloodOfAddressesWithoutItemLeavesTheRegisteredMeterResolving)
{
    regist(1, 5);
    online();
    QList<QVariantMap> flood;
    // 10000 indexes on the unregistered component 6, with the registered reading last.
    for (int index = 0; index < 10000; ++index)
        flood.append(reading(1, 6, index, 4095, 4095));
    flood.append(reading(1, 5, 0, 4095, 4095));
    const QList<attributeMap> registered{meterMessage("1/5/Level_0", "0.95", "0.95")};
    EXPECT_EQ(batch(flood), registered);
    // The last two records alone: index 9999 of component 6 and the registered reading.
    EXPECT_EQ(batch(flood.mid(flood.size() - 2)), registered);
    EXPECT_EQ(batch(flood), registered);
}

// An address given as text is looked up by that text, as the tables spell it.
TEST_F(MeterMessages, anAddressAsTextIsReadByItsText)
{
    regist(1, 5);
    online();
    // Every address field is text here, unlike reading, which passes numbers.
    const auto textReading = [](const char *index) {
        return QVariantMap{{"mem", "1"}, {"cpt", "5"}, {"meterIndex", index},
            {"meterVal", 4095}, {"meterPeak", 0}};
    };
    // "1" and the number 1 both resolve to Level_1; "01" is not the text the table spells, so it
    // gives nothing.
    EXPECT_EQ(batch({textReading("1"), textReading("01"), reading(1, 5, 1, 4095, 0)}),
        QList<attributeMap>({meterMessage("1/5/Level_1", "0.95", "0"),
            meterMessage("1/5/Level_1", "0.95", "0")}));
}

TEST_F(MeterMessages, otherNamesAndAMissingClientSendNothingAndStillReachTheReceivers)
{
    regist(1, 5);
    online();
    // Only ntf_Meter makes state documents.
    host->notifyMeter("ntf_Other", {reading(1, 5, 0, 4095, 4095)});
    EXPECT_TRUE(client->states.isEmpty());
    // With no client, the batch and the status still reach the receivers, which also hold the
    // status from online().
    host->installClient(nullptr);
    host->notifyMeter("ntf_Meter", {reading(1, 5, 0, 4095, 4095)});
    host->notify("ntf_DevStatus", {{{"devStatus", 1}}});
    EXPECT_EQ(pages.names,
        QStringList({"ntf_DevStatus", "meter ntf_Other", "meter ntf_Meter", "ntf_DevStatus"}));
}

struct statusRow
{
    const char *name;
    QVariant devStatus;
    QStringList natives; // the native notifications' values
    // One zero document per item of each registered component.
    int zeroDocuments;
};

std::ostream &operator<<(std::ostream &out, const statusRow &row)
{
    return out << row.name;
}

class StatusChanged : public MeterMessages, public testing::WithParamInterface<statusRow>
{
};

// From online, with the two "Meter" components registered (two items each).
TEST_P(StatusChanged, tellsTheStatusThenZeroesTheRegisteredMeters)
{
    const statusRow &row = GetParam();
    regist(1, 5);
    regist(1, 6);
    online();
    // A missing devStatus leaves only pcIpAddr in the map.
    host->notify("ntf_DevStatus",
        {row.devStatus.isValid()
                ? QVariantMap{{"devStatus", row.devStatus}, {"pcIpAddr", "127.0.0.1"}}
                : QVariantMap{{"pcIpAddr", "127.0.0.1"}}});
    EXPECT_EQ(nativeEvents(), row.natives);
    // 4 is two components times the two Level items; going online or an unknown status sends none.
    EXPECT_EQ(client->states.size(), row.zeroDocuments);
    // The receivers get both status notifications, whatever the value.
    EXPECT_EQ(pages.names, QStringList({"ntf_DevStatus", "ntf_DevStatus"}));
}

const QStringList offlineNative{"command=status_changed,state=1"};

// Text reads like its number, "abc" and -1 read as 0, and 3 or a missing key give no native
// notification and no zeros.
INSTANTIATE_TEST_SUITE_P(Rows, StatusChanged,
    testing::Values(statusRow{"online", 2, {"command=status_changed,state=2"}, 0},
        statusRow{"onlineAsText", "2", {"command=status_changed,state=2"}, 0},
        statusRow{"offline", 1, offlineNative, 4},
        statusRow{"offlineAsText", "1", offlineNative, 4},
        statusRow{"notConnected", 0, {"command=status_changed,state=0"}, 4},
        statusRow{"noNumberReadsZero", "abc", {"command=status_changed,state=0"}, 4},
        statusRow{"negativeIsNoUnsignedNumber", -1, {"command=status_changed,state=0"}, 4},
        statusRow{"outOfRange", 3, {}, 0}, statusRow{"missing", QVariant(), {}, 0}),
    [](const testing::TestParamInfo<statusRow> &info) { return std::string(info.param.name); });

TEST_F(MeterMessages, leavingOnlineSendsTheStatusFirstThenOneZeroDocumentPerMeterItem)
{
    regist(1, 5);
    // Registered twice, component 5 still gets one set of zeros.
    regist(1, 5);
    regist(1, 7);
    regist(1, 6);
    // Component 6 is registered then unregistered, so it gets no zeros.
    ASSERT_TRUE(host->abstractor()->unregistComponent({{"mem", 1}, {"cpt", 6}}));
    status(2);
    EXPECT_EQ(nativeEvents(), QStringList({"command=status_changed,state=2"}));
    // Going online sends the native notification only, no state document.
    EXPECT_TRUE(client->states.isEmpty());

    status(1);
    EXPECT_EQ(nativeEvents(),
        QStringList({"command=status_changed,state=2", "command=status_changed,state=1"}));
    QList<attributeMap> zeros;
    for (const QByteArray &document : client->states) {
        const QList<attributeMap> commands = commandsOf(document);
        EXPECT_EQ(commands.size(), 1);
        zeros << commands;
    }
    // One document per item, in the order Level_0 and Level_1 of component 5, then Gr_0 of
    // component 7.
    EXPECT_EQ(zeros,
        (QList<attributeMap>{meterMessage("1/5/Level_0", "0", "0"),
            meterMessage("1/5/Level_1", "0", "0"), meterMessage("1/7/Gr_0", "0", "0")}));
    EXPECT_EQ(client->states.first(),
        "<ControlCommands>\n"
        " <ControlCommand command=\"meter\" enable=\"1\" id=\"D1/1/5/Level_0\" peak=\"0\" "
        "value=\"0\"/>\n"
        "</ControlCommands>\n");

    // Offline again: the same zeros; then nothing flows until online.
    status(0);
    // Going from offline to not connected repeats the three zeros: 6 documents in all.
    EXPECT_EQ(client->states.size(), 6);
    host->notifyMeter("ntf_Meter", {reading(1, 5, 0, 4095, 4095)});
    // Still not online, so the reading resolves nothing and the document is root-only.
    EXPECT_EQ(client->states.last(), "<ControlCommands/>\n");
}

// The Abstractor learns a status only once the editor was told of it.
TEST_F(MeterMessages, aStatusThatCouldNotBeSentLeavesTheMetersAsTheyWere)
{
    regist(1, 5);
    // The native status message is tried but refused, so the host keeps the old status and meters
    // stay unresolved.
    client->sends = false;
    status(2);
    // The attempt is recorded although the send failed.
    ASSERT_EQ(client->sent.size(), 1);
    client->sends = true;
    EXPECT_TRUE(batch({reading(1, 5, 0, 4095, 4095)}).isEmpty());

    status(2);
    EXPECT_EQ(batch({reading(1, 5, 0, 4095, 4095)}).size(), 1);
    client->sends = false;
    // A refused offline status sends no zeros and leaves the device online, so the next batch
    // still resolves.
    status(1);
    client->sends = true;
    // The two documents are the two batches before.
    EXPECT_EQ(client->states.size(), 2); // no zero documents
    EXPECT_EQ(batch({reading(1, 5, 0, 4095, 4095)}).size(), 1);

    // A refused zero document ends that status's documents.
    auto *refusing = new stateRefusingClient(&hub.events);
    host->installClient(refusing);
    client = refusing;
    // The status goes out, then the first zero document is refused and none of the others is
    // tried.
    status(1);
    EXPECT_EQ(client->sent.size(), 1);
    EXPECT_EQ(client->states.size(), 1);
}

} // namespace
