// "get_ch_info" from a page over 127.0.0.1: the view server on the real hub
// and parameter memories of the sample device, switches set through the
// hub's IData, the page descriptor from the sample folder or a fixture.

#include "fileHelpers.h"
#include "frameAtCap.h"
#include "ntvcmd.h"
#include "pageConnection.h"
#include "pageMarker.h"
#include "recordingHub.h"
#include "viewServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <memory>

namespace {

using pageclient::pageConnection;
using pageclient::pageOpening;

const QString request = QStringLiteral(R"(<cmd cmd="get_ch_info"/>)");

// The pair switches of the sample descriptor, by block and pair.
struct pairSwitch
{
    int cpt;
    int xPos;
    int yPos;
};
const pairSwitch inputPair[] = {{20010, 0, 0}, {20010, 2, 0}, {20010, 4, 0}};
const pairSwitch matrixPair[] = {{20011, 0, 0}, {20011, 0, 1}, {20011, 0, 2}, {20011, 0, 3}};
const pairSwitch outputPair[] = {{20012, 0, 0}, {20012, 1, 0}, {20012, 2, 0}, {20012, 3, 0}};

// A reply as "result|input|matrix|output|priority1|priority2|dca", each list
// as its types in order; "invalid" when it is no JSON object of that form.
std::string summary(const QString &json)
{
    QJsonParseError error;
    const QJsonObject reply = QJsonDocument::fromJson(json.toUtf8(), &error).object();
    if (error.error != QJsonParseError::NoError || reply.value("cmd") != "get_ch_info_reply")
        return "invalid";
    QStringList parts{reply.value("result").toString()};
    for (const char *list : {"input", "matrix", "output", "priority1", "priority2", "dca"}) {
        QString types;
        for (const QJsonValue entry : reply.value(list).toArray()) {
            const QJsonObject object = entry.toObject();
            if (object.keys() != QStringList{"label", "type"} || object.value("label") != "")
                return "invalid";
            types += object.value("type").toString();
        }
        parts << types;
    }
    return parts.join('|').toStdString();
}

class ChannelInfo : public hubTest
{
protected:
    ChannelInfo() { modules.realChildren = true; }

    std::unique_ptr<viewServer> view;
    std::unique_ptr<pageConnection> connection;

    void SetUp() override { build(1); }
    void TearDown() override
    {
        if (connection)
            connection->close();
    }

    // A view server on the hub for the model, reading descriptors from
    // `folder`, and a page opened on it.
    void open(const QString &folder = QStringLiteral(QAD_EDITOR_DIR),
        const QString &model = QStringLiteral("QAD2470"))
    {
        connection.reset();
        view = std::make_unique<viewServer>("A", model, folder, hub.get());
        ASSERT_NE(view->serverPort(), 0);
        connection = std::make_unique<pageConnection>();
        ASSERT_TRUE(connection->connectTo(view->serverPort()));
        ASSERT_TRUE(connection->open(pageOpening::random("/ws/channel")));
    }
    pageConnection &page() { return *connection; }

    bool setSwitch(const pairSwitch &pair, bool on)
    {
        QVariantMap write{{"mem", "0"}, {"cpt", pair.cpt}, {"elm", 1}, {"xPos", pair.xPos},
            {"yPos", pair.yPos}, {"prmNo", 0}, {"index", 0}, {"val", on ? 1 : 0}};
        return hub->set("cmd_Prm", write);
    }

