// A smartphone-panel library's pages and items from pages over 127.0.0.1 on
// the real hub, read back through the hub's IData, and on recording children
// for what a save writes.

#include "descContainer.h"
#include "frameAtCap.h"
#include "handlerTestSupport.h"
#include "ntvcmd_scp.h"
#include "recordingData.h"
#include "scpPagesFixture.h"
#include "uiDescContainer.h"

namespace {

// Builds a switch element "s"; the attribute order target, model, type, prm, prm2, label matters
// because the tests read attributes by position (2 is the type, 3 the prm, 4 the prm2). The target
// "A" matches the guid the commands are sent with.
pageElement sItem(const QString &type, const QString &prm = QString(),
    const QString &prm2 = QString(), const QString &label = QString(),
    const QString &model = "QAD2470")
{
    return {"s",
        {{"target", "A"}, {"model", model}, {"type", type}, {"prm", prm}, {"prm2", prm2},
            {"label", label}},
        {}};
}
// Builds a level element "v" with attributes in the order target, model, type, prm, prm2, upper,
// lower, label; prm is always "1" and prm2 empty, so only the type, limits and label vary between
// calls.
pageElement vItem(const QString &type = "Output Ch Level", const QString &upper = "-10dB",
    const QString &lower = "-60dB", const QString &label = QString())
{
    return {"v",
        {{"target", "A"}, {"model", "QAD2470"}, {"type", type}, {"prm", "1"}, {"prm2", ""},
            {"upper", upper}, {"lower", lower}, {"label", label}},
        {}};
}
// The template is the first attribute; the save test reads it back as attributes.value(0) to know
// what template the last page was echoed with.
pageElement page(const QString &templateName, const QString &label = QString(),
    const QList<pageElement> &items = {})
{
    return {"p", {{"template", templateName}, {"label", label}}, items};
}
// A save of the given pages into slot "no" for guid "A"; the pages become the command's children
// in the order given.
QString setCmd(const QString &no, const QList<pageElement> &pages)
{
    return pageCommand("set_iphone_lib", {{"no", no}, {"guid", "A"}}, pages);
}
QString getCmd(const QString &no)
{
    return pageCommand("get_iphone_lib", {{"no", no}, {"guid", "A"}});
}

// Joins count copies with commas to build a JSON array body; repeated(x, 4) gives "x,x,x,x".
QString repeated(const QString &object, int count)
{
    return QStringList(count, object).join(',');
}

// The exact text the read reply writes for an unassigned switch, member order and spacing
// included, because the first test compares the reply as a literal string.
const QString unassignedSwitch
    = QStringLiteral(R"({"target":"","type":"No Assign","prm":"","prm2":"","label":""})");
// Same as a switch, with the upper and lower limits between prm2 and label.
const QString unassignedLevel = QStringLiteral(
    R"({"target":"","type":"No Assign","prm":"","prm2":"","upper":"","lower":"","label":""})");

} // namespace

// Sends commands from the asking page and parses the replies, with six libraries in place so that
// slot 7 and above start out free.
class ScpContents : public scpPagesFixture
{
protected:
    // Slots 1 to 6 hold libraries; the others are free.
    void SetUp() override
    {
        // The base setup must run first so the hub exists before libraries are added to it.
        scpPagesFixture::SetUp();
        for (int slot = 1; slot <= 6; ++slot)
            ASSERT_TRUE(addScpLibrary(slot, QStringLiteral("lib%1").arg(slot)));
    }
    // The reply is parsed into an object, so the tests compare members rather than text.
    QJsonObject set(const QString &no, const QList<pageElement> &pages)
    {
        return parsed(ask(setCmd(no, pages)));
    }
    QJsonObject get(const QString &no) { return parsed(ask(getCmd(no))); }
    // Walks reply.p[pageNo][kind][0]; any missing step yields an undefined value and finally an
    // empty object, so a wrong shape fails the comparison instead of stopping the test.
    static QJsonObject firstItem(const QJsonObject &reply, int pageNo, const char *kind)
    {
        return reply.value("p")
            .toArray()
            .at(pageNo)
            .toObject()
            .value(kind)
            .toArray()
            .at(0)
            .toObject();
    }
    // Page names of the slot in stored order; storedPages recalls the slot, so this also replaces
    // the working copy.
    QStringList pageLabels(int slot)
    {
        QStringList labels;
        for (const QVariantMap &stored : storedPages(slot))
            labels << stored.value("name").toString();
        return labels;
    }
};

