// The wall-panel library list from pages over 127.0.0.1 on the real hub,
// and the handler on recording children for what it asks of the model and
// when it refuses before asking.

#include "descContainer.h"
#include "handlerTestSupport.h"
#include "ntvcmd_pnl.h"
#include "pnlPagesFixture.h"
#include "uiDescContainer.h"

#include <QSignalSpy>

namespace {

// The enumerate request as a page sends it, with the page's guid "G"; the reply echoes that guid.
const QString listCommand = QStringLiteral(R"(<cmd cmd="enum_pnl_libs" guid="G"/>)");

// Builds the add_pnl_lib, del_pnl_lib, rename_pnl_lib and dup_pnl_lib commands, each under the
// page guid "G".
const libraryCommands commands{QStringLiteral("pnl_lib")};

// Answered on the model's report with the device's own id, refused at once
// with the request's.
QString addReply(const QString &no, const QString &label, const QString &result = "ok")
{
    // The guid switches on the result. addReply("3", "First") carries "A" with "ok", while
    // addReply("32", "Lib", "ng") carries "G". The spacing must match the handler's text exactly,
    // because replies are compared as whole strings.
    return QStringLiteral(
        R"({"cmd":"add_pnl_lib_reply", "guid":"%1", "no":"%2", "label":"%3", "result":"%4"})")
        .arg(result == "ok" ? "A" : "G", no, label, result);
}

// Reads the "libs" array of a reply as strings. A reply without "libs" gives an empty list, and a
// non-string entry gives an empty label.
QStringList labelsOf(const QString &reply)
{
    QStringList labels;
    for (const QJsonValue &label : parsed(reply).value("libs").toArray())
        labels << label.toString();
    return labels;
}

// Forty characters, longer than the 31 that add and rename keep of a label.
const QString forty = QString(40, QLatin1Char('x'));

} // namespace

// Runs on the "area" (list), "wizard" and "other" pages of pnlPagesFixture.
class PnlLibraries : public pnlPagesFixture
{
protected:
    QString name(int slot) { return libraries().value(pnlLibGuid(slot), "<none>"); }
};

TEST_F(PnlLibraries, aFreshModelListsItsDefaultLibraryAndThirtyOneFreeSlotsInSlotOrder)
{
    // Thirty-two empty labels, one per slot 0 to 31; a free slot is listed as "".
    QStringList expected(32);
    expected[0] = "Untitled";
    EXPECT_EQ(labelsOf(ask(listCommand)), expected);

    ASSERT_TRUE(addLibrary(31, "last"));
    // The quote in this label comes back as &quot;, and the backslash comes back JSON-escaped.
    ASSERT_TRUE(addLibrary(1, "q\"b\\"));
    const QString reply = ask(listCommand);
    // The raw text is checked as well as the parsed list. In it, `\\` is one escaped backslash,
    // which labelsOf decodes to the single backslash in expected[1].
    EXPECT_TRUE(reply.startsWith(
        R"({"cmd":"enum_pnl_libs_reply", "guid":"G", "libs":["Untitled","q&quot;b\\",)"))
        << reply.toStdString();
    expected[31] = "last";
    expected[1] = "q&quot;b\\";
    EXPECT_EQ(labelsOf(reply), expected);
    EXPECT_EQ(parsed(reply).value("result"), "ok");
}

// The answer waits for the model's report, and a replaced library's own
// report (a delete nobody asked for) reaches no page.
TEST_F(PnlLibraries, anAddIsAnsweredOnceOnTheModelsReportWhetherTheSlotWasFreeOrNot)
{
    // "First" goes into free slot 3, and "Second" then replaces it, which makes the model report a
    // delete as well as an add.
    for (const char *label : {"First", "Second"}) {
        SCOPED_TRACE(label);
        const int wizardBefore = int(wizard->frames().size());
        EXPECT_EQ(ask(commands.add("3", label)), addReply("3", label));
        EXPECT_EQ(name(3), label);
        // Counting from frame 0 covers both rounds: the replaced library's delete report must
        // never be sent to the asking page.
        EXPECT_EQ(framesSince(*list, 0).filter("del_pnl_lib_reply"), QStringList());
        EXPECT_EQ(framesSince(*wizard, wizardBefore), QStringList());
    }
}

