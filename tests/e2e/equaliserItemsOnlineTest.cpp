// The equaliser items of the input section's high-pass filter and of the
// speaker processor read by the editor from the real process, a frequency
// written by text that reaches the simulated amplifier on the curve, and the
// curves and control points of registered equalisers and the lines of every
// other graph family.

#include "../host/compressorText.h"
#include "pagesOnlineFixture.h"

namespace {

const QString speakerFreqId = QStringLiteral("EDITOR/0/40014/SpeakerProcessor_PEQ_Freq_1_7");
constexpr int frequencyType = 10; // single-precision real
constexpr int peqElement = 4;
constexpr int wayElement = 6;

// The speaker processor's way 1, band 7 frequency.
devsim::ParamAddress speakerFreq()
{
    devsim::ParamAddress address;
    address.cpt = 40014;
    address.elm = peqElement;
    address.xPos = 1;
    address.yPos = 7;
    address.prmNo = 1;
    return address;
}

class EqualiserItems : public PagesOnline
{
protected:
    QList<editorsim::HostMessage> messages() const { return editor.link().messages(); }

    static editorsim::HostMessage getPrm(const QString &id)
    {
        return {{QStringLiteral("command"), QStringLiteral("get_prm")}, {QStringLiteral("id"), id}};
    }

    // The writes to one element of the speaker processor that the device
    // received from `from` on in its log.
    QList<devsim::LogEntry> writesTo(int element, int from)
    {
        return writesTo(40014, element, from);
    }
    QList<devsim::LogEntry> writesTo(int cpt, int element, int from)
    {
        return parameterWrites(from, quint32(cpt), element);
    }