TEST_F(ScpContents, aFreeSlotBecomesALibraryWithAnEmptyNameAndFourUnassignedPages)
{
    const QString pageText
        = QStringLiteral(R"({"template":"template0","label":"","s":[%1], "v":[%2]})")
              .arg(repeated(unassignedSwitch, 4), repeated(unassignedLevel, 4));
    // Compared as raw text, so spacing and member order in the reply must match exactly.
    EXPECT_EQ(ask(getCmd("7")),
        QStringLiteral(
            R"({"cmd":"get_iphone_lib_reply", "guid":"A", "result":"ok","no":"7","p":[%1]})")
            .arg(repeated(pageText, 4)));
    EXPECT_EQ(scpName(7), "");
    // The read pushes nothing to the model's report page past its first frame, nor anything to the
    // second page.
    EXPECT_EQ(framesSince(*list, 1), QStringList()); // nothing for the model's report
    EXPECT_EQ(framesSince(*other, 0), QStringList());
}

// Three pages are sent but the read shows four, the untouched fourth keeping its default template0
// with four switches and four levels.
TEST_F(ScpContents, eachTemplateIsReadWithItsOwnItemCounts)
{
    ASSERT_EQ(
        set("2", {page("template1"), page("template2"), page("template3")}).value("result"), "ok");
    const QJsonArray pages = get("2").value("p").toArray();
    ASSERT_EQ(pages.size(), 4);
    // Item counts per template as the read shows them, for pages 0 to 3.
    const struct
    {
        const char *templateName;
        int switches, levels;
    } rows[] = {{"template1", 4, 1}, {"template2", 4, 0}, {"template3", 8, 0}, {"template0", 4, 4}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const QJsonObject shown = pages.at(i).toObject();
        EXPECT_EQ(shown.value("template"), rows[i].templateName);
        EXPECT_EQ(shown.value("s").toArray().size(), rows[i].switches);
        EXPECT_EQ(shown.value("v").toArray().size(), rows[i].levels);
    }
}

// Each switch type is saved alone on slot 3, overwriting the last row, then checked in the echo,
// in the read, and as the code stored in scpType.
TEST_F(ScpContents, everyKindOfSwitchReadsBackAsItWasSentWithThePanelsOwnCodes)
{
    const struct
    {
        pageElement item;
        QString code; // as stored
    } rows[] = {
        {sItem("No Assign"), "0"},
        {sItem("Output Ch ON", "2"), "1"},
        {sItem("Input Ch Send ON", "1", "2"), "1"},
        {sItem("Preset Recall", "5"), "3"},
        {sItem("SD Song Select & Play", "music/song.mp3|0|1"), "4"},
        {sItem("SD Song Pause"), "5"},
    };
    for (const auto &row : rows) {
        // Index 2 is the type in sItem's attribute order.
        const QString type = row.item.attributes.value(2).second;
        SCOPED_TRACE(type.toStdString());
        const QJsonObject echo = set("3", {page("template0", "P", {row.item})});
        ASSERT_EQ(echo.value("result"), "ok");
        EXPECT_EQ(firstItem(echo, 0, "s").value("type"), type);
        const QJsonObject read = get("3");
        ASSERT_EQ(read.value("result"), "ok");
        const QJsonObject first = firstItem(read, 0, "s");
        EXPECT_EQ(first.value("type"), type);
        EXPECT_EQ(first.value("prm"), row.item.attributes.value(3).second);
        EXPECT_EQ(first.value("prm2"), row.item.attributes.value(4).second);
        // storedScpItem recalls slot 3 into the working copy and reads page 0, item 0.
        EXPECT_EQ(storedScpItem(3, 0, 0).value("scpType").toString(), row.code);
    }
    // The send's key channel is the send bus, its address's x the sending input.
    set("3", {page("template0", "P", {sItem("Input Ch Send ON", "1", "2")})});
    const QVariantMap send = storedScpItem(3, 0, 0);
    EXPECT_EQ(send.value("cpt").toUInt(), 20011u);
    EXPECT_EQ(send.value("xPos").toUInt(), 1u);
    EXPECT_EQ(send.value("yPos").toUInt(), 2u);
}

