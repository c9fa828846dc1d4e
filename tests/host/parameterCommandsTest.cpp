// The editor's parameter requests through the host link, on a hub whose
// parameter memory answers the reads and whose writes a test may refuse.

#include "abstractorTableFixture.h"
#include "hostLinkFixture.h"
#include "keyValueText.h"
#include "messageLog.h"

#include <QSet>

#include <gtest/gtest.h>

#include <ostream>

namespace {

// The one error text the host link writes for a failed command. arg() puts the command's name in
// place of %1, and the tests compare whole log lines against it, so no part of a request may
// appear in such a line.
const QString errorLine = QStringLiteral("!!![ERROR] >> reserved error integrator command : %1");

// The hub with a parameter memory behind it: reads come from the memory,
// parameter writes are recorded in order and refused at the chosen indices.
class memoryHub : public hubStandIn
{
public:
    // Answers the cmd_Prm reads and the memory, component and element lists. SetUp fills it before
    // the host link starts.
    memoryStandIn memory;
    // Every cmd_Prm map passed to set, in call order, refused ones included. A write's position
    // here is the index that refusedWrites is matched against.
    QList<QVariantMap> writes;
    // Zero-based positions in writes whose set returns false. For example, {1} refuses only the
    // second write a request makes.
    QSet<int> refusedWrites;

    // Logs every command into events before it checks it, so a test can count reads of any
    // command. Only cmd_Prm is answered, from the memory; anything else returns false.
    bool get(const QString &cmd, QVariantMap &map) override
    {
        events << "get " + cmd;
        if (cmd != QLatin1String("cmd_Prm"))
            return false;
        memory.answerPrm(map);
        return true;
    }
    // Serves three list commands from the memory. cmd_Elm fills the list through the element
    // table, using the request's keys. An unknown command is still logged but returns false.
    bool getList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list) override
    {
        events << "getList " + cmd;
        if (cmd == QLatin1String("cmd_Mem"))
            list = memory.memories();
        else if (cmd == QLatin1String("cmd_Cpt"))
            list = memory.componentsOf(keys);
        else if (cmd == QLatin1String("cmd_Elm"))
            memory.elements.answer(list, keys);
        else
            return false;
        return true;
    }
    bool set(const QString &cmd, QVariantMap &map) override
    {
        if (cmd != QLatin1String("cmd_Prm"))
            return hubStandIn::set(cmd, map);
        events << "set " + cmd;
        writes << map;
        // The map is appended before the check, so size() - 1 is this write's own index: the first
        // write of a test is 0.
        return !refusedWrites.contains(int(writes.size()) - 1);
    }
};

// A started host link for device "D1" whose tables are the sample rows and a
// loudspeaker processor switch, which takes its partner and its alternative
// with it: one request, three writes.
class ParameterRequests : public hostLinkOn<memoryHub>
{
protected:
    // A member rather than a local, so the table files stay on disk for the fixture's whole life.
    // QTemporaryDir removes them when it is destroyed.
    QTemporaryDir folder;

