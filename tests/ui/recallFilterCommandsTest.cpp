// A preset's recall filter read, changed, copied and pasted from pages over
// 127.0.0.1 on the real hub and parameter memories of the sample device: ten
// filter groups, eight wall panels and eight smartphone panels.

#include "presetPagesFixture.h"

#include <QRegularExpression>
#include <QTest>

namespace {

const QString filterError = QStringLiteral("Failed to set Recall Filter information.");
const QString readError = QStringLiteral("Failed to get Recall Filter information.");
const QString nineModes = QStringLiteral(",0,0,0,0,0,0,0,0,0");
const QString tenGroups = QStringLiteral("0,0,0,0,0,0,0,0,0,0");
const QString allPanels = QStringLiteral(",0,0,0,0,0,0,0,0");

// The texts of a set reply that failed before anything was written.
QString refused(const QString &no)
{
    return QStringLiteral(R"({"cmd":"set_recall_filter_reply", "result":"ng", "message":"%1", )"
                          R"("guid":"A", "no":"%2", "enable":"","filters":"","modes":"", )"
                          R"("ios":[]})")
        .arg(filterError, no);
}

class FilterCommands : public presetPagesFixture
{
protected:
    // A preset with the panel texts a page's store gives it, once the pages
    // heard of it.
    void storeWithDefaults(int number)
    {
        const int before = int(other->frames().size());
        const int panelBefore = int(panel->frames().size());
        ASSERT_TRUE(store(number, "P"));
        QVariantMap panels{{"scnNo", number}, {"scnPNLPartial", "1/1/1/1/1/1/1/1"},
            {"scnSCPPartial", "1/1/1/1/1/1/1/1"}, {"scnMP3Partial", "1"}};
        ASSERT_TRUE(hub->set("cmd_ScnPanelPartial", panels));
        ASSERT_TRUE(other->waitForFrames(before + 1));
        // The store's copy and the new current preset, nothing more.
        ASSERT_TRUE(panel->waitForFrames(panelBefore + 2));
        EXPECT_TRUE(quietBehindMarker(*panel));
    }
    QString enumFilters(int number)
    {
        return ask(
            QStringLiteral(R"(<cmd cmd="enum_recall_filters" guid="A" no="%1"/>)").arg(number));
    }
    QString setFilters(int number, const QString &filters)
    {
        return ask(QStringLiteral(R"(<cmd cmd="set_recall_filter" type="set" no="%1" )"
                                  R"(filters="%2"/>)")
                       .arg(number)
                       .arg(filters));
    }
    QString panelText(int number, const char *key) { return stored(number).value(key).toString(); }
    // The id the last request to the device carried for its page's entry.
    quint64 lastWaitId() const { return ntvcmd::waitIdOf(modules.com->maps.last()); }
    // A report of the request with that id.
    static QVariantMap reportOf(quint64 wait, quint32 no, quint32 result)
    {
        return {{"scnNo", no}, {"result", result}, {ntvcmd::waitIdKey, wait}};
    }
};

TEST_F(FilterCommands, aStoredPresetRecallsEverything)
{
    storeWithDefaults(5);
    EXPECT_EQ(enumFilters(5),
        QStringLiteral(R"({"cmd":"enum_recall_filters_reply", "result":"ok", "message":"", )"
                       R"("guid":"A", "no":"5", "enable":"1","filters":"%1","modes":"%2",)"
                       R"("ios":[]})")
            .arg(tenGroups + allPanels + allPanels, tenGroups + nineModes));
    EXPECT_TRUE(quietBehindMarker(*panel));
}

// The page's flags: groups, then wall panels, then smartphone panels; a
// panel flag is the inverse of the preset's text; the player is recalled.
// The sample's groups 4, 8 and 9 share elements, so they are alike.
TEST_F(FilterCommands, aChangeIsAnsweredWithTheFlagsReadBack)
{
    storeWithDefaults(5);
    const QString groups = QStringLiteral("1,0,1,1,1,0,1,0,1,1");
    const QString walls = QStringLiteral(",1,0,0,0,0,0,0,1");
    const QString phones = QStringLiteral(",0,0,1,0,0,0,0,0");
    const QString sent = groups + walls + phones;
    for (const QString &filters : {sent, sent + ","}) {
        SCOPED_TRACE(filters.toStdString());
        EXPECT_EQ(setFilters(5, filters),
            QStringLiteral(R"({"cmd":"set_recall_filter_reply", "result":"ok", "message":"", )"
                           R"("guid":"A", "no":"5", "enable":"1","filters":"%1","modes":"%2", )"
                           R"("ios":[]})")
                .arg(sent, tenGroups + nineModes));
        EXPECT_EQ(panelText(5, "scnPNLPartial"), "0/1/1/1/1/1/1/0");
        EXPECT_EQ(panelText(5, "scnSCPPartial"), "1/1/0/1/1/1/1/1");
        EXPECT_EQ(panelText(5, "scnMP3Partial"), "1");
        EXPECT_TRUE(stored(5).value("partial").toBool());
        EXPECT_EQ(parsed(enumFilters(5)).value("filters").toString(), sent);
    }
}

// The flags replace the preset's whole filter: groups the page leaves out
// are recalled again.
TEST_F(FilterCommands, onlyThePanelFlagsMayBeSent)
{
    storeWithDefaults(5);
    ASSERT_EQ(
        parsed(setFilters(5, "1,1,1,1,1,1,1,1,1,1" + allPanels + allPanels)).value("result"), "ok");
    const QJsonObject reply = parsed(setFilters(5, QStringLiteral("1,1,1,1,1,1,1,1") + allPanels));
    EXPECT_EQ(reply.value("result"), "ok");
    EXPECT_EQ(reply.value("filters").toString(), tenGroups + ",1,1,1,1,1,1,1,1" + allPanels);
    EXPECT_EQ(panelText(5, "scnPNLPartial"), "0/0/0/0/0/0/0/0");
    EXPECT_EQ(panelText(5, "scnSCPPartial"), "1/1/1/1/1/1/1/1");
}

struct refusedRow
{
    const char *title;
    const char *attributes; // of a set_recall_filter command
    const char *no; // as echoed
};

void PrintTo(const refusedRow &row, std::ostream *out)
{
    *out << row.title;
}

class RefusedFilter : public FilterCommands, public testing::WithParamInterface<refusedRow>
{
};

TEST_P(RefusedFilter, answersNgAtOnceAndChangesNothing)
{
    const refusedRow &row = GetParam();
    storeWithDefaults(5);
    ASSERT_EQ(
        parsed(setFilters(5, "1,0,1,0,1,0,1,0,1,0,1,0,0,0,0,0,0,0" + allPanels)).value("result"),
        "ok");
    const QString before = enumFilters(5);
    const QVariantMap record = stored(5);
    const int otherBefore = int(other->frames().size());

    EXPECT_EQ(ask(QStringLiteral(R"(<cmd cmd="set_recall_filter" %1/>)").arg(row.attributes)),
        refused(row.no));
    EXPECT_EQ(stored(5), record);
    EXPECT_EQ(enumFilters(5), before);
    EXPECT_EQ(int(other->frames().size()), otherBefore);
}

INSTANTIATE_TEST_SUITE_P(Rows, RefusedFilter,
    testing::Values(refusedRow{"typeMissing", R"(no="5" filters="0")", "5"},
        refusedRow{"typeUnknown", R"(type="get" no="5" filters="0")", "5"},
        refusedRow{"noAttributes", "", ""},
        refusedRow{"flagTwoInAGroup",
            R"(type="set" no="5" filters="0,2,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0")",
            "5"},
        refusedRow{"flagTwoInTheLastPanel",
            R"(type="set" no="5" filters="0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,2")",
            "5"},
        refusedRow{"flagInLetters",
            R"(type="set" no="5" filters="0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,x,0,0")",
            "5"},
        refusedRow{"emptyFlagInside",
            R"(type="set" no="5" filters="0,0,0,0,0,0,0,0,0,,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0")",
            "5"},
        refusedRow{"fewerItemsThanPanels",
            R"(type="set" no="5" filters="0,0,0,0,0,0,0,0,0,0,0,0,0,0,0")", "5"},
        refusedRow{"noFilters", R"(type="set" no="5")", "5"},
        refusedRow{"numberInLetters",
            R"(type="set" no="five" filters="0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0")", "five"},
        refusedRow{"numberMissing", R"(type="set" filters="0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0")", ""},
        refusedRow{"pasteNumberInLetters", R"(type="paste" no="5a")", "5a"}),
    [](const testing::TestParamInfo<refusedRow> &info) { return std::string(info.param.title); });

// An attached I/O unit's flags come in "io" elements; one bad flag there
// refuses the whole change before the preset's panel texts are written.
TEST_F(FilterCommands, theUnitsFlagsAreCheckedWithTheDevicesFlags)
{
    const QString unit = QStringLiteral("{AAAAAAAA-2222-3333-4444-555555555555}");
    QVariantMap attach{{"ioDevVenue", "Hall"}, {"ioDevDevice", unit}, {"ioDevModel", "RV3P"},
        {"ioDevAddr", "512"}, {"extFileFolder", QAD_EDITOR_DIR}};
    ASSERT_TRUE(hub->add("cmd_IODev", attach));
    storeWithDefaults(5);
    const QString command = QStringLiteral(R"(<cmd cmd="set_recall_filter" type="set" no="5" )"
                                           R"(filters="%1"><io guid="%2" model="RV3P" )"
                                           R"(filters="%3"/></cmd>)");
    const QString device = tenGroups + ",1,0,0,0,0,0,0,0" + allPanels;

    const QVariantMap before = stored(5);
    EXPECT_EQ(ask(command.arg(device, unit, "1,2,0")), refused("5"));
    EXPECT_EQ(stored(5), before);

    const QJsonObject reply = parsed(ask(command.arg(device, unit, "1,0,1")));
    EXPECT_EQ(reply.value("result"), "ok");
    EXPECT_EQ(reply.value("filters").toString(), device);
    EXPECT_EQ(QJsonDocument(reply.value("ios").toArray()).toJson(QJsonDocument::Compact),
        QStringLiteral(R"([{"enable":"1","filters":"1,0,1","guid":"%1","modes":"0,0,0"}])")
            .arg(unit));
}

// A frame at the size cap whose last flag is bad writes nothing.
TEST_F(FilterCommands, aHugeFilterTextWithABadFlagWritesNothing)
{
    storeWithDefaults(5);
    const QString before = enumFilters(5);
    const QString head
        = QStringLiteral(R"(<cmd cmd="set_recall_filter" type="set" no="5" filters=")");
    const QString tail = QStringLiteral(R"(2"/>)");
    constexpr int cap = 1024 * 1024;
    const int pairs = (cap - int(head.size()) - int(tail.size())) / 2;
    const QString big = head + QStringLiteral("1,").repeated(pairs) + tail;
    ASSERT_LE(big.toUtf8().size(), cap);
    EXPECT_EQ(ask(big), refused("5"));
    EXPECT_EQ(enumFilters(5), before);
    EXPECT_FALSE(list->isClosed());
}

TEST_F(FilterCommands, anEmptySlotIsRefusedBeforeItsPanelTextsAreWritten)
{
    EXPECT_EQ(setFilters(7, tenGroups + allPanels + allPanels), refused("7"));
    QVariantMap none{{"scnNo", 7}};
    EXPECT_FALSE(hub->get("cmd_ScnPanelPartial", none));
}

TEST_F(FilterCommands, aCopiedFilterIsPastedOntoAnotherPreset)
{
    storeWithDefaults(5);
    storeWithDefaults(6);
    EXPECT_EQ(ask(R"(<cmd cmd="has_filter_buffer"/>)"),
        R"({"cmd":"has_filter_buffer_reply", "guid":"A", "result":"ng", "message":""})");
    const QString flags = "0,1,1,0,1,0,0,0,1,1" + allPanels + ",1,0,0,0,0,0,0,0";
    ASSERT_EQ(parsed(setFilters(5, flags)).value("result"), "ok");

    EXPECT_EQ(ask(R"(<cmd cmd="copy_recall_filter" no="5"/>)"),
        R"({"cmd":"copy_recall_filter_reply","guid":"A", "no":"5", "result":"ok", "message":""})");
    EXPECT_EQ(ask(R"(<cmd cmd="has_filter_buffer"/>)"),
        R"({"cmd":"has_filter_buffer_reply", "guid":"A", "result":"ok", "message":""})");
    const QJsonObject pasted = parsed(ask(R"(<cmd cmd="set_recall_filter" type="paste" no="6"/>)"));
    EXPECT_EQ(pasted.value("cmd"), "set_recall_filter_reply");
    EXPECT_EQ(pasted.value("result"), "ok");
    EXPECT_EQ(pasted.value("no"), "6");
    EXPECT_EQ(pasted.value("filters").toString(), flags);
    EXPECT_EQ(panelText(6, "scnSCPPartial"), "0/1/1/1/1/1/1/1");
}

TEST_F(FilterCommands, theFilterOfAnEmptySlotIsCopiedAndPasted)
{
    storeWithDefaults(5);
    EXPECT_EQ(parsed(ask(R"(<cmd cmd="copy_recall_filter" no="9"/>)")).value("result"), "ok");
    EXPECT_EQ(parsed(ask(R"(<cmd cmd="has_filter_buffer"/>)")).value("result"), "ok");
    const QJsonObject pasted = parsed(ask(R"(<cmd cmd="set_recall_filter" type="paste" no="5"/>)"));
    EXPECT_EQ(pasted.value("result"), "ok");
    EXPECT_EQ(pasted.value("enable"), "1");

    // Onto an empty slot the paste is refused; the model's notification
    // that follows finds nobody waiting.
    EXPECT_EQ(ask(R"(<cmd cmd="set_recall_filter" type="paste" no="8"/>)"), refused("8"));
}

TEST_F(FilterCommands, copiesOfNoPresetNumberAreRefused)
{
    const struct
    {
        const char *request;
        const char *reply;
    } rows[] = {
        {R"(<cmd cmd="copy_recall_filter"/>)",
            R"({"cmd":"copy_recall_filter_reply","guid":"A", "no":"", "result":"ng", )"
            R"("message":"Failed to get Recall Filter information."})"},
        {R"(<cmd cmd="copy_recall_filter" no="x"/>)",
            R"({"cmd":"copy_recall_filter_reply","guid":"A", "no":"x", "result":"ng", )"
            R"("message":"Failed to get Recall Filter information."})"},
        {R"(<cmd cmd="copy_recall_filter" no="100000"/>)",
            R"({"cmd":"copy_recall_filter_reply","guid":"A", "no":"100000", "result":"ng", )"
            R"("message":"Failed to get Recall Filter information."})"},
        {R"(<cmd cmd="enum_recall_filters"/>)",
            R"({"cmd":"enum_recall_filters_reply", "result":"ng", )"
            R"("message":"Failed to get Recall Filter information.", "guid":"A", "no":"", )"
            R"("enable":"","filters":"","modes":"","ios":[]})"},
        {R"(<cmd cmd="enum_recall_filters" guid="A" no="1e3"/>)",
            R"({"cmd":"enum_recall_filters_reply", "result":"ng", )"
            R"("message":"Failed to get Recall Filter information.", "guid":"A", "no":"1e3", )"
            R"("enable":"","filters":"","modes":"","ios":[]})"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.request);
        EXPECT_EQ(ask(row.request), row.reply);
    }
    EXPECT_EQ(parsed(ask(R"(<cmd cmd="has_filter_buffer"/>)")).value("result"), "ng");
}

// Another editor's change reaches no page.
TEST_F(FilterCommands, aCompletionNobodyWaitsForSendsNothing)
{
    storeWithDefaults(5);
    hub->notify("ntf_SetPartial", {{{"scnNo", 5u}}});
    hub->notify("cmd_ScnPartial", {{{"scnNo", 5u}, {"result", 0x80000000u}}});
    for (auto *page : {list.get(), panel.get(), other.get()})
        EXPECT_TRUE(quietBehindMarker(*page));
}

// A request refused at once must not take the entry of a page that still
// waits for its change.
TEST_F(FilterCommands, aRefusedRequestLeavesAnotherPagesEntryAlone)
{
    storeWithDefaults(5);
    modules.com->status = deviceStatus::online;
    ASSERT_TRUE(list->sendFrame(QStringLiteral(R"(<cmd cmd="set_recall_filter" type="set" )"
                                               R"(no="5" filters="%1"/>)")
                                    .arg(tenGroups + allPanels + allPanels)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return log().contains("com set cmd_ScnPartial"); }, 10000));
    const quint64 wait = lastWaitId();
    const int before = int(other->frames().size());
    ASSERT_TRUE(other->sendFrame(R"(<cmd cmd="set_recall_filter" type="paste" no="8"/>)"));
    ASSERT_TRUE(other->waitForFrames(before + 1));
    EXPECT_EQ(other->frames().last(), refused("8"));