TEST_F(ScpContents, aLevelReadsBackItsLimitsAndALowerLimitAtTheMinimumAsMinusInfinity)
{
    // Four unassigned switches fill template0's switch places, so the level lands in the first
    // level place that firstItem reads.
    const QList<pageElement> switches(4, sItem("No Assign"));
    // A normal lower limit and the minimum "-infdB" must both come back unchanged.
    for (const auto &[lower, shown] : {std::pair{"-60dB", "-60dB"}, {"-infdB", "-infdB"}}) {
        SCOPED_TRACE(lower);
        ASSERT_EQ(
            set("4",
                {page("template0", "", switches + QList{vItem("Output Ch Level", "-10dB", lower)})})
                .value("result"),
            "ok");
        const QJsonObject level = firstItem(get("4"), 0, "v");
        EXPECT_EQ(level.value("type"), "Output Ch Level");
        EXPECT_EQ(level.value("prm"), "1");
        EXPECT_EQ(level.value("target"), "A");
        EXPECT_EQ(level.value("upper"), "-10dB");
        EXPECT_EQ(level.value("lower"), shown);
    }
}

// A label with a quote, a backslash and a newline; parsed() must still read both the echo and the
// read reply as JSON.
TEST_F(ScpContents, quotesBackslashesAndNewlinesInLabelsGiveValidJsonBothWays)
{
    const QString odd = "a\"b\\c\nd";
    const QJsonObject echo = set("5", {page("template0", odd, {sItem("No Assign", "", "", odd)})});
    EXPECT_EQ(echo.value("result"), "ok");
    const QJsonObject read = get("5");
    const QJsonObject first = read.value("p").toArray().at(0).toObject();
    // Only the quote comes back changed, as &quot;; the backslash and newline are returned as they
    // were, while the stored name at the end keeps the quote too.
    EXPECT_EQ(first.value("label").toString(), QString(odd).replace("\"", "&quot;"));
    EXPECT_EQ(
        firstItem(read, 0, "s").value("label").toString(), QString(odd).replace("\"", "&quot;"));
    EXPECT_EQ(storedPages(5).value(0).value("name"), odd);
}