    // Sends the requests and waits for as many replies more.
    QList<editorsim::HostMessage> ask(const QList<editorsim::HostMessage> &requests)
    {
        const int from = int(messages().size());
        EXPECT_TRUE(editor.send(requests));
        EXPECT_TRUE(editor.waitForMessages(from + int(requests.size()), kAnswerWithin))
            << stderrText();
        return messages().mid(from);
    }
    static editorsim::HostMessage component(const char *command, const QString &memCpt)
    {
        return {{QStringLiteral("command"), QString::fromLatin1(command)},
            {QStringLiteral("id"), QStringLiteral("EDITOR/") + memCpt}};
    }
    // Sends one write and waits for its reply: the messages from the write
    // on, the reply last.
    QList<editorsim::HostMessage> write(const editorsim::HostMessage &request)
    {
        const int from = int(messages().size());
        EXPECT_TRUE(editor.send({request}));
        EXPECT_TRUE(editor.waitFor(
            [&] {
                const auto all = messages();
                return std::any_of(
                    all.begin() + from, all.end(), [](const editorsim::HostMessage &m) {
                        return m.value("command") == QLatin1String("set_prm_reply");
                    });
            },
            kAnswerWithin))
            << stderrText();
        return messages().mid(from);
    }
};

QStringList peqChannelItems(const QString &changed)
{
    QStringList ids{changed, QStringLiteral("PEQ_PEQ_GraphLine_0_0")};
    for (int band = 0; band < 8; ++band)
        ids << QStringLiteral("PEQ_PEQ_GraphCtrlPoint_0_%1").arg(band);
    return ids;
}

// The items come from the engine's defaults: 80 Hz, 1000 Hz and Q 1.
TEST_F(EqualiserItems, theEditorReadsTheNewItemsWithPositionAndText)
{
    startProcess(41510);
    const QString hpf = QStringLiteral("EDITOR/0/60000/PreInputSection_HPF_Freq_0_0");
    const QString bandwidth = QStringLiteral("EDITOR/0/60001/PEQ_BW_0_0");
    ASSERT_TRUE(editor.send({getPrm(hpf), getPrm(speakerFreqId), getPrm(bandwidth)}));
    ASSERT_TRUE(editor.waitForMessages(3, kAnswerWithin)) << stderrText();
    const QList<editorsim::HostMessage> replies = messages();
    for (const editorsim::HostMessage &reply : replies) {
        SCOPED_TRACE(reply.value("id").toStdString());
        EXPECT_EQ(reply.value("command"), "get_prm_reply");
        EXPECT_EQ(reply.value("result"), "ok");
        EXPECT_FALSE(reply.value("string").isEmpty());
    }
    EXPECT_EQ(replies.at(0).value("id"), processId + "/0/60000/PreInputSection_HPF_Freq_0_0");
    EXPECT_EQ(replies.at(0).value("value"), "0.352941");
    EXPECT_EQ(replies.at(0).value("string"), "80.0Hz");
    EXPECT_EQ(replies.at(1).value("id"), processId + "/0/40014/SpeakerProcessor_PEQ_Freq_1_7");
    EXPECT_EQ(replies.at(1).value("value"), "0.566667");
    EXPECT_EQ(replies.at(1).value("string"), "1.00kHz");
    EXPECT_EQ(replies.at(2).value("string"), "1.388");
    closeAndWait();
}

TEST_F(EqualiserItems, aFrequencyTextIsOneAcknowledgedWriteOnTheCurve)
{
    ASSERT_TRUE(sim.state().parameters.setValueText(speakerFreq(), frequencyType, "1000"));
    goOnline(41511);
    ASSERT_FALSE(HasFatalFailure());
    const int logFrom = int(sim.log().entries().size());
    const int from = int(messages().size());
    ASSERT_TRUE(editor.send(
        {{{"command", "set_prm"}, {"id", speakerFreqId}, {"value", "2k"}, {"setPrmType", "1"}}}));
    ASSERT_TRUE(editor.waitFor(
        [&] {
            const auto all = messages();
            return std::any_of(all.begin() + from, all.end(), [](const editorsim::HostMessage &m) {
                return m.value("command") == QLatin1String("set_prm_reply");
            });
        },
        kAnswerWithin))
        << stderrText();
    EXPECT_EQ(messages().last().value("result"), "ok");
    // A write of the way's mute behind it marks the end: the session keeps
    // the order, so whatever the text caused has reached the device by then.
    ASSERT_TRUE(
        editor.send({{{"command", "set_prm"}, {"id", "EDITOR/0/40014/SpeakerProcessor_WayMute_1_0"},
            {"value", "1"}, {"setPrmType", "0"}}}));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !writesTo(wayElement, logFrom).isEmpty(); }, kAnswerWithin))
        << stderrText();
    const QList<devsim::LogEntry> writes = writesTo(peqElement, logFrom);
    ASSERT_EQ(writes.size(), 1);
    const devsim::LogEntry write = writes.first();
    ASSERT_TRUE(QTest::qWaitFor([&] { return acknowledged(write); }, kAnswerWithin));
    // The address of way 1, band 7, frequency; a single-precision real of 1995.26 Hz.
    EXPECT_EQ(write.blocks.first().join(' ').toStdString(),
        "u16:0 u32:40014 u16:4 u16:1 u16:7 u16:1 u32:0 u16:1028 bytes[4]:44F96864");
    EXPECT_EQ(QString::number(sim.state().parameters.valueText(speakerFreq()).toDouble(), 'g', 6),
        "1995.26");
    closeAndWait();
}