    // Sends the command and returns the one frame that answers it.
    QString ask(const QString &command = request)
    {
        const int before = int(page().frames().size());
        EXPECT_TRUE(page().sendFrame(command));
        EXPECT_TRUE(page().waitForFrames(before + 1, pageAnswerWaitMs));
        EXPECT_TRUE(quietBehindMarker(page())); // exactly one answer
        return page().frames().value(before);
    }
};

const std::string zeros8 = "00000000";
const std::string zeros24 = zeros8 + zeros8 + zeros8;

TEST_F(ChannelInfo, withNoPairOnEveryPositionIsUnpairedInTheExactReplyText)
{
    open();
    ASSERT_FALSE(HasFatalFailure());
    const QString entry = QStringLiteral(R"({"type":"0","label":""})");
    const auto list = [&](int n) { return QStringList(n, entry).join(','); };
    const QString expected
        = QStringLiteral(R"({"cmd":"get_ch_info_reply","guid":"A","result":"ok","input":[%1],)"
                         R"("matrix":[%2],"output":[%2], "priority1":[%2], "priority2":[%2],)"
                         R"("dca":[%2]})")
              .arg(list(24), list(8));
    EXPECT_EQ(ask(), expected);
}

struct switchesRow
{
    const char *title;
    std::vector<pairSwitch> on;
    std::string reply;
};

void PrintTo(const switchesRow &row, std::ostream *out)
{
    *out << row.title;
}

class ChannelInfoSwitches : public ChannelInfo, public testing::WithParamInterface<switchesRow>
{
};

// The lists follow the switches as they are when the page asks.
TEST_P(ChannelInfoSwitches, pairsOnJoinTheirTwoPositions)
{
    const switchesRow &row = GetParam();
    open();
    ASSERT_FALSE(HasFatalFailure());
    for (const pairSwitch &pair : row.on)
        ASSERT_TRUE(setSwitch(pair, true));
    EXPECT_EQ(summary(ask()), row.reply);

    for (const pairSwitch &pair : row.on)
        ASSERT_TRUE(setSwitch(pair, false));
    EXPECT_EQ(summary(ask()),
        "ok|" + zeros24 + "|" + zeros8 + "|" + zeros8 + "|" + zeros8 + "|" + zeros8 + "|" + zeros8);
}

INSTANTIATE_TEST_SUITE_P(Rows, ChannelInfoSwitches,
    testing::Values(switchesRow{"firstMatrixPair", {matrixPair[0]},
                        "ok|" + zeros24 + "|11000000|00000000|11000000|11000000|00000000"},
        switchesRow{"secondInputPair", {inputPair[1]},
            "ok|000000000011000000000000|00000000|00000000|00000000|00000000|00000000"},
        switchesRow{"everyPair",
            {inputPair[0], inputPair[1], inputPair[2], matrixPair[0], matrixPair[1], matrixPair[2],
                matrixPair[3], outputPair[0], outputPair[1], outputPair[2], outputPair[3]},
            "ok|000000001111110000000000|11111111|11111111|11111111|11111111|00000000"},
        switchesRow{"lastOutputAndThirdMatrixPair", {outputPair[3], matrixPair[2]},
            "ok|" + zeros24 + "|00001100|00000011|00001100|00001100|00000000"}),
    [](const testing::TestParamInfo<switchesRow> &info) { return std::string(info.param.title); });

// A descriptor with fewer pairs than the rows need, or none at all: every
// list keeps its length, the missing positions are unpaired and the reply
// says the information is incomplete.
TEST_F(ChannelInfo, missingPairsOrDescriptorKeepEveryListAlignedAndAnswerNg)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(writeFile(folder.filePath("QAD2470.dui"),
        R"(<UiDescriptor><Modes>
             <Mode type="ST_Input"><Pair address="0/20010/1/0/0/0/0" ids="0/1"/></Mode>
             <Mode type="Matrix"><Pair address="0/20011/1/0/0/0/0" ids="0/1"/>
               <Pair address="0/20011/1/0/1/0/0" ids="2/3"/></Mode>
           </Modes></UiDescriptor>)"));
    open(folder.path());
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(setSwitch(inputPair[0], true));
    ASSERT_TRUE(setSwitch(matrixPair[1], true));
    EXPECT_EQ(
        summary(ask()), "ng|000000001100000000000000|00110000|00000000|00110000|00110000|00000000");

    // A pair whose switch the model does not hold is unpaired as well.
    ASSERT_TRUE(writeFile(folder.filePath("Broken.dui"),
        R"(<UiDescriptor><Modes><Mode type="Matrix"><Pair address="0/20011/1/0/99/0/0" ids=""/>
             <Pair address="0/20011/1" ids=""/></Mode></Modes></UiDescriptor>)"));
    open(folder.path(), "Broken");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(summary(ask()), "ng|" + zeros24 + "|00000000|00000000|00000000|00000000|00000000");

    QTemporaryDir empty;
    open(empty.path());
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(summary(ask()), "ng|" + zeros24 + "|00000000|00000000|00000000|00000000|00000000");
}

// The pairs are taken from the descriptor once it loads, not before: a page
// that asked while it was missing gets the pairs on its next request. Pairs
// past those a row shows (the descriptor lists them in address order) change
// nothing, even when their address is bad.
TEST_F(ChannelInfo, aDescriptorThatLoadsLaterIsReadThenAndUnshownPairsAreNotRead)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    open(folder.path());
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(summary(ask()), "ng|" + zeros24 + "|00000000|00000000|00000000|00000000|00000000");

    QString matrixPairs;
    for (int y = 0; y < 4; ++y)
        matrixPairs += QStringLiteral(R"(<Pair address="0/20011/1/0/%1/0/0" ids=""/>)").arg(y);
    ASSERT_TRUE(writeFile(folder.filePath("QAD2470.dui"),
        QStringLiteral(R"(<UiDescriptor><Modes>
             <Mode type="ST_Input"><Pair address="0/20010/1/0/0/0/0" ids="0/1"/>
               <Pair address="0/20010/1/2/0/0/0" ids="2/3"/><Pair address="0/20010/1/4/0/0/0" ids="4/5"/>
               <Pair address="0/20010/9" ids=""/></Mode>
             <Mode type="Matrix">%1<Pair address="0/20011/1/0/99/0/0" ids=""/></Mode>
             <Mode type="Output"><Pair address="0/20012/1/0/0/0/0" ids="0/1"/>
               <Pair address="0/20012/1/1/0/0/0" ids="2/3"/><Pair address="0/20012/1/2/0/0/0" ids="4/5"/>
               <Pair address="0/20012/1/3/0/0/0" ids="6/7"/></Mode>
           </Modes></UiDescriptor>)")
            .arg(matrixPairs)
            .toUtf8()));
    ASSERT_TRUE(setSwitch(outputPair[1], true));
    EXPECT_EQ(summary(ask()), "ok|" + zeros24 + "|00000000|00110000|00000000|00000000|00000000");
}

// What a page adds to the command is not read; other commands of the handler
// are not answered.
TEST_F(ChannelInfo, otherCommandsStaySilentAndExtrasAreIgnored)
{
    open();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(setSwitch(matrixPair[0], true));
    const std::string paired = "ok|" + zeros24 + "|11000000|00000000|11000000|11000000|00000000";

    ntvcmd *handler = view->commandHandler("get_ch_info");
    ASSERT_NE(handler, nullptr);
    for (const char *cmd : {"get_gpi", "Get_ch_info", ""}) {
        SCOPED_TRACE(cmd);
        EXPECT_TRUE(handler->exec(cmd, QDomDocument(), "channel"));
        EXPECT_TRUE(quietBehindMarker(page()));
    }

    EXPECT_EQ(summary(ask(R"(<cmd cmd="get_ch_info" guid="other" input="9" x="&quot;">)"
                          R"(<d guid="G" model="../QAD2470"/><input>1</input>text</cmd>)")),
        paired);

    // A frame at the size cap, full of device elements.
    const QString big = frameAtCap("get_ch_info", R"(<d guid="G" model="QAD2470"/>)");
    ASSERT_EQ(big.toUtf8().size(), 1024 * 1024);
    EXPECT_EQ(summary(ask(big)), paired);
    EXPECT_FALSE(page().isClosed());
}

} // namespace