// A save writes what it can: the children of a page are its items in order,
// whatever their kind; what does not resolve is left as the working copy
// holds it; a name outside the table leaves the item unassigned with its new
// label. The library is stored, and the reply echoes every page and item as
// the page sent them.
TEST_F(ScpContents, aSaveWritesWhatResolvesAndEchoesEverythingItWasSent)
{
    // Sent first in every row; whatever the bad pages do, this page must still be stored as
    // "changed" with an Output Ch ON item of code "1".
    const pageElement good = page("template0", "changed", {sItem("Output Ch ON", "1")});
    // Four switches labelled "0" to "3", then five levels labelled "4" to "8": template0 has eight
    // places, so the ninth child is echoed but never stored.
    QList<pageElement> nineItems;
    for (int i = 0; i < 9; ++i)
        nineItems << (i < 4 ? sItem("No Assign", "", "", QString::number(i))
                            : vItem("No Assign", "", "", QString::number(i)));
    const QList<pageElement> fourSwitches(4, sItem("No Assign"));
    using pages = QList<QVariantMap>;
    const auto item = [](const pages &stored, int page, int index) {
        return stored.value(page).value(QStringLiteral("item%1").arg(index)).toMap();
    };
    // True when item index of page 1 has the unassigned code "0", the given name and no cpt key.
    const auto unassigned = [&](const pages &stored, int index, const QString &name) {
        const QVariantMap written = item(stored, 1, index);
        return written.value("scpType").toString() == "0" && written.value("name") == name
            && !written.contains("cpt");
    };
    // Each row gives the pages after the good one, what the echo of the last page must count, and
    // a check of what was stored.
    const struct
    {
        const char *name;
        QList<pageElement> bad; // the pages after the good one
        int switchesEchoed; // of the last page
        int levelsEchoed;
        std::function<bool(const pages &)> stored;
    } rows[] = {
        {"unknown template", {page("templateX", "x")}, 0, 0,
            [](const pages &stored) { return stored.value(1).value("scpPageType") == "templateX"; }},
        {"level type on a switch", {page("template0", "", {sItem("Output Ch Level", "1", "", "L")})},
            1, 0, [&](const pages &stored) { return unassigned(stored, 0, "L"); }},
        {"unknown type", {page("template0", "", {sItem("Output ON", "1", "", "L")})}, 1, 0,
            [&](const pages &stored) { return unassigned(stored, 0, "L"); }},
        {"level in a switch place", {page("template0", "", {vItem()})}, 0, 1,
            [&](const pages &stored) { return item(stored, 1, 0).value("scpType") == "2"; }},
        {"switch in a level place",
            {page("template1", "", fourSwitches + QList{sItem("Preset Recall", "7")})}, 5, 0,
            [&](const pages &stored) {
                // The fifth child of a template1 page sits in the level place yet is stored as a
                // Preset Recall (code "3") with scene "7".
                return item(stored, 1, 4).value("scpType") == "3"
                    && item(stored, 1, 4).value("scnNo") == "7";
            }},
        {"ninth item", {page("template0", "", nineItems)}, 4, 5,
            [&](const pages &stored) {
                // Item 7 holds the eighth child's label; no item8 exists.
                return item(stored, 1, 7).value("name") == "7" && !stored.value(1).contains("item8");
            }},
        {"other child",
            {page("template0", "",
                {sItem("No Assign", "", "", "a"), pageElement{"x", {}, {}},
                    sItem("No Assign", "", "", "b")})},
            1, 0,
            [&](const pages &stored) {
                // The echo holds only one switch, and item 2 keeps the empty name the working copy
                // had rather than the label "b".
                return item(stored, 1, 0).value("name") == "a" && item(stored, 1, 2).value("name") == "";
            }},
        {"preset not a number", {page("template0", "", {sItem("Preset Recall", "abc", "", "p")})},
            1, 0, [&](const pages &stored) { return unassigned(stored, 0, "p"); }},
        {"upper not a number",
            {page("template0", "",
                fourSwitches + QList{vItem("Output Ch Level", "abc", "-60dB", "u")})},
            4, 1, [&](const pages &stored) { return unassigned(stored, 4, ""); }},
        {"unsafe model",
            {page("template0", "", {sItem("Output Ch ON", "1", "", "L", "../QAD2470")})}, 1, 0,
            [&](const pages &stored) { return unassigned(stored, 0, ""); }},
        {"no model", {page("template0", "", {sItem("Output Ch ON", "1", "", "L", "")})}, 1, 0,
            [&](const pages &stored) { return unassigned(stored, 0, ""); }},
        {"unknown channel", {page("template0", "", {sItem("Output Ch ON", "9", "", "L")})}, 1, 0,
            [&](const pages &stored) { return unassigned(stored, 0, ""); }},
        {"fifth page",
            {page("template0", "p1"), page("template0", "p2"), page("template0", "p3"),
                page("template0", "p4")},
            0, 0,
            [](const pages &stored) {
                // Five pages sent, four stored: the fourth sent after the good one ("p3") is the
                // last stored page and "p4" is dropped, while the echo still lists all five.
                return stored.size() == 4 && stored.value(3).value("name") == "p3";
            }},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Resets slot 6 before each row, so page 1 starts with the empty item names the checks
        // expect of what is left unchanged.
        ASSERT_EQ(set("6", {page("template0", "before0"), page("template0", "before1")})
                      .value("result"),
            "ok");
        const QList<pageElement> sent = QList{good} + row.bad;
        const QJsonObject reply = set("6", sent);
        EXPECT_EQ(reply.value("result"), "ok");
        const QJsonArray echo = reply.value("p").toArray();
        // The echo lists every page sent, even those not stored.
        ASSERT_EQ(echo.size(), sent.size());
        EXPECT_EQ(echo.at(0).toObject().value("label"), "changed");
        const QJsonObject last = echo.last().toObject();
        // The template is echoed as sent, templateX included.
        EXPECT_EQ(last.value("template"), row.bad.last().attributes.value(0).second);
        EXPECT_EQ(last.value("s").toArray().size(), row.switchesEchoed);
        EXPECT_EQ(last.value("v").toArray().size(), row.levelsEchoed);
        const pages stored = storedPages(6);
        EXPECT_EQ(stored.value(0).value("name"), "changed");
        EXPECT_EQ(item(stored, 0, 0).value("scpType"), "1");
        EXPECT_TRUE(row.stored(stored));
    }
}