    // The memory and the equaliser are filled and the tables written before install and start. The
    // hub's events are cleared last, so each test sees only the calls its own requests cause.
    void SetUp() override
    {
        addSampleParameters(hub.memory);
        // Component 40006 is named SpkProc_1. Its one parameter ranges from 0 to 1 in steps of 1,
        // and it is the switch the set_prm rows turn on.
        hub.memory.components.insert(40006, "SpkProc_1");
        hub.memory.addPrm(40006, 0, 0, 1,
            {{"type", 5}, {"val", 0}, {"min", 0}, {"max", 1}, {"step", 1}, {"flags", 0u}});
        addEqualiser();
        ASSERT_TRUE(folder.isValid());
        // Three rows are added to the samples. "Power" on SpkProc carries RelatePrm SpkProcOnOff,
        // the row behind the three writes of one set_prm. The two view-only PEQ rows are the
        // curve, and the curve together with its control point, that the graph read uses.
        ASSERT_TRUE(writeViewItemTables(folder,
            sampleRows()
                << R"(ItemName="Power" CptName="SpkProc" ElmNo="0" xNum="1" yNum="1" PrmNo="1" PrmIdx="0" PrmType="5" AbstType="0" RelatePrm="SpkProcOnOff")"
                << R"(ItemName="PEQ_PEQ_GraphLine" CptName="PEQ" ElmNo="0" xNum="1" yNum="1" PrmNo="1" PrmIdx="0" PrmType="10" AbstType="101" ViewOnly="viewOnly")"
                << R"(ItemName="PEQ_PEQ_GraphLine_PEQ_PEQ_GraphCtrlPoint" CptName="PEQ" ElmNo="0" xNum="1" yNum="1" PrmNo="1" PrmIdx="0" PrmType="10" AbstType="101" ViewOnly="viewOnly")"));
        install(folder.path());
        ASSERT_TRUE(host->start());
        hub.events.clear();
    }

    // Wraps one attribute map as a single-request document and hands it to the host link.
    void receive(const attributeMap &request) { host->receive(documentOf({request})); }

    // The "PEQ_2" component 6: one channel of one band and its switch.
    void addEqualiser()
    {
        hub.memory.elements.elements.insert(6, {"PEQ", "Bypass"});
        hub.memory.elements.shape(6, 0, 1, 1);
        // Parameter numbers 0 to 4 share a range of 0 to 20000 in steps of 1. Only number 1 is
        // type 10, holding 1000; the others are type 4 and hold 0.
        for (int prmNo = 0; prmNo < 5; ++prmNo)
            hub.memory.addPrm(6, 0, 0, prmNo,
                {{"type", prmNo == 1 ? 10 : 4}, {"val", prmNo == 1 ? 1000 : 0}, {"exbit", 0},
                    {"min", 0}, {"max", 20000}, {"step", 1}, {"flags", 0u}});
        hub.memory.addPrm(6, 1, 0, 0, {{"type", 4}, {"val", 0}, {"exbit", 0}});
    }

    // The out flag starts true, so if isUnregistered leaves it untouched the component counts as
    // not registered. The call's return value is not looked at.
    bool registered(int mem, int cpt)
    {
        bool unregistered = true;
        host->abstractor()->isUnregistered(unregistered, {{"mem", mem}, {"cpt", cpt}});
        return !unregistered;
    }
};

// ---- get_prm ----

struct getPrmRow
{
    const char *name;
    // The get_prm request's own attributes; the test adds "command".
    attributeMap request;
    // Every reply expected, in order; each row expects exactly one.
    QList<attributeMap> replies;
};

// gtest prints a parameter through this overload; printing only the name keeps failure messages
// short.
void PrintTo(const getPrmRow &row, std::ostream *os)
{
    *os << row.name;
}

class GetPrmRows : public ParameterRequests, public testing::WithParamInterface<getPrmRow>
{
};

// Even rows answered ng must leave no error line: a sent ng reply is not an error, only a failed
// request is.
TEST_P(GetPrmRows, answersEachReplyItemUnderOurDeviceOrEchoesTheRequestNg)
{
    attributeMap request = GetParam().request;
    request.insert("command", "get_prm");
    messageLog log;
    receive(request);
    EXPECT_EQ(sentCommands(), GetParam().replies);
    EXPECT_TRUE(log.lines().filter("!!![ERROR]").isEmpty());
}

// The reply for Gain_0_0 of memory 1, component 5. The id's device part comes back as "D1"
// whatever device the request named, as the "otherDevice" row shows, and extra request attributes
// are not echoed.
const attributeMap gainReply{{"command", "get_prm_reply"}, {"id", "D1/1/5/Gain_0_0"},
    {"enable", "1"}, {"lock", "0"}, {"string", "50"}, {"value", "0.5"}, {"visible", "1"},
    {"result", "ok"}};