// Offline the graphs come from the model's defaults: a flat curve in the
// middle of the frame, and the input high-pass filter off.
TEST_F(EqualiserItems, aRegisteredEqualiserReadsItsCurvesUntilItsRelease)
{
    startProcess(41512);
    const QString line = QStringLiteral("EDITOR/0/60001/PEQ_PEQ_GraphLine_0_0");
    QList<editorsim::HostMessage> replies = ask({component("regist_prm", "0/60001"), getPrm(line)});
    ASSERT_EQ(replies.size(), 2);
    EXPECT_EQ(replies.at(0).value("result"), "ok");
    EXPECT_EQ(replies.at(1).value("result"), "ok");
    EXPECT_EQ(replies.at(1).value("id"), processId + "/0/60001/PEQ_PEQ_GraphLine_0_0");
    QStringList points = replies.at(1).value("value").split('/');
    ASSERT_EQ(points.size(), 2 + 298);
    EXPECT_EQ(points.mid(0, 2).join('/'), "xMAX:297/yMAX:20480");
    for (int i = 0; i < 298; ++i)
        EXPECT_EQ(points.at(2 + i), QStringLiteral("%1:10240").arg(i));

    replies = ask({component("unregist_prm", "0/60001"), getPrm(line)});
    ASSERT_EQ(replies.size(), 2);
    EXPECT_EQ(replies.at(0).value("result"), "ok");
    EXPECT_EQ(replies.at(1).value("result"), "ng");

    replies = ask({component("regist_prm", "0/40014"), component("regist_prm", "0/60000"),
        getPrm(QStringLiteral("EDITOR/0/40014/SpeakerProcessor_PEQ_Phase_GraphLine_1_0")),
        getPrm(QStringLiteral("EDITOR/0/60000/PreInputSection_HPF_GraphLine_0_0"))});
    ASSERT_EQ(replies.size(), 4);
    for (const editorsim::HostMessage &reply : replies)
        EXPECT_EQ(reply.value("result"), "ok") << reply.value("id").toStdString();
    EXPECT_TRUE(replies.at(2).value("value").startsWith("xMAX:627/"));
    EXPECT_EQ(replies.at(3).value("visible"), "0");
    closeAndWait();
}

// A dragged control point writes the band's frequency, then its gain; each
// change redraws the channel before the write is answered. A curve is never
// written.
TEST_F(EqualiserItems, aDraggedControlPointWritesFrequencyThenGainAndRedrawsEach)
{
    devsim::ParamAddress freq;
    freq.cpt = 60001;
    freq.yPos = 2;
    freq.prmNo = 1;
    devsim::ParamAddress gain = freq;
    gain.prmNo = 2;
    ASSERT_TRUE(sim.state().parameters.setValueText(freq, frequencyType, "1000"));
    ASSERT_TRUE(sim.state().parameters.setValueText(gain, 2, "0"));
    goOnline(41513);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(ask({component("regist_prm", "0/60001")}).value(0).value("result"), "ok");

    const int logFrom = int(sim.log().entries().size());
    const QList<editorsim::HostMessage> answered
        = write({{"command", "set_prm"}, {"id", "EDITOR/0/60001/PEQ_PEQ_GraphCtrlPoint_0_2"},
            {"value", "0.5:0.75"}, {"setPrmType", "0"}});
    ASSERT_FALSE(answered.isEmpty());
    EXPECT_EQ(
        changedItems(answered), peqChannelItems("PEQ_Freq_0_2") + peqChannelItems("PEQ_Gain_0_2"));
    EXPECT_EQ(answered.last().value("command"), "set_prm_reply");
    EXPECT_EQ(answered.last().value("result"), "ok");

    ASSERT_TRUE(
        QTest::qWaitFor([&] { return writesTo(60001, 0, logFrom).size() >= 2; }, kAnswerWithin))
        << stderrText();
    const QList<devsim::LogEntry> writes = writesTo(60001, 0, logFrom);
    ASSERT_EQ(writes.size(), 2);
    EXPECT_EQ(writes.at(0).blocks.first().at(5), "u16:1");
    EXPECT_EQ(writes.at(1).blocks.first().at(5), "u16:2");
    for (const devsim::LogEntry &write : writes)
        EXPECT_TRUE(QTest::qWaitFor([&] { return acknowledged(write); }, kAnswerWithin));
    EXPECT_EQ(
        QString::number(sim.state().parameters.valueText(freq).toDouble(), 'g', 6), "630.957");
    EXPECT_EQ(sim.state().parameters.valueText(gain), "1000");

    const QList<editorsim::HostMessage> refused = ask({{{"command", "set_prm"},
        {"id", "EDITOR/0/60001/PEQ_PEQ_GraphLine_0_0"}, {"value", "0.5"}, {"setPrmType", "0"}}});
    ASSERT_EQ(refused.size(), 1);
    EXPECT_EQ(refused.first().value("result"), "ng");
    // The way's mute behind it marks the end: nothing reached the equaliser.
    ASSERT_TRUE(
        editor.send({{{"command", "set_prm"}, {"id", "EDITOR/0/40014/SpeakerProcessor_WayMute_1_0"},
            {"value", "1"}, {"setPrmType", "0"}}}));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !writesTo(wayElement, logFrom).isEmpty(); }, kAnswerWithin))
        << stderrText();
    EXPECT_EQ(writesTo(60001, 0, logFrom).size(), 2);
    closeAndWait();
}

