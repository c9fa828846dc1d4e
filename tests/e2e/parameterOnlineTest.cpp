// The editor's parameter requests against the real process with the device
// online: a view item written by name reaches the simulated amplifier, and
// the amplifier's own changes come back to the editor.

#include "pagesOnlineFixture.h"

namespace {

// The first output's level: a plain level item, not a graph.
const QString outLevelId = QStringLiteral("EDITOR/0/20012/OutLevel_0_0");
const QString outputId = QStringLiteral("EDITOR/0/20012");
constexpr int levelType = 2; // signed 16 bits, hundredths of a dB
constexpr quint16 silentWrite = 0x0000;

devsim::ParamAddress outLevel()
{
    devsim::ParamAddress address;
    address.cpt = 20012;
    return address;
}

class ParameterOnline : public PagesOnline
{
protected:
    void SetUp() override
    {
        PagesOnline::SetUp();
        ASSERT_TRUE(sim.state().parameters.setValueText(outLevel(), levelType, "0"));
    }

    QList<editorsim::HostMessage> messages() const { return editor.link().messages(); }

    // The index of the first message from `from` on with this command; -1 if none.
    int indexOf(const QString &command, int from = 0) const
    {
        const QList<editorsim::HostMessage> all = messages();
        for (int i = from; i < all.size(); ++i) {
            if (all.at(i).value(QStringLiteral("command")) == command)
                return i;
        }
        return -1;
    }

    // Sends one request and waits for its reply; the reply's index.
    int request(const editorsim::HostMessage &message, const QString &reply)
    {
        const int from = int(messages().size());
        EXPECT_TRUE(editor.send({message}));
        int at = -1;
        EXPECT_TRUE(editor.waitFor([&] { return (at = indexOf(reply, from)) >= 0; }, kAnswerWithin))
            << reply.toStdString() << "\n"
            << stderrText();
        return at;
    }

    // The parameter writes to one component that the device received from
    // `from` on in its log; by default the output level's.
    QList<devsim::LogEntry> levelWrites(int from, const QString &cpt = QStringLiteral("u32:20012"))
    {
        QList<devsim::LogEntry> found;
        const QList<devsim::LogEntry> &entries = sim.log().entries();
        for (int i = from; i < entries.size(); ++i) {
            const devsim::LogEntry &entry = entries.at(i);
            if (entry.kind == devsim::LogEntry::MessageIn && entry.is(1, 0)
                && !entry.blocks.isEmpty() && entry.blocks.first().size() == 9
                && entry.blocks.first().at(1) == cpt)
                found << entry;
        }
        return found;
    }

    // Silence without a sleep: a write of another component sent behind
    // reaches the device after whatever the process still had to send, as
    // the device link keeps the order of its requests.
    bool passedMarker(int logFrom)
    {
        const QString wayMute = QStringLiteral("u32:40014");
        if (!editor.send({{{"command", "set_prm_no_reply"},
                {"id", "EDITOR/0/40014/SpeakerProcessor_WayMute_1_0"}, {"value", "1"},
                {"setPrmType", "0"}}}))
            return false;
        return QTest::qWaitFor(
            [&] { return !levelWrites(logFrom, wayMute).isEmpty(); }, kAnswerWithin);
    }

    // The device's reply to the message of that sequence number, if any.
    const devsim::LogEntry *replyTo(const devsim::LogEntry &message)
    {
        for (const devsim::LogEntry &entry : sim.log().entries()) {
            if (entry.kind == devsim::LogEntry::MessageOut && entry.seq == message.seq
                && entry.is(1, 0))
                return &entry;
        }
        return nullptr;
    }