// An ng reply keeps the request's id exactly as sent and sets an empty "value". `more` adds the
// attributes echoed back. The unknown-item row shows that "tag" comes back and "value" is emptied
// even though the request carried 0.7.
attributeMap ngReply(const QString &id, const attributeMap &more = {})
{
    attributeMap reply{{"command", "get_prm_reply"}, {"id", id}, {"value", ""}, {"result", "ng"}};
    reply.insert(more);
    return reply;
}

// The rows: GainView answers under the plain name Gain; "D" and "" have no slash; "D/5/Gain_0_0"
// has three parts where four are read; component 8 has no name in the memory. Each bad id is
// answered ng with the id given.
INSTANTIATE_TEST_SUITE_P(Rows, GetPrmRows,
    testing::Values(getPrmRow{"plain", {{"id", "D/1/5/Gain_0_0"}}, {gainReply}},
        getPrmRow{"otherDeviceAndExtraAttributeNotEchoed",
            {{"id", "OTHER/1/5/Gain_0_0"}, {"tag", "x"}}, {gainReply}},
        getPrmRow{"viewOnlyUnderThePlainName", {{"id", "D/1/5/GainView_0_0"}}, {gainReply}},
        getPrmRow{"text", {{"id", "D/1/5/Name_1_0"}},
            {{{"command", "get_prm_reply"}, {"id", "D1/1/5/Name_1_0"}, {"enable", "1"},
                {"lock", "0"}, {"string", "Mic INFINITY 1"}, {"value", "0"}, {"visible", "1"},
                {"result", "ok"}}}},
        getPrmRow{"noSlash", {{"id", "D"}}, {ngReply("D")}},
        getPrmRow{"emptyId", {{"id", ""}}, {ngReply("")}},
        getPrmRow{"twoPartItem", {{"id", "D/5/Gain_0_0"}}, {ngReply("D/5/Gain_0_0")}},
        getPrmRow{"unknownItemEchoesExtraAndEmptiesValue",
            {{"id", "D/1/5/Gain_9_0"}, {"tag", "x"}, {"value", "0.7"}},
            {ngReply("D/1/5/Gain_9_0", {{"tag", "x"}})}},
        getPrmRow{"componentWithoutName", {{"id", "D/1/8/Gain_0_0"}}, {ngReply("D/1/8/Gain_0_0")}}),
    [](const testing::TestParamInfo<getPrmRow> &info) { return std::string(info.param.name); });

TEST_F(ParameterRequests, getReadsTheItemsParameterWholeThroughTheHub)
{
    receive({{"command", "get_prm"}, {"id", "D/1/5/Gain_1_0"}});
    // The first read asks for the whole parameter, with flags 511; the second follows for its
    // step.
    EXPECT_EQ(hub.events, QStringList({"get cmd_Prm", "get cmd_Prm"})); // then its step
    EXPECT_EQ(hub.memory.requests.first(),
        (QVariantMap{{"mem", 1}, {"cpt", 5}, {"elm", 0}, {"xPos", 1}, {"yPos", 0}, {"prmNo", 1},
            {"index", 0}, {"flags", 511u}}));
    ASSERT_EQ(sentCommands().size(), 1);
    // The device part of the id comes back as D1.
    EXPECT_EQ(sentCommands().first().value("id"), "D1/1/5/Gain_1_0");
    EXPECT_EQ(sentCommands().first().value("value"), "0.51");
}