TEST_F(PnlLibraries, twoPagesAddingToOneSlotAreAnsweredInTheOrderTheyAsked)
{
    // Both adds are sent before either page waits, so the two requests are pending on slot 4 at
    // once.
    ASSERT_TRUE(list->sendFrame(commands.add("4", "one")));
    ASSERT_TRUE(other->sendFrame(commands.add("4", "two")));
    ASSERT_TRUE(list->waitForFrames(1, pageAnswerWaitMs));
    ASSERT_TRUE(other->waitForFrames(1, pageAnswerWaitMs));
    // Each page gets exactly its own answer. The library ends as "two" because the second add is
    // applied last.
    EXPECT_EQ(framesSince(*list, 0), QStringList{addReply("4", "one")});
    EXPECT_EQ(framesSince(*other, 0), QStringList{addReply("4", "two")});
    EXPECT_EQ(name(4), "two");
}

TEST_F(
    PnlLibraries, aSlotThatIsNotStrictlyANumberIsRefusedAtOnceAndAnotherPagesAddStillGetsItsAnswer)
{
    // Another page waits for its add while the refusals go by.
    ASSERT_TRUE(other->sendFrame(commands.add("6", "kept")));
    // Each text is refused. "32" is past the last slot, and "032" fails for the same value even
    // though "07" is accepted later. The sign, the leading space, the empty text and the letter
    // are not plain digits.
    for (const char *no : {"32", "", "x", "+3", "-1", "032", " 6"}) {
        SCOPED_TRACE(no);
        // Snapshot of every library, so that none of the refused commands below may change any
        // slot.
        const auto before = libraries();
        // A refused add answers at once with the default label "Lib" and the page's guid "G".
        EXPECT_EQ(ask(commands.add(no)), addReply(no, "Lib", "ng"));
        EXPECT_EQ(parsed(ask(commands.del(no))).value("result"), "ng");
        EXPECT_EQ(parsed(ask(commands.rename(no, "R"))).value("result"), "ng");
        EXPECT_EQ(parsed(ask(commands.dup(no, "7", "D"))).value("result"), "ng");
        // The same bad text used as the duplicate's destination instead of its source.
        EXPECT_EQ(parsed(ask(commands.dup("0", no, "D"))).value("result"), "ng");
        auto after = libraries();
        // Slot 6 is dropped from both snapshots, because the other page's add may land between
        // them.
        after.remove(pnlLibGuid(6)); // the other page's, whenever it lands
        auto unchanged = before;
        unchanged.remove(pnlLibGuid(6));
        EXPECT_EQ(after, unchanged);
    }
    // The refusals did not disturb the pending add: the other page still gets its one answer.
    ASSERT_TRUE(other->waitForFrames(1, pageAnswerWaitMs));
    EXPECT_EQ(framesSince(*other, 0), QStringList{addReply("6", "kept")});
}

// A slot's number written with leading zeros names that slot; the answer on
// the model's report gives the number as the model knows it.
TEST_F(PnlLibraries, aSlotWrittenWithLeadingZerosIsThatSlot)
{
    // The reply carries "7", the number as the model reports it, not the "07" the page wrote.
    EXPECT_EQ(ask(commands.add("07", "seven")), addReply("7", "seven"));
    EXPECT_EQ(name(7), "seven");
    EXPECT_EQ(parsed(ask(commands.rename("007", "renamed"))).value("result"), "ok");
    EXPECT_EQ(name(7), "renamed");
    // Both source and destination accept leading zeros.
    EXPECT_EQ(parsed(ask(commands.dup("07", "08", "copy"))).value("result"), "ok");
    EXPECT_EQ(name(8), "copy");
}

TEST_F(PnlLibraries, deletingIsAnsweredOnTheReportAndAnEmptySlotFails)
{
    // Added straight through the hub, so no page is waiting on this library.
    ASSERT_TRUE(addLibrary(5, "five"));
    // A successful delete answers on the report with the device's guid "A". Its text has no space
    // after the command name, unlike the add reply.
    EXPECT_EQ(
        ask(commands.del("5")), R"({"cmd":"del_pnl_lib_reply","guid":"A", "no":"5", "result":"ok"})");
    EXPECT_EQ(name(5), "<none>");
    // Deleting an empty slot is refused at once, with the page's guid "G".
    EXPECT_EQ(
        ask(commands.del("5")), R"({"cmd":"del_pnl_lib_reply","guid":"G", "no":"5", "result":"ng"})");
    // A rename reply carries "G" on success too (see the next test), so only the result tells the
    // cases apart.
    EXPECT_EQ(ask(commands.rename("5", "x")),
        R"({"cmd":"rename_pnl_lib_reply", "guid":"G", "no":"5", "label":"x", "result":"ng"})");
    EXPECT_EQ(name(5), "<none>");
}