    hub->notify("cmd_ScnPartial", {reportOf(wait, 5, 0)});
    ASSERT_TRUE(list->waitForFrames(1));
    EXPECT_EQ(parsed(list->frames().last()).value("result"), "ok");
    EXPECT_TRUE(quietBehindMarker(*other));
}

// While online a change ends with the operation that writes the filter to
// the device. A refusal of its panel flags, written first, answers the page
// early; the operation's end then answers nobody, not the next page waiting
// for the same preset, whatever order the reports of the requests come in.
// Reports of no request (another editor's change, the model's announcement
// ahead of the operation's end) answer nobody either.
TEST_F(FilterCommands, eachChangeIsAnsweredOnceByTheReportsOfItsOwnRequest)
{
    storeWithDefaults(5);
    storeWithDefaults(6);
    modules.com->status = deviceStatus::online;
    auto second = connectPage("second");
    auto third = connectPage("third");
    const QString change = QStringLiteral(R"(<cmd cmd="set_recall_filter" type="set" no="%1" )"
                                          R"(filters="%2"/>)");
    const QString filters = tenGroups + allPanels + allPanels;
    QList<quint64> waits;
    for (auto [page, no] : {std::pair{list.get(), 5}, {second.get(), 5}, {third.get(), 6}}) {
        const int before = int(log().count("com set cmd_ScnPartial"));
        ASSERT_TRUE(page->sendFrame(change.arg(no).arg(filters)));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return log().count("com set cmd_ScnPartial") == before + 1; }, 10000));
        waits << lastWaitId();
    }
    ASSERT_EQ(QSet<quint64>(waits.begin(), waits.end()).size(), 3);
    ASSERT_FALSE(waits.contains(0));

    QVariantMap failed = reportOf(waits[0], 5, 0x80000000u);
    failed.insert("message", "no");
    hub->notify("cmd_ScnPanelPartial", {failed});
    ASSERT_TRUE(list->waitForFrames(1));
    hub->notify("ntf_SetPartial", {{{"scnNo", 5u}}, {{"scnNo", 6u}}});
    hub->notify("cmd_ScnPartial", {reportOf(waits[2], 6, 0)});
    ASSERT_TRUE(third->waitForFrames(1));
    hub->notify("cmd_ScnPartial", {failed});
    EXPECT_TRUE(quietBehindMarker(*second));
    EXPECT_TRUE(second->frames().isEmpty());

    hub->notify("cmd_ScnPanelPartial", {reportOf(waits[1], 5, 0)});
    hub->notify("cmd_ScnPartial", {reportOf(waits[1], 5, 0)});
    ASSERT_TRUE(second->waitForFrames(1));
    // Ended: a late report of any of them finds nobody.
    for (const quint64 wait : waits)
        hub->notify("cmd_ScnPartial", {reportOf(wait, 5, 0x80000000u)});
    const struct
    {
        pageclient::pageConnection *page;
        const char *no, *result;
    } answers[] = {{list.get(), "5", "ng"}, {second.get(), "5", "ok"}, {third.get(), "6", "ok"}};
    for (const auto &answer : answers) {
        EXPECT_TRUE(quietBehindMarker(*answer.page));
        ASSERT_EQ(answer.page->frames().size(), 1);
        const QJsonObject reply = parsed(answer.page->frames().first());
        EXPECT_EQ(reply.value("no"), answer.no);
        EXPECT_EQ(reply.value("result"), answer.result);
    }
    second->close();
    third->close();
}

