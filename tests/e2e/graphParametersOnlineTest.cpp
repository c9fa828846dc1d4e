// The parameters the dynamics, crossover and delay curves are drawn from,
// through the real process with the device online: a compressor threshold
// written by position in whole dB, a crossover shape read as a signed
// position, and the output delay typed in milliseconds with its sub-time
// item reported and read under its own id.

#include "pagesOnlineFixture.h"

namespace {

constexpr int compressor = 20013;
constexpr int speakerProcessor = 40014;
constexpr int outputDelay = 60003;
constexpr int shapeType = 1; // signed 8 bits
constexpr int levelType = 2; // signed 16 bits
constexpr int onOffType = 4;
constexpr int microsecondsType = 6; // unsigned 32 bits
constexpr int frequencyType = 10; // single-precision real

devsim::ParamAddress address(int cpt, int elm, int x, int prmNo)
{
    devsim::ParamAddress at;
    at.cpt = quint32(cpt);
    at.elm = quint16(elm);
    at.xPos = quint16(x);
    at.prmNo = quint16(prmNo);
    return at;
}

class GraphParameters : public PagesOnline
{
protected:
    QList<editorsim::HostMessage> messages() const { return editor.link().messages(); }

    static editorsim::HostMessage request(const char *command, const QString &id,
        const QString &value = QString(), const char *setPrmType = nullptr)
    {
        editorsim::HostMessage message{
            {QStringLiteral("command"), QString::fromLatin1(command)}, {QStringLiteral("id"), id}};
        if (setPrmType) {
            message.insert(QStringLiteral("value"), value);
            message.insert(QStringLiteral("setPrmType"), QString::fromLatin1(setPrmType));
        }
        return message;
    }

    // Sends the requests and waits until as many replies more have come
    // (notifications among them are not counted).
    QList<editorsim::HostMessage> ask(const QList<editorsim::HostMessage> &requests)
    {
        const int from = int(messages().size());
        EXPECT_TRUE(editor.send(requests));
        EXPECT_TRUE(editor.waitFor(
            [&] {
                int replies = 0;
                for (const editorsim::HostMessage &m : messages().mid(from))
                    replies += m.value(QStringLiteral("command")).endsWith(QLatin1String("_reply"));
                return replies >= int(requests.size());
            },
            kAnswerWithin))
            << stderrText();
        return messages().mid(from);
    }

    struct Seed
    {
        devsim::ParamAddress at;
        int type;
        const char *value;
    };

    // Gives the device these values, then brings the process online with it.
    void seedThenGoOnline(std::initializer_list<Seed> seeds, quint16 linkPort)
    {
        for (const Seed &seed : seeds)
            ASSERT_TRUE(sim.state().parameters.setValueText(seed.at, seed.type, seed.value));
        goOnline(linkPort);
    }

    // The device's log entries of writes to one parameter from `from` on.
    QList<devsim::LogEntry> writesTo(const devsim::ParamAddress &at, int from)
    {
        return parameterWrites(from, at.cpt, at.elm, at.xPos, at.prmNo);
    }

    // Sends a write of `markerId` (at `markerAt` on the device) behind the
    // earlier ones and, once the device has it, returns the writes to `at`
    // since `from`: the session keeps the order, so nothing is still on its way.
    QList<devsim::LogEntry> writesBeforeMarker(const devsim::ParamAddress &at,
        const QString &markerId, const devsim::ParamAddress &markerAt, int from)
    {
        ask({request("set_prm", markerId, "1", "0")});
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return !writesTo(markerAt, from).isEmpty(); }, kAnswerWithin))
            << stderrText();
        return writesTo(at, from);
    }
};

// The middle of -54 .. 0 dB is -27: one write, acknowledged by the device.
TEST_F(GraphParameters, aThresholdPositionIsOneAcknowledgedWriteInWholeDecibels)
{
    const devsim::ParamAddress threshold = address(compressor, 0, 0, 0);
    const devsim::ParamAddress compOn = address(compressor, 0, 0, 6);
    seedThenGoOnline({{threshold, levelType, "-20"}, {compOn, onOffType, "0"}}, 41587);
    ASSERT_FALSE(HasFatalFailure());
    const int logFrom = int(sim.log().entries().size());
    const QList<editorsim::HostMessage> replies
        = ask({request("set_prm", "EDITOR/0/20013/CompThreshold_0_0", "0.5", "0")});
    ASSERT_FALSE(replies.isEmpty());
    EXPECT_EQ(replies.last().value("result"), "ok");
    const QList<devsim::LogEntry> writes
        = writesBeforeMarker(threshold, "EDITOR/0/20013/CompOn_0_0", compOn, logFrom);
    ASSERT_EQ(writes.size(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return acknowledged(writes.first()); }, kAnswerWithin));
    EXPECT_EQ(sim.state().parameters.valueText(threshold), "-27");
    closeAndWait();
}