TEST_F(ParameterRequests, getWithoutIdOrWithAnUnsentReplyWritesTheErrorLine)
{
    // The first request has no id. The other two have ids but cannot be answered, because
    // client->sends is false for them. Both the ok and the ng reply ("D") then fail to send, and
    // each case writes exactly one error line.
    for (const attributeMap &request : {attributeMap{{"command", "get_prm"}},
             attributeMap{{"command", "get_prm"}, {"id", "D/1/5/Gain_0_0"}},
             attributeMap{{"command", "get_prm"}, {"id", "D"}}}) {
        SCOPED_TRACE(request.value("id").toStdString());
        // Sending works only for the request without an id, so the error line in that case comes
        // from the absent key and not from sending.
        client->sends = !request.contains("id");
        messageLog log;
        receive(request);
        EXPECT_EQ(log.lines().filter("!!![ERROR]"), QStringList{errorLine.arg("get_prm")});
        // Cleared after each case, so each case is checked on its own.
        client->sent.clear();
    }
    // Nothing is asked of the memory for a request without "id".
    EXPECT_EQ(hub.events.count("get cmd_Prm"), 2);
}

// ---- set_prm and set_prm_no_reply ----

struct setPrmRow
{
    // Row name, printed by PrintTo and used as the gtest suffix.
    const char *name;
    // Either set_prm or set_prm_no_reply.
    const char *command;
    // The write indices the hub refuses, matched against memoryHub::writes.
    QSet<int> refused;
    QList<int> written; // the component of each write the hub was given
    QVariant flags; // of every write; invalid: none
    const char *result; // of the reply; none when empty
};

void PrintTo(const setPrmRow &row, std::ostream *os)
{
    *os << row.name;
}

class SetPrmRows : public ParameterRequests, public testing::WithParamInterface<setPrmRow>
{
};

// The switch turned on: its partner on, its alternative off.
TEST_P(SetPrmRows, issuesTheWritesWithTheAcknowledgementBitAndAnswersByTheirResults)
{
    // The request targets the switch, whose related row makes one request issue three writes.
    const setPrmRow &row = GetParam();
    hub.refusedWrites = row.refused;
    // The tag holds a comma and an equals sign, and the reply must echo it unchanged.
    const attributeMap request{{"command", row.command}, {"id", "EDITOR/1/40006/Power_0_0"},
        {"value", "1"}, {"setPrmType", "0"}, {"tag", "a=b,c"}};
    messageLog log;
    receive(request);

    QList<int> written;
    for (const QVariantMap &write : std::as_const(hub.writes)) {
        written << write.value("cpt").toInt();
        // The type is compared as well as the value, so flags of any type other than the quint32
        // below fail. For noFlags, both sides are invalid only when the write has no "flags" key
        // at all.
        EXPECT_EQ(write.value("flags").typeId(), row.flags.typeId());
        EXPECT_EQ(write.value("flags"), row.flags);
    }
    EXPECT_EQ(written, row.written);
    // The partner takes the switch's value, the alternative its opposite.
    QList<int> values;
    for (const QVariantMap &write : std::as_const(hub.writes))
        values << write.value("val").toInt();
    // The expected values are cut to the number of writes made. A row that stops after two writes
    // compares {1, 1}.
    EXPECT_EQ(values, QList<int>({1, 1, 0}).mid(0, values.size()));

    const QString result = QString::fromLatin1(row.result);
    // An empty result in the row means no reply at all was sent.
    if (result.isEmpty()) {
        EXPECT_TRUE(client->sent.isEmpty());
    } else {
        attributeMap echoed = request;
        echoed.insert("command", "set_prm_reply");
        echoed.insert("result", result);
        EXPECT_EQ(sentCommands(), QList<attributeMap>({echoed}));
    }
    // A refusal with set_prm is reported by the ng reply. Only set_prm_no_reply, which has no
    // reply to carry it, writes the error line.
    const bool failed = row.command == QLatin1String("set_prm_no_reply") && !row.refused.isEmpty();
    EXPECT_EQ(log.lines().filter("!!![ERROR]"),
        failed ? QStringList{errorLine.arg(row.command)} : QStringList());
}