// Offline the dynamics, crossover and delay curves come from the model's
// defaults; each family's lines read while registered and "ng" after.
TEST_F(EqualiserItems, everyGraphFamilyReadsItsLinesUntilItsRelease)
{
    startProcess(41514);
    const QStringList lines{"0/20013/Compressor_Dyn_GraphLine_0_0",
        "0/30001/Ducking_Dyn_GraphLine_0_0", "0/40014/SpeakerProcessor_Band_Level_GraphLine_0_0",
        "0/40014/SpeakerProcessor_Band_Phase_GraphLine_1_0",
        "0/40014/SpeakerProcessor_Delay_Phase_GraphLine_1_0"};
    QList<editorsim::HostMessage> requests{component("regist_prm", "0/20013"),
        component("regist_prm", "0/30001"), component("regist_prm", "0/40014")};
    for (const QString &line : lines)
        requests << getPrm(QStringLiteral("EDITOR/") + line);
    QList<editorsim::HostMessage> replies = ask(requests);
    ASSERT_EQ(replies.size(), 3 + lines.size());
    for (const editorsim::HostMessage &reply : replies)
        EXPECT_EQ(reply.value("result"), "ok") << reply.value("id").toStdString();
    for (int i = 0; i < lines.size(); ++i)
        EXPECT_EQ(replies.at(3 + i).value("id"), processId + '/' + lines.at(i));
    // The compressor's defaults: threshold -20 dB, ratio 4:1, knee 2, no gain.
    EXPECT_EQ(replies.at(3).value("value"), compressorText(-20, 40, 2, 0));
    EXPECT_TRUE(replies.at(5).value("value").startsWith("xMAX:627/"));

    requests = {component("unregist_prm", "0/20013"), component("unregist_prm", "0/30001"),
        component("unregist_prm", "0/40014")};
    for (const QString &line : lines)
        requests << getPrm(QStringLiteral("EDITOR/") + line);
    replies = ask(requests);
    ASSERT_EQ(replies.size(), 3 + lines.size());
    for (int i = 0; i < replies.size(); ++i)
        EXPECT_EQ(replies.at(i).value("result"), i < 3 ? "ok" : "ng") << i;
    closeAndWait();
}

// A threshold change redraws the compressor's line before the write is answered.
TEST_F(EqualiserItems, aThresholdWriteRedrawsTheCompressorLine)
{
    startProcess(41515);
    ASSERT_EQ(ask({component("regist_prm", "0/20013")}).value(0).value("result"), "ok");
    const QList<editorsim::HostMessage> answered = write({{"command", "set_prm"},
        {"id", "EDITOR/0/20013/CompThreshold_0_0"}, {"value", "0.2"}, {"setPrmType", "0"}});
    ASSERT_FALSE(answered.isEmpty());
    EXPECT_EQ(
        changedItems(answered), (QStringList{"CompThreshold_0_0", "Compressor_Dyn_GraphLine_0_0"}));
    EXPECT_EQ(answered.last().value("command"), "set_prm_reply");
    EXPECT_EQ(answered.last().value("result"), "ok");
    closeAndWait();
}

// The points of a line item's text as y by x, without the frame.
QList<double> pointsOf(const editorsim::HostMessage &line)
{
    QList<double> ys;
    const QStringList points = line.value("value").split('/').mid(2);
    for (const QString &point : points)
        ys << point.section(':', 1, 1).toDouble();
    return ys;
}