    static editorsim::HostMessage setPrm(const QString &command, const QString &value)
    {
        return {{QStringLiteral("command"), command}, {QStringLiteral("id"), outLevelId},
            {QStringLiteral("value"), value}, {QStringLiteral("setPrmType"), QStringLiteral("0")}};
    }
};

// Not registered: the reply alone. Registered: "prm_changed" first, as the
// memory reports the change inside the write, then the reply.
TEST_F(ParameterOnline, aViewItemWrittenByNameIsOneAcknowledgedWriteOnTheDevice)
{
    goOnline(41220);
    ASSERT_FALSE(HasFatalFailure());

    int logFrom = int(sim.log().entries().size());
    int from = int(messages().size());
    const int replied = request(setPrm("set_prm", "0"), "set_prm_reply");
    ASSERT_GE(replied, 0);
    EXPECT_EQ(messages().at(replied),
        (editorsim::HostMessage{{"command", "set_prm_reply"}, {"id", outLevelId}, {"value", "0"},
            {"setPrmType", "0"}, {"result", "ok"}}));
    EXPECT_EQ(indexOf("prm_changed", from), -1);

    // Position 0 is the level's bottom, minus infinity.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !levelWrites(logFrom).isEmpty(); }, kAnswerWithin));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return replyTo(levelWrites(logFrom).first()) != nullptr; }, kAnswerWithin));
    ASSERT_TRUE(passedMarker(logFrom)) << stderrText();
    EXPECT_EQ(levelWrites(logFrom).size(), 1);
    const devsim::LogEntry write = levelWrites(logFrom).first();
    EXPECT_NE(write.addressCode, silentWrite);
    EXPECT_EQ(write.blocks.first().at(7), QStringLiteral("u16:2")); // signed 16 bits
    EXPECT_EQ(replyTo(write)->blocks.first().first(), QStringLiteral("s32:0"));
    EXPECT_EQ(sim.state().parameters.valueText(outLevel()), "-13801");

    ASSERT_GE(request({{"command", "regist_prm"}, {"id", outputId}}, "regist_prm_reply"), 0);
    EXPECT_EQ(messages().last().value("result"), "ok");

    logFrom = int(sim.log().entries().size());
    from = int(messages().size());
    const int second = request(setPrm("set_prm", "1"), "set_prm_reply");
    const int changed = indexOf("prm_changed", from);
    ASSERT_GE(changed, 0) << "no prm_changed";
    EXPECT_LT(changed, second);
    EXPECT_EQ(messages().at(changed).value("id"), processId + "/0/20012/OutLevel_0_0");
    EXPECT_EQ(messages().at(changed).value("value"), "1");
    EXPECT_EQ(messages().at(second).value("result"), "ok");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return sim.state().parameters.valueText(outLevel()) == QLatin1String("0"); },
        kAnswerWithin));
    EXPECT_EQ(levelWrites(logFrom).size(), 1);
    closeAndWait();
}

TEST_F(ParameterOnline, aWriteWithoutReplyTravelsUnacknowledged)
{
    goOnline(41221);
    ASSERT_FALSE(HasFatalFailure());
    const int logFrom = int(sim.log().entries().size());
    const int from = int(messages().size());
    ASSERT_TRUE(editor.send({setPrm("set_prm_no_reply", "0")}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !levelWrites(logFrom).isEmpty(); }, kAnswerWithin));
    ASSERT_TRUE(passedMarker(logFrom)) << stderrText();
    EXPECT_EQ(levelWrites(logFrom).size(), 1);
    const devsim::LogEntry write = levelWrites(logFrom).first();
    EXPECT_EQ(write.addressCode, silentWrite);
    EXPECT_EQ(replyTo(write), nullptr);
    EXPECT_EQ(sim.state().parameters.valueText(outLevel()), "-13801");
    EXPECT_EQ(indexOf("set_prm_reply", from), -1);
    closeAndWait();
}

// The amplifier's own change reaches the editor for a registered component.
TEST_F(ParameterOnline, aChangeOnTheDeviceIsReportedToTheEditor)
{
    goOnline(41222);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_GE(request({{"command", "regist_prm"}, {"id", outputId}}, "regist_prm_reply"), 0);
    const int from = int(messages().size());
    ASSERT_TRUE(sim.changeParameter(outLevel(), levelType, "-13801"));
    int changed = -1;
    ASSERT_TRUE(editor.waitFor(
        [&] { return (changed = indexOf("prm_changed", from)) >= 0; }, kAnswerWithin))
        << stderrText();
    EXPECT_EQ(messages().at(changed).value("id"), processId + "/0/20012/OutLevel_0_0");
    EXPECT_EQ(messages().at(changed).value("value"), "0");
    closeAndWait();
}

// A burst of acknowledged writes of one item and "close" at once behind
// it: the device ends at the value the editor wrote last, as the model does.
TEST_F(ParameterOnline, closeRightAfterABurstOfWritesLeavesTheDeviceAtTheLastValue)
{
    goOnline(41223);
    ASSERT_FALSE(HasFatalFailure());
    QList<editorsim::HostMessage> burst;
    for (int i = 0; i < 200; ++i)
        burst << setPrm("set_prm", "1");
    burst << setPrm("set_prm", "0") << command(QStringLiteral("close"));
    ASSERT_TRUE(editor.send(burst));
    ASSERT_TRUE(editor.waitForEnd(kEndWithin)) << stderrText();
    EXPECT_FALSE(editor.process().crashed());
    EXPECT_EQ(editor.process().exitCode(), 0);
    EXPECT_EQ(sim.state().parameters.valueText(outLevel()), "-13801");
}

} // namespace