// Bit 31 alone, 0x80000000. It is typed quint32 so that the typeId comparison with the hub's flags
// holds.
constexpr quint32 acknowledged = 2147483648u;
// A default-constructed, invalid QVariant: the writes must carry no flags.
const QVariant noFlags;

// set_prm issues all three writes even when the first is refused, and answers ng. set_prm_no_reply
// stops at the refused write: with {1} refused it makes two writes, with {0} one.
INSTANTIATE_TEST_SUITE_P(Rows, SetPrmRows,
    testing::Values(
        setPrmRow{"setAllTaken", "set_prm", {}, {40006, 40007, 40014}, acknowledged, "ok"},
        setPrmRow{"setFirstRefusedStillIssuesEveryWrite", "set_prm", {0}, {40006, 40007, 40014},
            acknowledged, "ng"},
        setPrmRow{"setSecondRefusedStillIssuesEveryWrite", "set_prm", {1}, {40006, 40007, 40014},
            acknowledged, "ng"},
        setPrmRow{"setLastRefused", "set_prm", {2}, {40006, 40007, 40014}, acknowledged, "ng"},
        setPrmRow{"noReplyAllTakenWithoutTheBit", "set_prm_no_reply", {}, {40006, 40007, 40014},
            noFlags, ""},
        setPrmRow{"noReplyStopsAtTheSecondRefusedWrite", "set_prm_no_reply", {1}, {40006, 40007},
            noFlags, ""},
        setPrmRow{
            "noReplyStopsAtTheFirstRefusedWrite", "set_prm_no_reply", {0}, {40006}, noFlags, ""}),
    [](const testing::TestParamInfo<setPrmRow> &info) { return std::string(info.param.name); });

TEST_F(ParameterRequests, aWriteTheAbstractorRefusesIsAnsweredNgWithNothingWritten)
{
    // In order: an unknown item, an id with one part, value 1.5, setPrmType 7, a signed number
    // "+5", and a number followed by a space.
    const QList<attributeMap> requests = {
        {{"command", "set_prm"}, {"id", "D/1/5/Gain_9_0"}, {"value", "0.5"}},
        {{"command", "set_prm"}, {"id", "D"}, {"value", "0.5"}},
        {{"command", "set_prm"}, {"id", "D/1/5/Gain_0_0"}, {"value", "1.5"}},
        {{"command", "set_prm"}, {"id", "D/1/5/Gain_0_0"}, {"value", "0.5"}, {"setPrmType", "7"}},
        {{"command", "set_prm"}, {"id", "D/1/+5/Gain_0_0"}, {"value", "0.5"}},
        {{"command", "set_prm"}, {"id", "D/1/5 /Gain_0_0"}, {"value", "0.5"}},
    };
    for (const attributeMap &request : requests) {
        // The trace shows the whole request, so a failing case can be found among the six.
        SCOPED_TRACE(stringMapToKeyValueText(request).toStdString());
        client->sent.clear();
        receive(request);
        attributeMap echoed = request;
        echoed.insert("command", "set_prm_reply");
        echoed.insert("result", "ng");
        // The ng reply echoes every attribute of the request, with only command and result
        // changed.
        EXPECT_EQ(sentCommands(), QList<attributeMap>({echoed}));
    }
    // Nothing at all reached the hub for the six requests.
    EXPECT_TRUE(hub.writes.isEmpty());

    messageLog log;
    receive({{"command", "set_prm_no_reply"}, {"id", "D/1/5/Gain_9_0"}, {"value", "0.5"}});
    // Without a reply, the refusal shows only as this one line.
    EXPECT_EQ(log.lines(), QStringList{errorLine.arg("set_prm_no_reply")});
    EXPECT_TRUE(hub.writes.isEmpty());
}

