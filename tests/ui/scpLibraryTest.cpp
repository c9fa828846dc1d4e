// The smartphone-panel library list from pages over 127.0.0.1 on the real
// hub, and the handler on recording children for what it asks of the model
// and when it refuses before asking.

#include "descContainer.h"
#include "handlerTestSupport.h"
#include "ntvcmd_scp.h"
#include "scpPagesFixture.h"
#include "uiDescContainer.h"

#include <QSignalSpy>

namespace {

// Every page command here carries guid G, which refused and immediate replies echo.
const QString listCommand = QStringLiteral(R"(<cmd cmd="enum_iphone_libs" guid="G"/>)");

const libraryCommands commands{QStringLiteral("iphone_lib")};

// Answered on the model's report with the device's own id, refused at once
// with the request's.
QString addReply(const QString &no, const QString &label, const QString &result = "ok")
{
    // Compared as exact text, so the reply's uneven spacing is part of the expectation; an ok
    // reply carries guid A and a refused one G.
    return QStringLiteral(
        R"({"cmd":"add_iphone_lib_reply","guid":"%1", "result":"%2", "no":"%3","label":"%4"})")
        .arg(result == "ok" ? "A" : "G", result, no, label);
}
QString delReply(const QString &no, const QString &result = "ok")
{
    return QStringLiteral(R"({"cmd":"del_iphone_lib_reply", "guid":"%1", "result":"%2","no":"%3"})")
        .arg(result == "ok" ? "A" : "G", result, no);
}

// Gives the libs array of a reply as strings, one per slot in order.
QStringList labelsOf(const QString &reply)
{
    QStringList labels;
    for (const QJsonValue &label : parsed(reply).value("libs").toArray())
        labels << label.toString();
    return labels;
}

// Forty characters, longer than the 31 that add and rename keep.
const QString forty = QString(40, QLatin1Char('x'));

} // namespace

class ScpLibraries : public scpPagesFixture
{
};

TEST_F(ScpLibraries, aFreshModelListsItsDefaultLibraryAndThirtyOneFreeSlotsInSlotOrder)
{
    // 32 slots: slot 0 labelled Untitled and the rest empty strings.
    QStringList expected(32);
    expected[0] = "Untitled";
    EXPECT_EQ(labelsOf(ask(listCommand)), expected);

    ASSERT_TRUE(addScpLibrary(31, "last"));
    // The quote comes back as &quot; and the backslash JSON-escaped, as the raw reply prefix
    // shows.
    ASSERT_TRUE(addScpLibrary(1, "q\"b\\"));
    const QString reply = ask(listCommand);
    EXPECT_TRUE(reply.startsWith(
        R"({"cmd":"enum_iphone_libs_reply", "guid":"G","result":"ok","libs":["Untitled","q&quot;b\\",)"))
        << reply.toStdString();
    expected[31] = "last";
    expected[1] = "q&quot;b\\";
    EXPECT_EQ(labelsOf(reply), expected);
}

// The answer waits for the model's report, and a replaced library's own
// report (a delete nobody asked for) reaches no page.
TEST_F(ScpLibraries, anAddIsAnsweredOnceOnTheModelsReportWhetherTheSlotWasFreeOrNot)
{
    for (const char *label : {"First", "Second"}) {
        SCOPED_TRACE(label);
        // Counted on each pass, since each add must leave the other page with no new frames.
        const int otherBefore = int(other->frames().size());
        EXPECT_EQ(ask(commands.add("3", label)), addReply("3", label));
        EXPECT_EQ(scpName(3), label);
        // Replacing slot 3's label on the second pass must not send this page a delete reply.
        EXPECT_EQ(framesSince(*list, 0).filter("del_iphone_lib_reply"), QStringList());
        EXPECT_EQ(framesSince(*other, otherBefore), QStringList());
    }
}

TEST_F(ScpLibraries, twoPagesAddingToOneSlotAreAnsweredInTheOrderTheyAsked)
{
    // Both adds go out before either answer is awaited, so two answers for one slot are pending at
    // once; the later request holds the slot.
    ASSERT_TRUE(list->sendFrame(commands.add("4", "one")));
    ASSERT_TRUE(other->sendFrame(commands.add("4", "two")));
    ASSERT_TRUE(list->waitForFrames(1, pageAnswerWaitMs));
    ASSERT_TRUE(other->waitForFrames(1, pageAnswerWaitMs));
    EXPECT_EQ(framesSince(*list, 0), QStringList{addReply("4", "one")});
    EXPECT_EQ(framesSince(*other, 0), QStringList{addReply("4", "two")});
    EXPECT_EQ(scpName(4), "two");
}