// What a save stores is read back as the pages read it: an item of a level's
// code in a switch's place, or a template outside the table, cannot be shown.
TEST_F(ScpContents, whatThePagesCannotShowIsSavedAndTheReadSaysSo)
{
    // A level in the first switch place is stored, but a read of that slot answers "ng".
    ASSERT_EQ(set("6", {page("template0", "", {vItem()})}).value("result"), "ok");
    EXPECT_EQ(get("6").value("result"), "ng");
    ASSERT_EQ(set("6", {page("template0", "", {sItem("No Assign")}), page("templateX", "odd")})
                  .value("result"),
        "ok");
    const QJsonObject read = get("6");
    EXPECT_EQ(read.value("result"), "ng");
    // The four-page library loses the templateX page on reading, leaving three.
    EXPECT_EQ(read.value("p").toArray().size(), 3);
}

// Refused whole: a slot that is no slot or holds no library, and an echo
// longer than a page may receive.
TEST_F(ScpContents, aSaveIsRefusedWholeOnlyWhereItWouldDoHarm)
{
    ASSERT_EQ(set("6", {page("template0", "before")}).value("result"), "ok");
    const QList<QVariantMap> before = storedPages(6);
    // Not a number, negative, out of range, and a free slot without a library: all refused with
    // the one page echoed, nothing stored, and slot 20 left without a library.
    for (const char *no : {"x", "-1", "32", "20"}) {
        SCOPED_TRACE(no);
        const QJsonObject reply = set(no, {page("template0", "changed")});
        EXPECT_EQ(reply.value("result"), "ng");
        EXPECT_EQ(reply.value("p").toArray().size(), 1);
    }
    EXPECT_EQ(storedPages(6), before);
    EXPECT_EQ(scpName(20), "<none>");

    // Many pages, each echoed many times its size: more than one reply holds.
    QList<pageElement> many(22000, page("template0", "changed"));
    const QJsonObject reply = set("6", many);
    EXPECT_EQ(reply.value("result"), "ng");
    EXPECT_EQ(reply.value("p").toArray().size(), 0);
    EXPECT_EQ(storedPages(6), before);
}

// The working copy is shared: a save recalls its own slot first, so another
// slot's pages never leak into it.
TEST_F(ScpContents, savingOnePageOfALibraryKeepsItsOtherPagesWhateverWasReadBefore)
{
    ASSERT_EQ(set("1",
                  {page("template0", "a0"), page("template0", "a1"), page("template0", "a2"),
                      page("template0", "a3")})
                  .value("result"),
        "ok");
    ASSERT_EQ(set("2",
                  {page("template0", "b0"), page("template0", "b1"), page("template0", "b2"),
                      page("template0", "b3")})
                  .value("result"),
        "ok");
    // Leaves slot 1 in the shared working copy before saving one page of slot 2.
    ASSERT_EQ(get("1").value("result"), "ok");
    ASSERT_EQ(set("2", {page("template0", "new")}).value("result"), "ok");
    EXPECT_EQ(pageLabels(2), QStringList({"new", "b1", "b2", "b3"}));
    EXPECT_EQ(pageLabels(1), QStringList({"a0", "a1", "a2", "a3"}));
}