// A read whose row names both a curve and a control point answers one reply
// per item, the curve first; the curve itself is never written.
TEST_F(ParameterRequests, aGraphReadAnswersEachItemInOrderAndACurveWriteIsNg)
{
    // Component 6 is registered with the abstractor first. sent is then cleared, so only the
    // read's replies are counted.
    ASSERT_TRUE(host->abstractor()->registComponent({{"mem", "1"}, {"cpt", "6"}}));
    client->sent.clear();
    receive({{"command", "get_prm"}, {"id", "D/1/6/PEQ_PEQ_GraphLine_PEQ_PEQ_GraphCtrlPoint_0_0"}});
    const QList<attributeMap> replies = sentCommands();
    ASSERT_EQ(replies.size(), 2);
    EXPECT_EQ(replies.at(0).value("id"), "D1/1/6/PEQ_PEQ_GraphLine_0_0");
    EXPECT_EQ(replies.at(1).value("id"), "D1/1/6/PEQ_PEQ_GraphCtrlPoint_0_0");
    for (const attributeMap &reply : replies) {
        EXPECT_EQ(reply.value("command"), "get_prm_reply");
        EXPECT_EQ(reply.value("result"), "ok");
    }
    // The curve uses a 298-point grid (xMAX 297) with yMAX 20480. The control point shares the x
    // grid but uses yMAX 400.
    EXPECT_TRUE(replies.at(0).value("value").startsWith("xMAX:297/yMAX:20480/"));
    EXPECT_TRUE(replies.at(1).value("value").startsWith("xMAX:297/yMAX:400/"));

    client->sent.clear();
    // A write to the curve item is refused without any write reaching the hub.
    const attributeMap write{
        {"command", "set_prm"}, {"id", "D/1/6/PEQ_PEQ_GraphLine_0_0"}, {"value", "0.5"}};
    receive(write);
    attributeMap echoed = write;
    echoed.insert("command", "set_prm_reply");
    echoed.insert("result", "ng");
    EXPECT_EQ(sentCommands(), QList<attributeMap>({echoed}));
    EXPECT_TRUE(hub.writes.isEmpty());
}

// The value converted from the editor's position reaches the memory as the
// item's parameter; a reply that could not be sent fails the request, the
// writes made.
TEST_F(ParameterRequests, aLevelIsWrittenConvertedAndAnUnsentReplyFailsTheRequest)
{
    // Replies cannot be sent. The write still happens, and only the failed send is reported, as
    // the error line.
    client->sends = false;
    messageLog log;
    receive({{"command", "set_prm"}, {"id", "D/1/5/Gain_1_0"}, {"value", "0.25"}});
    ASSERT_EQ(hub.writes.size(), 1);
    // val is copied from the write itself, so the equality checks every other key exactly. val is
    // then checked on its own with EXPECT_FLOAT_EQ.
    EXPECT_EQ(hub.writes.first(),
        (QVariantMap{{"mem", 1}, {"cpt", 5}, {"elm", 0}, {"xPos", 1}, {"yPos", 0}, {"prmNo", 1},
            {"index", 0}, {"type", 5}, {"val", hub.writes.first().value("val")},
            {"flags", acknowledged}}));
    // The editor's 0.25 reaches the memory as 25.0.
    EXPECT_FLOAT_EQ(hub.writes.first().value("val").toFloat(), 25.0f);
    EXPECT_EQ(log.lines(), QStringList{errorLine.arg("set_prm")});
}

// ---- regist_prm, unregist_prm and set_meter_interval ----

// Numbers as the editor writes them: digits only, without sign, spaces or
// leading zeros.
TEST_F(ParameterRequests, aComponentIdOfTheWrongShapeIsNgWithNobodyAsked)
{
    for (const char *command : {"regist_prm", "unregist_prm"}) {
        // Each id is rejected: too few or too many parts, empty, letters, a sign, spaces, a
        // negative, hex, and 4294967296, which is 2^32, one past the largest 32-bit unsigned
        // value.
        for (const char *id : {"D/1", "D/1/5/7", "D", "", "D/x/5", "D/0/+20012", "D/1/5 ",
                 "D/ 1/5", "D/1/-5", "D/1/0x5", "D/4294967296/5"}) {
            SCOPED_TRACE(std::string(command) + " " + id);
            client->sent.clear();
            receive({{"command", command}, {"id", id}});
            EXPECT_EQ(sentCommands(),
                QList<attributeMap>(
                    {{{"command", QString(command) + "_reply"}, {"id", id}, {"result", "ng"}}}));
        }
    }
    // Twenty-two requests, and the hub was asked nothing.
    EXPECT_TRUE(hub.events.isEmpty());
}