// A change answered early by the refusal of its panel flags holds its place
// under the cap until its operation ends; once the device left online, or a
// project was loaded, that end cannot come any more, and the place is free.
TEST_F(FilterCommands, changesAnsweredEarlyGoWhenTheirEndsCanNoLongerCome)
{
    storeWithDefaults(5);
    const QString change = QStringLiteral(R"(<cmd cmd="set_recall_filter" type="set" no="5" )"
                                          R"(filters="%1"/>)")
                               .arg(tenGroups + allPanels + allPanels);
    for (const char *event : {"ntf_DevStatus", "ntf_ExPrmEnd"}) {
        SCOPED_TRACE(event);
        modules.com->status = deviceStatus::online;
        for (int i = 0; i < ntvcmd::pendingCapPerName; ++i) {
            SCOPED_TRACE(i);
            const int before = int(list->frames().size());
            modules.com->maps.clear();
            ASSERT_TRUE(list->sendFrame(change));
            ASSERT_TRUE(QTest::qWaitFor([&] { return modules.com->maps.size() == 2; }, 10000));
            hub->notify("cmd_ScnPanelPartial", {reportOf(lastWaitId(), 5, 0x80000000u)});
            ASSERT_TRUE(list->waitForFrames(before + 1));
            ASSERT_EQ(parsed(list->frames().last()).value("result"), "ng");
        }
        EXPECT_EQ(ask(change), refused("5"));

        hub->notify(event, {{{"devStatus", int(deviceStatus::offline)}}});
        modules.com->maps.clear();
        ASSERT_TRUE(list->sendFrame(change));
        ASSERT_TRUE(QTest::qWaitFor([&] { return modules.com->maps.size() == 2; }, 10000));
        const int before = int(list->frames().size());
        hub->notify("cmd_ScnPartial", {reportOf(lastWaitId(), 5, 0)});
        ASSERT_TRUE(list->waitForFrames(before + 1));
        EXPECT_EQ(parsed(list->frames().last()).value("result"), "ok");
    }
}