bool isFlat(const editorsim::HostMessage &line)
{
    const QList<double> ys = pointsOf(line);
    return !ys.isEmpty()
        && std::all_of(ys.begin(), ys.end(), [&](double y) { return y == ys.first(); });
}

// One point for every x of the frame.
bool isDrawnAcross(const editorsim::HostMessage &line)
{
    const QString width = line.value("value").section('/', 0, 0);
    return width.startsWith(QLatin1String("xMAX:"))
        && pointsOf(line).size() == width.mid(5).toInt() + 1;
}

bool startsAtY301(const editorsim::HostMessage &line)
{
    return line.value("value").split('/').value(2) == QLatin1String("0:301");
}

bool isEnabled(const editorsim::HostMessage &line)
{
    return line.value("enable") == QLatin1String("1");
}

// A write to the registered 2-way speaker processor, the items its change
// brings after the written one, and what each line it names must show.
struct wayLineCase
{
    const char *item;
    const char *value;
    const char *setPrmType;
    QStringList changes;
    QStringList lines;
    bool (*shows)(const editorsim::HostMessage &line);
};

void PrintTo(const wayLineCase &c, std::ostream *out)
{
    *out << c.item << '=' << c.value;
}

const QString level0 = QStringLiteral("SpeakerProcessor_Band_Level_GraphLine_0_0");
const QString phase0 = QStringLiteral("SpeakerProcessor_Band_Phase_GraphLine_0_0");
const QString delay0 = QStringLiteral("SpeakerProcessor_Delay_Phase_GraphLine_0_0");

// In order, on one process: the top way has no low-pass side, so its type
// leaves the level as the defaults draw it, flat with the high-pass off.
const wayLineCase wayLineCases[] = {
    {"SpeakerProcessor_Band_LpfType_1_0", "10", "1",
        {"SpeakerProcessor_Band_Level_GraphLine_1_0", "SpeakerProcessor_Band_Phase_GraphLine_1_0"},
        {"SpeakerProcessor_Band_Level_GraphLine_1_0"}, isFlat},
    {"SpeakerProcessor_Band_LpfFreq_0_0", "1000", "1", {level0, phase0}, {level0, phase0},
        isDrawnAcross},
    {"SpeakerProcessor_Delay_DelayTime_0_0", "1", "1",
        {delay0, "SpeakerProcessor_Delay_SubDelayTime_0_0"}, {delay0}, startsAtY301},
    {"SpeakerProcessor_Delay_DelayOn_0_0", "1", "0", {delay0}, {delay0}, isEnabled},
};

TEST_F(EqualiserItems, aWayWriteRedrawsTheLinesOfItsWay)
{
    startProcess(41518);
    ASSERT_EQ(ask({component("regist_prm", "0/40014")}).value(0).value("result"), "ok");
    for (const wayLineCase &c : wayLineCases) {
        SCOPED_TRACE(testing::PrintToString(c));
        const QList<editorsim::HostMessage> answered
            = write({{"command", "set_prm"}, {"id", QStringLiteral("EDITOR/0/40014/") + c.item},
                {"value", c.value}, {"setPrmType", c.setPrmType}});
        ASSERT_FALSE(answered.isEmpty());
        EXPECT_EQ(answered.last().value("result"), "ok");
        EXPECT_EQ(changedItems(answered).join(' ').toStdString(),
            (QStringList{c.item} + c.changes).join(' ').toStdString());
        for (const QString &name : c.lines) {
            const auto line = std::find_if(answered.begin(), answered.end(),
                [&](const editorsim::HostMessage &m) { return m.value("id").endsWith(name); });
            ASSERT_NE(line, answered.end()) << name.toStdString();
            EXPECT_TRUE(c.shows(*line))
                << name.toStdString() << ": " << line->value("value").left(400).toStdString();
        }
    }
    closeAndWait();
}

} // namespace