TEST_F(ParameterRequests, registrationsAreCountedAndEachAskedOfTheHub)
{
    const attributeMap regist{{"command", "regist_prm"}, {"id", "EDITOR/1/5"}, {"tag", "t"}};
    const attributeMap unregist{{"command", "unregist_prm"}, {"id", "EDITOR/1/5"}};
    // The registrations are counted: after two registers and one release the component is still
    // registered. Only the second release removes it.
    receive(regist);
    receive(regist);
    receive(unregist);
    EXPECT_TRUE(registered(1, 5));
    receive(unregist);
    EXPECT_FALSE(registered(1, 5));
    // A release of what is not registered: the Abstractor refuses, the hub is not asked.
    receive(unregist);

    // The hub is asked once per accepted request, four times for five requests. The third release
    // is refused before the hub is asked.
    EXPECT_EQ(hub.events,
        QStringList({"add cmd_MeterInfo", "add cmd_MeterInfo", "remove cmd_MeterInfo",
            "remove cmd_MeterInfo"}));
    // The hub gets mem and cpt as text.
    for (const QVariantMap &map : hub.maps())
        EXPECT_EQ(map, (QVariantMap{{"mem", "1"}, {"cpt", "5"}}));
    QStringList results;
    for (const attributeMap &reply : sentCommands()) {
        results << reply.value("command") + " " + reply.value("result");
        EXPECT_EQ(reply.value("id"), "EDITOR/1/5");
    }
    EXPECT_EQ(results,
        QStringList({"regist_prm_reply ok", "regist_prm_reply ok", "unregist_prm_reply ok",
            "unregist_prm_reply ok", "unregist_prm_reply ng"}));
    // The first reply echoes the request's "tag".
    EXPECT_EQ(sentCommands().first().value("tag"), "t");
}

// A number written with leading zeros names the same component, for the
// Abstractor's count and for the hub's meter registrations alike.
TEST_F(ParameterRequests, aComponentWrittenWithLeadingZerosIsTheSameComponent)
{
    // "01" and "005" count as 1 and 5, so the plain "1/5" release below removes this registration.
    receive({{"command", "regist_prm"}, {"id", "EDITOR/01/005"}});
    EXPECT_TRUE(registered(1, 5));
    receive({{"command", "unregist_prm"}, {"id", "EDITOR/1/5"}});
    EXPECT_FALSE(registered(1, 5));
    // The hub's maps carry "1" and "5", not the leading zeros as written.
    EXPECT_EQ(hub.events, QStringList({"add cmd_MeterInfo", "remove cmd_MeterInfo"}));
    for (const QVariantMap &map : hub.maps())
        EXPECT_EQ(map, (QVariantMap{{"mem", "1"}, {"cpt", "5"}}));
    QStringList results;
    for (const attributeMap &reply : sentCommands())
        results << reply.value("command") + " " + reply.value("result");
    EXPECT_EQ(results, QStringList({"regist_prm_reply ok", "unregist_prm_reply ok"}));
}