// While online the hub queues the change for the device; the device's
// outcome comes as a report: a failure or abort answers the page early, the
// end of the operation that writes the filter answers it otherwise, once.
struct reportRow
{
    const char *title;
    const char *name;
    quint32 result;
    const char *answer; // the page's "result"; null: the report answers nothing
};

void PrintTo(const reportRow &row, std::ostream *out)
{
    *out << row.title;
}

class FilterReports : public FilterCommands, public testing::WithParamInterface<reportRow>
{
};

TEST_P(FilterReports, aFailedOperationAnswersTheWaitingPageOnce)
{
    const reportRow &row = GetParam();
    storeWithDefaults(5);
    modules.com->status = deviceStatus::online;
    const int before = int(list->frames().size());
    ASSERT_TRUE(list->sendFrame(QStringLiteral(R"(<cmd cmd="set_recall_filter" type="set" )"
                                               R"(no="5" filters="%1"/>)")
                                    .arg(tenGroups + allPanels + allPanels)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return log().contains("com set cmd_ScnPartial"); }, 10000));
    EXPECT_TRUE(log().contains("com set cmd_ScnPanelPartial"));
    EXPECT_TRUE(quietBehindMarker(*list));

    const quint64 wait = lastWaitId();
    QVariantMap reported = reportOf(wait, 5, row.result);
    reported.insert("message", "device said no");
    hub->notify(row.name, {reported});
    if (!row.answer) {
        EXPECT_TRUE(quietBehindMarker(*list));
        hub->notify("cmd_ScnPartial", {reportOf(wait, 5, 0)});
    }
    ASSERT_TRUE(list->waitForFrames(before + 1));
    const QJsonObject reply = parsed(list->frames().last());
    const QString answer = row.answer ? row.answer : "ok";
    EXPECT_EQ(reply.value("result"), answer);
    EXPECT_EQ(reply.value("message"), answer == "ng" ? "device said no" : "");
    EXPECT_EQ(reply.value("enable"), "1"); // the texts read back from the model
    EXPECT_EQ(reply.value("no"), "5");

    // Whatever follows finds nobody waiting.
    hub->notify("cmd_ScnPartial", {reportOf(wait, 5, 0x80000000u)});
    hub->notify("ntf_SetPartial", {reportOf(wait, 5, 0)});
    EXPECT_TRUE(quietBehindMarker(*list));
    EXPECT_EQ(int(list->frames().size()), before + 1);
    EXPECT_TRUE(quietBehindMarker(*panel));
}