TEST_F(PnlLibraries, addAndRenameCutALongLabelButADuplicateKeepsItWhole)
{
    // The 31 characters that add and rename keep.
    const QString cut = forty.left(31);
    EXPECT_EQ(ask(commands.add("2", forty)), addReply("2", cut));
    EXPECT_EQ(name(2), cut);
    // A 41-character rename is cut to the same 31 characters.
    EXPECT_EQ(ask(commands.rename("2", forty + "y")),
        QStringLiteral(
            R"({"cmd":"rename_pnl_lib_reply", "guid":"G", "no":"2", "label":"%1", "result":"ok"})")
            .arg(cut));
    // The duplicate keeps all 40 characters. Its reply names "src" and "dst", and has no space
    // before "label".
    EXPECT_EQ(ask(commands.dup("2", "9", forty)),
        QStringLiteral(
            R"({"cmd":"dup_pnl_lib_reply", "guid":"G", "src":"2", "dst":"9","label":"%1", "result":"ok"})")
            .arg(forty));
    EXPECT_EQ(name(9), forty);
    EXPECT_EQ(name(2), cut);
}

// A refused copy must not let the paste take an earlier copy.
TEST_F(PnlLibraries, aDuplicateFromAnEmptySlotFailsEvenAfterAnEarlierCopy)
{
    // A successful copy of slot 0 leaves something a later paste could reuse.
    EXPECT_EQ(parsed(ask(commands.dup("0", "8", "copy"))).value("result"), "ok");
    ASSERT_TRUE(addLibrary(10, "dest"));
    // Copying from an empty slot onto an occupied one fails, and the destination keeps its name.
    EXPECT_EQ(parsed(ask(commands.dup("11", "10", "from nothing"))).value("result"), "ng");
    EXPECT_EQ(name(10), "dest");
    // Copying from an empty slot onto an empty one fails and creates no library.
    EXPECT_EQ(parsed(ask(commands.dup("12", "13", "from nothing"))).value("result"), "ng");
    EXPECT_EQ(name(13), "<none>");
}

// Reports are matched by slot as well as by name: a delete inside an add
// does not answer another page's delete of another slot.
TEST_F(PnlLibraries, pendingAnswersMatchTheSlotOfTheReport)
{
    // Slot 5 is occupied, so the add of "new" below makes the model report a delete of slot 5
    // inside the add.
    ASSERT_TRUE(addLibrary(5, "old"));
    ASSERT_TRUE(addLibrary(3, "three"));
    // Waits until the reports of these direct adds are past, so the spy sees only the two requests
    // below.
    ASSERT_TRUE(quietBehindMarker(*list)); // their own reports have gone by
    // One handler object serves both add_pnl_lib and del_pnl_lib.
    ntvcmd *handler = view->commandHandler("add_pnl_lib");
    // Each signalNotify is recorded as (json, page).
    QSignalSpy replies(handler, &ntvcmd::signalNotify);
    QDomDocument request;
    ASSERT_TRUE(request.setContent(commands.add("5", "new")));
    EXPECT_TRUE(handler->exec("add_pnl_lib", request, "A-page"));
    ASSERT_TRUE(request.setContent(commands.del("3")));
    EXPECT_TRUE(handler->exec("del_pnl_lib", request, "B-page"));
    // Both requests wait for their reports, which run only while quietBehindMarker waits.
    EXPECT_EQ(replies.size(), 0);
    ASSERT_TRUE(quietBehindMarker(*list)); // the reports run
    // The delete of slot 5 inside the add answers no one. B-page is answered only by the report
    // for slot 3.
    ASSERT_EQ(replies.size(), 2);
    EXPECT_EQ(replies.at(0).at(1).toString(), "A-page");
    EXPECT_EQ(replies.at(0).at(0).toString(), addReply("5", "new"));
    EXPECT_EQ(replies.at(1).at(1).toString(), "B-page");
    EXPECT_EQ(replies.at(1).at(0).toString(),
        R"({"cmd":"del_pnl_lib_reply","guid":"A", "no":"3", "result":"ok"})");
}

// --- On recording children ----------------------------------------------------

class PnlOnRecordingChildren : public handlerTest
{
protected:
    descContainer devices;
    // Loaded from the editor folder. The refused-list test checks below that a descriptor key is
    // added only after a good list.
    uiDescContainer uiDescs{QStringLiteral(QAD_EDITOR_DIR)};
    std::unique_ptr<ntvcmd_pnl> handler;
    // Every signalNotify in order, paired with the page it was addressed to.
    QList<QPair<QString, QString>> sent; // (json, page)