// Read as 0, a missing or foreign slot would delete or overwrite slot 0.
TEST_F(
    ScpLibraries, aSlotThatIsNotStrictlyANumberIsRefusedAtOnceAndAnotherPagesAddStillGetsItsAnswer)
{
    ASSERT_TRUE(other->sendFrame(commands.add("6", "kept")));
    // Only 0 to 31 in plain digits name a slot; a sign, letters, an empty string, or 32 and up are
    // refused at once for every command and for both ends of a duplicate.
    for (const char *no : {"32", "", "x", "+3", "-1", "40"}) {
        SCOPED_TRACE(no);
        auto before = scpLibraries();
        EXPECT_EQ(ask(commands.add(no)), addReply(no, "Lib", "ng"));
        EXPECT_EQ(ask(commands.del(no)), delReply(no, "ng"));
        EXPECT_EQ(parsed(ask(commands.rename(no, "R"))).value("result"), "ng");
        EXPECT_EQ(parsed(ask(commands.dup(no, "7", "D"))).value("result"), "ng");
        EXPECT_EQ(parsed(ask(commands.dup("0", no, "D"))).value("result"), "ng");
        auto after = scpLibraries();
        after.remove(scpLibGuid(6)); // the other page's, whenever it lands
        before.remove(scpLibGuid(6));
        EXPECT_EQ(after, before);
    }
    // A delete with no no attribute is refused with an empty no, and slot 0 survives.
    EXPECT_EQ(ask(pageCommand("del_iphone_lib", {{"guid", "G"}})), delReply("", "ng"));
    EXPECT_EQ(scpName(0), "Untitled");
    // The other page's add, pending throughout the loop, is still answered.
    ASSERT_TRUE(other->waitForFrames(1, pageAnswerWaitMs));
    EXPECT_EQ(framesSince(*other, 0), QStringList{addReply("6", "kept")});
}

TEST_F(ScpLibraries, deletingIsAnsweredOnTheReportAndAnEmptySlotFails)
{
    ASSERT_TRUE(addScpLibrary(5, "five"));
    EXPECT_EQ(ask(commands.del("5")), delReply("5"));
    EXPECT_EQ(scpName(5), "<none>");
    EXPECT_EQ(ask(commands.del("5")), delReply("5", "ng"));
    // Renaming an empty slot is refused; this reply echoes the label that was asked for.
    EXPECT_EQ(ask(commands.rename("5", "x")),
        R"({"cmd":"rename_iphone_lib_reply", "guid":"G","no":"5","label":"x","result":"ng"})");
    EXPECT_EQ(scpName(5), "<none>");
}

TEST_F(ScpLibraries, addAndRenameCutALongLabelButADuplicateKeepsItWhole)
{
    // The first 31 of the forty characters.
    const QString cut = forty.left(31);
    EXPECT_EQ(ask(commands.add("2", forty)), addReply("2", cut));
    EXPECT_EQ(scpName(2), cut);
    EXPECT_EQ(ask(commands.rename("2", forty + "y")),
        QStringLiteral(
            R"({"cmd":"rename_iphone_lib_reply", "guid":"G","no":"2","label":"%1","result":"ok"})")
            .arg(cut));
    // A duplicate stores the full forty-character label and leaves the source slot's cut label as
    // it was.
    EXPECT_EQ(ask(commands.dup("2", "9", forty)),
        QStringLiteral(
            R"({"cmd":"dup_iphone_lib_reply", "guid":"G", "result":"ok","src":"2","dst":"9","label":"%1"})")
            .arg(forty));
    EXPECT_EQ(scpName(9), forty);
    EXPECT_EQ(scpName(2), cut);
}

// A refused copy must not let the paste take an earlier copy.
TEST_F(ScpLibraries, aDuplicateIntoAnOccupiedSlotReplacesItButOneFromAnEmptySlotFails)
{
    ASSERT_TRUE(addScpLibrary(10, "dest"));
    EXPECT_EQ(parsed(ask(commands.dup("0", "10", "copy"))).value("result"), "ok");
    EXPECT_EQ(scpName(10), "copy");
    // Slot 11 is empty, so the copy fails, and the paste must not reuse the copy of slot 0 made
    // just before.
    EXPECT_EQ(parsed(ask(commands.dup("11", "10", "from nothing"))).value("result"), "ng");
    EXPECT_EQ(scpName(10), "copy");
}