INSTANTIATE_TEST_SUITE_P(Rows, FilterReports,
    testing::Values(reportRow{"partialFailed", "cmd_ScnPartial", 0x80000000u, "ng"},
        reportRow{"partialAborted", "cmd_ScnPartial", 0x80000001u, "ng"},
        reportRow{"panelFlagsRefused", "cmd_ScnPanelPartial", 0x80000000u, "ng"},
        reportRow{"partialRunning", "cmd_ScnPartial", 1, nullptr},
        reportRow{"partialDone", "cmd_ScnPartial", 0, "ok"},
        reportRow{"panelFlagsDone", "cmd_ScnPanelPartial", 0, nullptr}),
    [](const testing::TestParamInfo<reportRow> &info) { return std::string(info.param.title); });

// With two wall panels and one smartphone panel, five flags are two groups,
// two walls and one phone, also with a "," at the end.
TEST_F(FilterCommands, theFlagsSplitByTheDevicesPanelCounts)
{
    QTemporaryDir folder;
    QByteArray device;
    ASSERT_TRUE(readFile(device, QStringLiteral(QAD_EDITOR_DIR "/QAD2470.dev")));
    QByteArray descriptor;
    ASSERT_TRUE(readFile(descriptor, QStringLiteral(QAD_EDITOR_DIR "/QAD2470.dui")));
    QString text = QString::fromUtf8(device);
    text.replace(QRegularExpression(R"(<PNL num="\d+"/>)"), R"(<PNL num="2"/>)");
    text.replace(QRegularExpression(R"(<SCP num="\d+"/>)"), R"(<SCP num="1"/>)");
    ASSERT_TRUE(writeFile(folder.filePath("QAD2470.dev"), text.toUtf8()));
    ASSERT_TRUE(writeFile(folder.filePath("QAD2470.dui"), descriptor));
    open(folder.path());
    ASSERT_FALSE(HasFatalFailure());
    storeWithDefaults(5);

    for (const char *filters : {"1,0,1,0,1", "1,0,1,0,1,"}) {
        SCOPED_TRACE(filters);
        const QJsonObject reply = parsed(setFilters(5, filters));
        EXPECT_EQ(reply.value("result"), "ok");
        EXPECT_EQ(reply.value("filters").toString().section(',', 0, 1), "1,0");
        EXPECT_EQ(panelText(5, "scnPNLPartial"), "0/1");
        EXPECT_EQ(panelText(5, "scnSCPPartial"), "0");
    }
    EXPECT_EQ(setFilters(5, "1,0"), refused("5"));
}

} // namespace