    void SetUp() override
    {
        build(1);
        // The com module is set offline before the handler is built.
        modules.com->status = deviceStatus::offline;
        handler = std::make_unique<ntvcmd_pnl>(
            "A", "QAD2470", QAD_EDITOR_DIR, &devices, &uiDescs, hub.get(), nullptr);
        QObject::connect(
            handler.get(), &ntvcmd::signalNotify, [this](const QString &json, const QString &page) {
                sent.append({json, page});
            });
    }
    // Takes the command name from the cmd attribute of the document's first element. The page
    // defaults to "p".
    bool run(const QString &xml, const QString &page = "p")
    {
        const QDomDocument document = command(xml);
        return handler->exec(document.firstChild().toElement().attribute("cmd"), document, page);
    }
    // The recording nodes behind the handler. Adding a call to `refused` makes that call fail, and
    // log() records each call made.
    recordingNode *libs() { return modules.node("panelLibs"); }
    recordingNode *panels() { return modules.node("panels"); }
};

TEST_F(PnlOnRecordingChildren, aConfigurationWithoutPanelsIsAnEmptyList)
{
    // With no panel rows from the model, the configuration is an empty "pnls" list with result
    // "ok".
    EXPECT_TRUE(run(R"(<cmd cmd="get_pnl_config"/>)"));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(
        sent[0].first, R"({"cmd":"get_pnl_config_reply", "guid":"A", "pnls":[], "result":"ok"})");
    // A refused list read makes exec return false and answers "ng", still with guid "A" and an
    // empty list.
    panels()->refused << "getList cmd_PnlInfo";
    EXPECT_FALSE(run(R"(<cmd cmd="get_pnl_config"/>)"));
    EXPECT_EQ(sent.value(1).first,
        R"({"cmd":"get_pnl_config_reply", "guid":"A", "pnls":[], "result":"ng"})");
}

// The model rebuilds every library on a configuration write, so a page that
// saves what the model holds writes nothing.
TEST_F(PnlOnRecordingChildren, theConfigurationIsWrittenOnlyWhenAPanelChanged)
{
    // The model holds one panel: number 0, model PNL-4S, named Hall.
    panels()->replies.insert(
        "cmd_PnlInfo", {{"pnlNo", 0u}, {"devModel", "PNL-4S"}, {"name", "Hall"}});
    // `same` repeats exactly what the model holds, and `renamed` differs only in the label.
    const QString same = pageCommand(
        "set_pnl_config", {}, {{"pnl", {{"id", "0"}, {"model", "PNL-4S"}, {"label", "Hall"}}, {}}});
    const QString renamed = pageCommand("set_pnl_config", {},
        {{"pnl", {{"id", "0"}, {"model", "PNL-4S"}, {"label", "Foyer"}}, {}}});
    EXPECT_TRUE(run(same, "area"));
    // Only the read is logged; nothing is written back.
    EXPECT_EQ(log(), QStringList({"panels get cmd_PnlInfo"}));
    log().clear();
    EXPECT_TRUE(run(renamed, "area"));
    EXPECT_EQ(log(), QStringList({"panels get cmd_PnlInfo", "panels setList cmd_PnlInfo"}));
    log().clear();
    // A refused write fails the command, and the "ng" answer goes only to the page that asked.
    panels()->refused << "setList cmd_PnlInfo";
    EXPECT_FALSE(run(renamed, "other"));
    EXPECT_EQ(sent.last(),
        qMakePair(
            QString(R"({"cmd":"set_pnl_config_reply", "guid":"A", "pnls":[], "result":"ng"})"),
            QString("other")));
    // Twice each: "area" and "wizard".
    EXPECT_EQ(sent.size(), 5);
}

TEST_F(PnlOnRecordingChildren, aRefusedListAnswersNgAndLoadsNoDescriptor)
{
    libs()->refused << "getList cmd_PnlLib";
    // The request names a device "X" of model QAD2470 in a child element.
    EXPECT_FALSE(run(R"(<cmd cmd="enum_pnl_libs" guid="G"><d guid="X" model="QAD2470"/></cmd>)"));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(
        sent[0].first, R"({"cmd":"enum_pnl_libs_reply", "guid":"G", "libs":[], "result":"ng"})");
    // After the refused list, "X" has no model: the descriptor is loaded only once the list
    // succeeds.
    QString model;
    uiDescs.nameForKey(model, "X");
    EXPECT_EQ(model, "");

    libs()->refused.clear();
    EXPECT_TRUE(run(R"(<cmd cmd="enum_pnl_libs" guid="G"><d guid="X" model="QAD2470"/></cmd>)"));
    uiDescs.nameForKey(model, "X");
    EXPECT_EQ(model, "QAD2470");
}