// Reports are matched by slot as well as by name: the delete inside an add
// does not answer another page's delete of another slot.
TEST_F(ScpLibraries, pendingAnswersMatchTheSlotOfTheReport)
{
    ASSERT_TRUE(addScpLibrary(5, "old"));
    ASSERT_TRUE(addScpLibrary(3, "three"));
    // Waits until the two adds' own reports have passed, so they cannot be counted as the replies
    // below.
    ASSERT_TRUE(quietBehindMarker(*list)); // their own reports have gone by
    ntvcmd *handler = view->commandHandler("add_iphone_lib");
    // Each signal carries (json, page); replies arrive only when reports run, not when exec
    // returns.
    QSignalSpy replies(handler, &ntvcmd::signalNotify);
    QDomDocument request;
    ASSERT_TRUE(request.setContent(commands.add("5", "new")));
    // Adding to occupied slot 5 also removes its old library, and that delete report must not
    // answer B-page's delete of slot 3.
    EXPECT_TRUE(handler->exec("add_iphone_lib", request, "A-page"));
    ASSERT_TRUE(request.setContent(commands.del("3")));
    EXPECT_TRUE(handler->exec("del_iphone_lib", request, "B-page"));
    EXPECT_EQ(replies.size(), 0);
    ASSERT_TRUE(quietBehindMarker(*list)); // the reports run
    ASSERT_EQ(replies.size(), 2);
    EXPECT_EQ(replies.at(0).at(1).toString(), "A-page");
    EXPECT_EQ(replies.at(0).at(0).toString(), addReply("5", "new"));
    EXPECT_EQ(replies.at(1).at(1).toString(), "B-page");
    EXPECT_EQ(replies.at(1).at(0).toString(), delReply("3"));
}

// --- On recording children ----------------------------------------------------

class ScpOnRecordingChildren : public handlerTest
{
protected:
    descContainer devices;
    uiDescContainer uiDescs{QStringLiteral(QAD_EDITOR_DIR)};
    std::unique_ptr<ntvcmd_scp> handler;
    QList<QPair<QString, QString>> sent; // (json, page)

    void SetUp() override
    {
        build(1);
        modules.com->status = deviceStatus::offline;
        // Every reply the handler emits is collected in sent with its page.
        handler = std::make_unique<ntvcmd_scp>(
            "A", "QAD2470", QAD_EDITOR_DIR, &devices, &uiDescs, hub.get(), nullptr);
        QObject::connect(
            handler.get(), &ntvcmd::signalNotify, [this](const QString &json, const QString &page) {
                sent.append({json, page});
            });
    }
    bool run(const QString &xml, const QString &page = "p")
    {
        const QDomDocument document = command(xml);
        // Dispatches by the cmd attribute of the document's first child.
        return handler->exec(document.firstChild().toElement().attribute("cmd"), document, page);
    }
    recordingNode *libs() { return modules.node("scpLibs"); }
};

TEST_F(ScpOnRecordingChildren, aRefusedListAnswersNgAndLoadsNoDescriptor)
{
    const QString listing
        = R"(<cmd cmd="enum_iphone_libs" guid="G"><d guid="X" model="QAD2470"/></cmd>)";
    // refused makes the scpLibs node fail the named call, here the getList of cmd_ScpLib.
    libs()->refused << "getList cmd_ScpLib";
    EXPECT_FALSE(run(listing));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(
        sent[0].first, R"({"cmd":"enum_iphone_libs_reply", "guid":"G","result":"ng","libs":[]})");
    QString model;
    // The descriptor for guid X is loaded only on a successful listing; until then nameForKey
    // leaves model empty.
    uiDescs.nameForKey(model, "X");
    EXPECT_EQ(model, "");

    libs()->refused.clear();
    EXPECT_TRUE(run(listing));
    uiDescs.nameForKey(model, "X");
    EXPECT_EQ(model, "QAD2470");
}