// Shape 0 of -6 .. +6 is the middle of the item's range.
TEST_F(GraphParameters, aCrossoverShapeReadsAsASignedPosition)
{
    seedThenGoOnline({{address(speakerProcessor, 2, 1, 7), shapeType, "0"}}, 41588);
    ASSERT_FALSE(HasFatalFailure());
    const QList<editorsim::HostMessage> replies
        = ask({request("get_prm", "EDITOR/0/40014/SpeakerProcessor_Band_HpfShape_1_0")});
    ASSERT_EQ(replies.size(), 1);
    EXPECT_EQ(replies.first().value("result"), "ok");
    EXPECT_EQ(replies.first().value("value"), "0.5");
    closeAndWait();
}

// The output delay's time is typed in milliseconds whatever its unit, and
// the sub-time item follows it under the id the editor reads it by.
TEST_F(GraphParameters, anOutputDelayTypedInMillisecondsReportsItsSubTimeItem)
{
    const devsim::ParamAddress time = address(outputDelay, 0, 0, 1);
    seedThenGoOnline(
        {{time, microsecondsType, "0"}, {address(outputDelay, 0, 0, 2), onOffType, "1"}}, 41589);
    ASSERT_FALSE(HasFatalFailure());
    QList<editorsim::HostMessage> replies = ask({request("regist_prm", "EDITOR/0/60003")});
    ASSERT_FALSE(replies.isEmpty());
    EXPECT_EQ(replies.last().value("result"), "ok");

    replies = ask({request("set_prm", "EDITOR/0/60003/Delay_DelayTime_0_0", "10", "1")});
    ASSERT_FALSE(replies.isEmpty());
    EXPECT_EQ(replies.last().value("command"), "set_prm_reply");
    EXPECT_EQ(replies.last().value("result"), "ok");
    EXPECT_EQ(changedItems(replies),
        (QStringList{"Delay_DelayTime_0_0", "Delay_Delay_SubDelayTime_0_0"}));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return sim.state().parameters.valueText(time) == QLatin1String("10000"); },
        kAnswerWithin))
        << stderrText();

    replies = ask({request("get_prm", "EDITOR/0/60003/Delay_Delay_SubDelayTime_0_0")});
    ASSERT_EQ(replies.size(), 1);
    EXPECT_EQ(replies.first().value("result"), "ok");
    EXPECT_EQ(replies.first().value("id"), processId + "/0/60003/Delay_Delay_SubDelayTime_0_0");
    EXPECT_FALSE(replies.first().value("string").isEmpty());
    closeAndWait();
}

// A low-pass frequency typed on way 0 is one acknowledged write, and the
// change brings that way's level and phase lines, not the other way's.
TEST_F(GraphParameters, aCrossoverFrequencyIsOneAcknowledgedWriteThatRedrawsItsWay)
{
    const devsim::ParamAddress lpfFreq = address(speakerProcessor, 2, 0, 2);
    const devsim::ParamAddress wayMute = address(speakerProcessor, 6, 0, 1);
    seedThenGoOnline({{lpfFreq, frequencyType, "2000"}, {wayMute, onOffType, "0"}}, 41591);
    ASSERT_FALSE(HasFatalFailure());
    QList<editorsim::HostMessage> replies = ask({request("regist_prm", "EDITOR/0/40014")});
    ASSERT_FALSE(replies.isEmpty());
    EXPECT_EQ(replies.last().value("result"), "ok");

    const int logFrom = int(sim.log().entries().size());
    replies = ask(
        {request("set_prm", "EDITOR/0/40014/SpeakerProcessor_Band_LpfFreq_0_0", "1000", "1")});
    ASSERT_FALSE(replies.isEmpty());
    EXPECT_EQ(replies.last().value("command"), "set_prm_reply");
    EXPECT_EQ(replies.last().value("result"), "ok");
    EXPECT_EQ(changedItems(replies).join(' ').toStdString(),
        "SpeakerProcessor_Band_LpfFreq_0_0 SpeakerProcessor_Band_Level_GraphLine_0_0 "
        "SpeakerProcessor_Band_Phase_GraphLine_0_0");

    const QList<devsim::LogEntry> writes = writesBeforeMarker(
        lpfFreq, "EDITOR/0/40014/SpeakerProcessor_WayMute_0_0", wayMute, logFrom);
    ASSERT_EQ(writes.size(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return acknowledged(writes.first()); }, kAnswerWithin));
    EXPECT_EQ(writes.first().blocks.first().last(), "bytes[4]:447A0000"); // 1000.0f
    EXPECT_EQ(sim.state().parameters.valueText(lpfFreq).toDouble(), 1000.0);
    closeAndWait();
}

} // namespace