TEST_F(PnlOnRecordingChildren, aRefusedAddOrDeleteIsAnsweredNgAtOnceAndLeavesNoWaitingEntry)
{
    // Both model calls are refused, so neither request can wait for a report.
    libs()->refused << "add cmd_PnlLib"
                    << "remove cmd_PnlLib";
    EXPECT_FALSE(run(commands.add("5")));
    EXPECT_FALSE(run(commands.del("5")));
    // Each refused call reached the model exactly once.
    EXPECT_EQ(log(), QStringList({"panelLibs add cmd_PnlLib", "panelLibs remove cmd_PnlLib"}));
    ASSERT_EQ(sent.size(), 2);
    // The refusal answers at once with the default label "Lib" and guid "G".
    EXPECT_EQ(sent[0].first, addReply("5", "Lib", "ng"));
    EXPECT_EQ(sent[1].first, R"({"cmd":"del_pnl_lib_reply","guid":"G", "no":"5", "result":"ng"})");
    // Waiting entries are keyed by report name and slot; both keys are left empty.
    EXPECT_EQ(waiting(*handler, "ntf_AddPnl/5"), "");
    EXPECT_EQ(waiting(*handler, "ntf_DelPnl/5"), "");
    QString page;
    EXPECT_FALSE(handler->takePending("ntf_AddPnl/5", page, false));
}

TEST_F(PnlOnRecordingChildren, badSlotNumbersAskNothing)
{
    // Each case has a bad slot: past the last, empty, a letter, a sign, or a negative destination.
    for (const QString &xml : {commands.add("32"), commands.del(""), commands.rename("x", "y"),
             commands.dup("+1", "2", "d"), commands.dup("1", "-2", "d")}) {
        SCOPED_TRACE(xml.toStdString());
        EXPECT_FALSE(run(xml));
    }
    // None of the five reached the model, yet each was answered.
    EXPECT_EQ(log(), QStringList());
    EXPECT_EQ(sent.size(), 5);
}

TEST_F(PnlOnRecordingChildren, aRefusedCopyStopsTheDuplicate)
{
    // Only the copy step is refused.
    libs()->refused << "set cmd_PnlCopy";
    EXPECT_FALSE(run(commands.dup("1", "2", "d")));
    // The refused copy stops the duplicate before the paste and the name are set.
    EXPECT_EQ(log(), QStringList({"panelLibs set cmd_PnlCopy"}));
    libs()->refused.clear();
    EXPECT_TRUE(run(commands.dup("1", "2", "d")));
    // mid(1) skips the refused copy's line from the first run. The order is copy, then paste, then
    // the name.
    EXPECT_EQ(log().mid(1),
        QStringList({"panelLibs set cmd_PnlCopy", "panelLibs set cmd_PnlPaste",
            "panelLibs set cmd_PnlLib"}));
}

// A report for a slot nobody waits for answers no page, even while pages
// wait for the same report about other slots.
TEST_F(PnlOnRecordingChildren, aReportAboutAnotherSlotAnswersNoPage)
{
    // p1 now waits for the add report of slot 5.
    EXPECT_TRUE(run(commands.add("5"), "p1"));
    // Drops whatever the add itself emitted, so only answers caused by reports are counted.
    sent.clear();
    // An add for slot 4, a delete for slot 5 (the right slot with the wrong report) and an add
    // whose libID is no slot's guid. None matches p1's wait.
    deliver(*handler,
        {{"ntf_AddPnl", {{"libID", pnlLibGuid(4)}, {"name", "x"}}, false},
            {"ntf_DelPnl", {{"libID", pnlLibGuid(5)}}, false},
            {"ntf_AddPnl", {{"libID", "{nope}"}, {"name", "x"}}, false}});
    EXPECT_TRUE(sent.isEmpty());
    // The lowercased guid still matches slot 5, so the case of the guid does not matter.
    deliver(*handler, {{"ntf_AddPnl", {{"libID", pnlLibGuid(5).toLower()}, {"name", "x"}}, true}});
    ASSERT_EQ(sent.size(), 1);
    // The answer carries the name from the report, "x", not the "Lib" the page sent.
    EXPECT_EQ(sent[0], qMakePair(addReply("5", "x"), QString("p1")));
}