TEST_F(ScpOnRecordingChildren, aRefusedAddOrDeleteIsAnsweredNgAtOnceAndLeavesNoWaitingEntry)
{
    libs()->refused << "add cmd_ScpLib"
                    << "remove cmd_ScpLib";
    EXPECT_FALSE(run(commands.add("5")));
    EXPECT_FALSE(run(commands.del("5")));
    // Each refused call is logged once and answered ng at once.
    EXPECT_EQ(log(), QStringList({"scpLibs add cmd_ScpLib", "scpLibs remove cmd_ScpLib"}));
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].first, addReply("5", "Lib", "ng"));
    EXPECT_EQ(sent[1].first, delReply("5", "ng"));
    QString page;
    // No entry is kept under the report name and slot, so no later report can answer these pages.
    EXPECT_FALSE(handler->takePending("ntf_AddScp/5", page, false));
    EXPECT_FALSE(handler->takePending("ntf_DelScp/5", page, false));
}

TEST_F(ScpOnRecordingChildren, badSlotNumbersAskNothing)
{
    // Bad slots in every position and command, get and set included: each is answered ng without
    // one call on the model, seven replies in all.
    for (const QString &xml :
        {commands.add("32"), commands.del(""), commands.rename("x", "y"), commands.dup("+1", "2", "d"),
            commands.dup("1", "-2", "d"), pageCommand("get_iphone_lib", {{"no", "32"}, {"guid", "A"}}),
            pageCommand("set_iphone_lib", {{"no", "40"}, {"guid", "A"}})}) {
        SCOPED_TRACE(xml.toStdString());
        EXPECT_FALSE(run(xml));
        EXPECT_EQ(parsed(sent.last().first).value("result"), "ng");
    }
    EXPECT_EQ(log(), QStringList());
    EXPECT_EQ(sent.size(), 7);
}

TEST_F(ScpOnRecordingChildren, aRefusedCopyStopsTheDuplicate)
{
    // Refusing the copy step leaves paste and the label write uncalled.
    libs()->refused << "set cmd_ScpCopy";
    EXPECT_FALSE(run(commands.dup("1", "2", "d")));
    EXPECT_EQ(log(), QStringList({"scpLibs set cmd_ScpCopy"}));
    libs()->refused.clear();
    EXPECT_TRUE(run(commands.dup("1", "2", "d")));
    // mid(1) skips the refused attempt still in the log; a successful duplicate calls copy, paste
    // and then the label write, in that order.
    EXPECT_EQ(log().mid(1),
        QStringList(
            {"scpLibs set cmd_ScpCopy", "scpLibs set cmd_ScpPaste", "scpLibs set cmd_ScpLib"}));
}

// A report for a slot nobody waits for, or one with nothing pending at all,
// answers no page.
TEST_F(ScpOnRecordingChildren, aReportThatNobodyWaitsForAnswersNoPage)
{
    // With nothing pending, an add report and a delete report answer no page.
    deliver(*handler,
        {{"ntf_AddScp", {{"libID", scpLibGuid(5)}, {"name", "x"}}, false},
            {"ntf_DelScp", {{"libID", scpLibGuid(5)}}, false}});
    EXPECT_TRUE(run(commands.add("5"), "p1"));
    sent.clear();
    // A wrong slot, a panel report with slot 5's id, and a report with the panel id of slot 5 each
    // miss the pending add.
    deliver(*handler,
        {{"ntf_AddScp", {{"libID", scpLibGuid(4)}, {"name", "x"}}, false},
            {"ntf_AddPnl", {{"libID", scpLibGuid(5)}, {"name", "x"}}, false},
            {"ntf_AddScp", {{"libID", pnlLibGuid(5)}, {"name", "x"}}, false}});
    EXPECT_TRUE(sent.isEmpty());
    // The id matches regardless of case: slot 5's lowercased id answers p1.
    deliver(*handler, {{"ntf_AddScp", {{"libID", scpLibGuid(5).toLower()}, {"name", "x"}}, true}});
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0], qMakePair(addReply("5", "x"), QString("p1")));
}

// A command without attributes is refused like any bad slot.
TEST_F(ScpOnRecordingChildren, commandsWithoutAttributesAnswerNg)
{
    for (const char *name : {"add_iphone_lib", "del_iphone_lib", "rename_iphone_lib",
             "dup_iphone_lib", "get_iphone_lib", "set_iphone_lib"}) {
        SCOPED_TRACE(name);
        sent.clear();
        EXPECT_FALSE(run(QStringLiteral(R"(<cmd cmd="%1"/>)").arg(name)));
        ASSERT_EQ(sent.size(), 1);
        EXPECT_EQ(parsed(sent[0].first).value("result"), "ng");
    }
    EXPECT_EQ(log(), QStringList());
    // A command name outside these six is not refused.
    EXPECT_TRUE(run(R"(<cmd cmd="not_an_iphone_command"/>)"));
}
