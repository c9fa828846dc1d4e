// The GPI page against the real process: the editor simulator starts it, the
// page client opens the pages "gpi" and "io" on the port the editor's way
// answers.

#include "pagesOnlineFixture.h"

#include <QJsonArray>

namespace {

QStringList fieldsOf(const QJsonValue &value, const QStringList &names)
{
    QStringList fields;
    for (const QString &name : names)
        fields << value.toObject().value(name).toString();
    return fields;
}

// The frame a page received after `from`, waited for.
QString nextFrame(pageclient::pageConnection &page, int from)
{
    EXPECT_TRUE(page.waitForFrames(from + 1, kAnswerWithin));
    return page.frames().value(from);
}

// A level input and an alert output set from "io" are answered on "gpi" and
// read back from "io" in their channels; every other channel is unassigned.
TEST_F(PagesOnline, gpiSettingsAreWrittenAndReadBackInTheirChannels)
{
    startProcess(41530);
    pageclient::pageConnection gpi, io;
    openPage(gpi, "gpi");
    openPage(io, "io");
    ASSERT_FALSE(HasFatalFailure());
    const QStringList inputFields{
        "f", "target", "type", "prm", "prm2", "upper", "lower", "terminal"};
    const QStringList outputFields{
        "f", "target", "type", "prm", "prm2", "threshold", "direction", "terminal"};
    const QStringList level{"1", processId, "Input Ch Level", "1", "", "6dB", "-infdB", "1"};
    const QStringList alert{"4", "", "", "3", "", "", "", "2"};

    const int gpiBefore = int(gpi.frames().size());
    const int ioBefore = int(io.frames().size());
    ASSERT_TRUE(io.sendFrame(QStringLiteral(R"(<cmd cmd="set_gpi"><in f="1" target="%1" )"
                                            R"(model="QAD2470" type="Input Ch Level" prm="1" )"
                                            R"(upper="6dB" lower="-infdB" terminal="1"/>)"
                                            R"(<out f="4" prm="3" terminal="2"/></cmd>)")
                                 .arg(processId)));
    const QJsonObject set = parsed(nextFrame(gpi, gpiBefore));
    EXPECT_EQ(set.value("cmd").toString(), "set_gpi_reply");
    EXPECT_EQ(set.value("result").toString(), "ok") << stderrText();
    EXPECT_TRUE(quietBehindMarker(io));
    EXPECT_EQ(int(io.frames().size()), ioBefore);

    ASSERT_TRUE(
        io.sendFrame(QStringLiteral(R"(<cmd cmd="get_gpi"><d guid="%1" model="QAD2470"/></cmd>)")
                         .arg(processId)));
    const QJsonObject got = parsed(nextFrame(io, ioBefore));
    EXPECT_EQ(got.value("cmd").toString(), "get_gpi_reply");
    EXPECT_EQ(got.value("result").toString(), "ok");
    const QJsonArray ins = got.value("ins").toArray();
    const QJsonArray outs = got.value("outs").toArray();
    ASSERT_EQ(ins.size(), 8);
    ASSERT_EQ(outs.size(), 8);
    EXPECT_EQ(fieldsOf(ins[0], inputFields), level);
    EXPECT_EQ(fieldsOf(outs[0], outputFields), alert);
    for (int i = 1; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ins[i].toObject().value("f").toString(), "0");
        EXPECT_EQ(outs[i].toObject().value("f").toString(), "0");
    }
    EXPECT_TRUE(quietBehindMarker(gpi));
    EXPECT_EQ(int(gpi.frames().size()), gpiBefore + 1);
    gpi.close();
    io.close();
    closeAndWait();
}

} // namespace