// A page the reading cannot show is left out, and the answer says so
// wherever that page stands.
TEST_F(ScpContents, aPageWithAnUnknownTemplateIsLeftOutAndTheReadFails)
{
    // Builds slot 8 through IData directly: recall, give page 1 the template templateX, then
    // store.
    ASSERT_TRUE(addScpLibrary(8, "eight"));
    QVariantMap keys{{"libID", scpLibGuid(8)}};
    ASSERT_TRUE(hub->set("cmd_ScpRecall", keys));
    QVariantMap odd{{"scpPage", 1}, {"scpPageType", "templateX"}};
    ASSERT_TRUE(hub->set("cmd_ScpPage", odd));
    ASSERT_TRUE(hub->set("cmd_ScpStore", keys));
    const QJsonObject read = get("8");
    EXPECT_EQ(read.value("result"), "ng");
    EXPECT_EQ(read.value("p").toArray().size(), 3);
}

// A frame full of pages would be echoed past what a page may receive: it is
// refused with nothing echoed, and the page stays connected.
TEST_F(ScpContents, aFrameAtTheCapIsRefusedAndTheConnectionStaysOpen)
{
    // frameAtCap fills a frame to its size limit with empty pages; the later read on the same
    // connection shows the page is still connected.
    const QJsonObject reply = parsed(ask(frameAtCap("set_iphone_lib", "<p/>")));
    EXPECT_EQ(reply.value("result"), "ng");
    EXPECT_EQ(reply.value("p").toArray().size(), 0);
    EXPECT_EQ(get("0").value("result"), "ok");
}

// --- On recording children ----------------------------------------------------

class ScpSaveOnRecordingChildren : public handlerTest
{
protected:
    descContainer devices;
    // Descriptions are read from the editor directory given at build time.
    uiDescContainer uiDescs{QStringLiteral(QAD_EDITOR_DIR)};
    std::unique_ptr<ntvcmd_scp> handler;

    void SetUp() override
    {
        build(1);
        // Offline is enough for the handler to accept a save.
        modules.com->status = deviceStatus::offline;
        handler = std::make_unique<ntvcmd_scp>(
            "A", "QAD2470", QAD_EDITOR_DIR, &devices, &uiDescs, hub.get(), nullptr);
        // Every page reads as template0 named "same" and every item as unassigned with an empty
        // name on device "A", so a save matching these has nothing to write for pages or items.
        modules.node("scpPanels")
            ->replies.insert("cmd_ScpPage", {{"scpPageType", "template0"}, {"name", "same"}});
        modules.node("scpPanels")
            ->replies.insert("cmd_ScpItem", {{"scpType", "0"}, {"name", ""}, {"devUID", "A"}});
    }
    // Clears the log, saves into slot 3, and keeps only writing lines, so reads made while
    // comparing do not count.
    QStringList writes(const QList<pageElement> &pages)
    {
        log().clear();
        const QDomDocument document = command(setCmd("3", pages));
        EXPECT_TRUE(handler->exec("set_iphone_lib", document, "p"));
        return log().filter(QRegularExpression(" (set|add|remove|setList) "));
    }
};

// Same page writes only recall and store; a new page name adds one page write; one named item adds
// one item write, the other unassigned places writing nothing.
TEST_F(ScpSaveOnRecordingChildren, anUnchangedSaveWritesOnlyTheRecallAndTheStore)
{
    const QList<pageElement> items(4, sItem("No Assign"));
    EXPECT_EQ(writes({page("template0", "same", items)}),
        QStringList({"scpLibs set cmd_ScpRecall", "scpLibs set cmd_ScpStore"}));
    EXPECT_EQ(writes({page("template0", "other", items)}),
        QStringList({"scpLibs set cmd_ScpRecall", "scpPanels set cmd_ScpPage",
            "scpLibs set cmd_ScpStore"}));
    EXPECT_EQ(writes({page("template0", "same", {sItem("No Assign", "", "", "named")})}),
        QStringList({"scpLibs set cmd_ScpRecall", "scpPanels set cmd_ScpItem",
            "scpLibs set cmd_ScpStore"}));
}