// What the Abstractor counted stays counted when the hub refuses.
TEST_F(ParameterRequests, aRegistrationTheHubRefusesIsNgAndStaysCounted)
{
    // The hub refuses both calls. Each reply is ng, yet the abstractor's count rises and falls as
    // if the hub had accepted.
    hub.accepts = false;
    receive({{"command", "regist_prm"}, {"id", "D/1/5"}});
    EXPECT_TRUE(registered(1, 5));
    receive({{"command", "unregist_prm"}, {"id", "D/1/5"}});
    EXPECT_FALSE(registered(1, 5));
    EXPECT_EQ(hub.events, QStringList({"add cmd_MeterInfo", "remove cmd_MeterInfo"}));
    EXPECT_EQ(sentCommands(),
        QList<attributeMap>({{{"command", "regist_prm_reply"}, {"id", "D/1/5"}, {"result", "ng"}},
            {{"command", "unregist_prm_reply"}, {"id", "D/1/5"}, {"result", "ng"}}}));
}

TEST_F(ParameterRequests, theMeterIntervalGoesToTheHubAsTextWithoutAReply)
{
    messageLog log;
    // Sent as the text "10" under meterCycle. The request's "id" plays no part.
    receive({{"command", "set_meter_interval"}, {"id", "D"}, {"value", "10"}});
    EXPECT_EQ(hub.events, QStringList({"set cmd_MeterInfo"}));
    EXPECT_EQ(hub.maps().first(), (QVariantMap{{"meterCycle", "10"}}));
    hub.accepts = false;
    // No id is needed for this command; the refused set is reported only by the error line.
    receive({{"command", "set_meter_interval"}, {"value", "100"}});
    EXPECT_TRUE(client->sent.isEmpty());
    EXPECT_EQ(log.lines(), QStringList{errorLine.arg("set_meter_interval")});
}

// Without "id" (or "value" for the meter interval): nothing asked, nothing
// sent, and one error line naming the command, never what it carried.
TEST_F(ParameterRequests, aRequestWithoutItsKeyWritesOnlyTheCommandsName)
{
    // Put into value and tag so that any leak into an error line would show.
    const QString secret = QStringLiteral("payload-7f3a");
    const struct
    {
        const char *command;
        const char *missing;
    } rows[] = {{"set_prm", "id"}, {"set_prm_no_reply", "id"}, {"regist_prm", "id"},
        {"unregist_prm", "id"}, {"set_meter_interval", "value"}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.command);
        attributeMap request{
            {"command", row.command}, {"id", "D/1/5/Gain_0_0"}, {"value", secret}, {"tag", secret}};
        // Takes out the one key this command cannot do without.
        request.remove(row.missing);
        messageLog log;
        receive(request);
        EXPECT_EQ(log.lines(), QStringList{errorLine.arg(row.command)});
    }
    // Over all five rows, the hub was asked nothing and nothing was sent.
    EXPECT_TRUE(hub.events.isEmpty());
    EXPECT_TRUE(client->sent.isEmpty());
}

// A refused write and a refused request carry their values; neither reaches
// the debug output.
TEST_F(ParameterRequests, noValueOfARequestIsWrittenToTheDebugOutput)
{
    // Every write and every hub call is refused, so each request below fails.
    hub.refusedWrites = {0};
    hub.accepts = false;
    messageLog log;
    receive({{"command", "set_prm"}, {"id", "D/1/5/Gain_0_0"}, {"value", "0.123456"}});
    receive({{"command", "set_prm_no_reply"}, {"id", "D/1/5/Gain_0_0"}, {"value", "0.123456"}});
    receive({{"command", "set_prm"}, {"id", "D/1/5/Gain_0_0"}, {"value", "secret,=<x>"}});
    receive({{"command", "regist_prm"}, {"id", "D/1/5"}, {"tag", "0.123456"}});
    receive({{"command", "set_meter_interval"}, {"value", "0.123456"}});
    // Every log line is checked, error or not, for the number and for the text.
    for (const QString &line : log.lines()) {
        EXPECT_FALSE(line.contains("0.123456")) << line.toStdString();
        EXPECT_FALSE(line.contains("secret")) << line.toStdString();
    }
}

} // namespace
