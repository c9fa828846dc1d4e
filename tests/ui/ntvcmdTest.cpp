#include "ntvcmd.h"
#include "descContainer.h"
#include "fileHelpers.h"
#include "interfaces.h"
#include "recordingData.h"
#include "uiDescContainer.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

namespace {

// --- Pending replies -------------------------------------------------------

struct pendingStep
{
    enum kind { take, peek, remove, clear } op;
    const char *name;
    bool result;
    const char *page; // htmlType after the step; the caller passes "caller"
};

struct pendingCase
{
    const char *title;
    std::vector<std::pair<const char *, const char *>> entries;
    std::vector<pendingStep> steps;
    QString remaining; // per name in name order: "A:p1,p2 B:q"
};

void PrintTo(const pendingCase &c, std::ostream *os)
{
    *os << c.title;
}

// What is left, by taking every entry of each name oldest first.
QString drain(ntvcmd &handler)
{
    QStringList parts;
    for (const char *name : {"A", "B"}) {
        QStringList pages;
        QString page;
        while (handler.takePending(name, page, true))
            pages << page;
        if (!pages.isEmpty())
            parts << QString(name) + ":" + pages.join(",");
    }
    return parts.join(" ");
}

class PendingList : public testing::TestWithParam<pendingCase>
{
};

TEST_P(PendingList, answersTheOldestPageOfAName)
{
    const pendingCase &c = GetParam();
    ntvcmd handler("D1", "QAD2470", "/ext", nullptr, nullptr, nullptr, nullptr);
    for (const auto &[name, page] : c.entries)
        ASSERT_TRUE(handler.addPending(name, page));

    for (size_t i = 0; i < c.steps.size(); ++i) {
        SCOPED_TRACE(i);
        const pendingStep &s = c.steps[i];
        QString page = "caller";
        switch (s.op) {
        case pendingStep::take:
        case pendingStep::peek:
            EXPECT_EQ(handler.takePending(s.name, page, s.op == pendingStep::take), s.result);
            break;
        case pendingStep::remove:
            EXPECT_EQ(handler.removePending(s.name), s.result);
            break;
        case pendingStep::clear:
            handler.clearPending();
            break;
        }
        EXPECT_EQ(page, QString(s.page));
    }
    EXPECT_EQ(drain(handler), c.remaining);
}

using S = pendingStep;
INSTANTIATE_TEST_SUITE_P(Cases, PendingList,
    testing::Values(pendingCase{"emptyListFindsNothing", {}, {{S::take, "A", false, "caller"}}, ""},
        pendingCase{"twoPagesWaitingAreAnsweredInTurn", {{"A", "page1"}, {"A", "page2"}},
            {{S::take, "A", true, "page1"}, {S::take, "A", true, "page2"},
                {S::take, "A", false, "caller"}},
            ""},
        // Only other names waiting is "not found": the caller must not reply.
        pendingCase{"takePendingOfAnotherNameIsNotFound", {{"B", "q"}},
            {{S::take, "A", false, "caller"}, {S::peek, "A", false, "caller"}}, "B:q"},
        pendingCase{"oldestOfTheNamePastOtherNames", {{"B", "q"}, {"A", "page1"}, {"A", "page2"}},
            {{S::take, "A", true, "page1"}}, "A:page2 B:q"},
        pendingCase{"takeWithoutRemoveLeavesTheEntry", {{"A", "page1"}},
            {{S::peek, "A", true, "page1"}, {S::peek, "A", true, "page1"}}, "A:page1"},
        pendingCase{"removeTakesOnlyTheOlderOfTwo", {{"A", "page1"}, {"B", "q"}, {"A", "page2"}},
            {{S::remove, "A", true, "caller"}}, "A:page2 B:q"},
        pendingCase{"removeOfAnAbsentNameChangesNothing", {{"B", "q"}},
            {{S::remove, "A", true, "caller"}}, "B:q"},
        pendingCase{"clearRemovesEveryEntry", {{"A", "page1"}, {"B", "q"}},
            {{S::clear, "", true, "caller"}, {S::take, "A", false, "caller"}}, ""}));

// A handler whose requests carry the ids of their entries.
class waitingHandler : public ntvcmd
{
public:
    waitingHandler()
        : ntvcmd("D1", "QAD2470", "/ext", nullptr, nullptr, nullptr, nullptr)
    { }
    // The id of the new entry; 0 when refused.
    quint64 wait(const QString &name, const QString &page)
    {
        const quint64 id = newWaitId();
        return sendAndWait(
                   name, page, [] { return true; }, id)
            ? id
            : 0;
    }
};

// A request that several reports end is answered by the first of its own
// and ended silently by its last; the reports of another request, of no
// request, or of one answered and ended already, answer nobody, whatever
// their order.
TEST(PendingWaits, eachRequestIsAnsweredOnceByItsOwnReports)
{
    waitingHandler handler;
    const quint64 first = handler.wait("A", "page1");
    const quint64 second = handler.wait("A", "page2");
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, first);

    QString page = "caller";
    EXPECT_FALSE(handler.answerWait(0, page));
    EXPECT_FALSE(handler.endWait(0, page));
    EXPECT_FALSE(handler.endWait(second + 100, page));
    EXPECT_EQ(page, "caller");

    EXPECT_TRUE(handler.answerWait(second, page));
    EXPECT_EQ(page, "page2");
    page = "caller";
    EXPECT_FALSE(handler.answerWait(second, page));
    EXPECT_FALSE(handler.endWait(second, page)); // answered: its end is silent
    EXPECT_FALSE(handler.endWait(second, page)); // and gone
    EXPECT_EQ(page, "caller");

    EXPECT_TRUE(handler.endWait(first, page));
    EXPECT_EQ(page, "page1");
    EXPECT_EQ(drain(handler), "");
}

// Once the device left online or a project was loaded the ends of the
// requests answered early cannot come; those still waiting keep their turn.
TEST(PendingWaits, droppingTheAnsweredLeavesTheWaiting)
{
    waitingHandler handler;
    const quint64 answered = handler.wait("A", "page1");
    const quint64 waiting = handler.wait("A", "page2");
    QString page;
    ASSERT_TRUE(handler.answerWait(answered, page));
    handler.dropAnswered();
    page = "caller";
    EXPECT_FALSE(handler.endWait(answered, page));
    EXPECT_EQ(page, "caller");
    EXPECT_TRUE(handler.endWait(waiting, page));
    EXPECT_EQ(page, "page2");
}

// A page is owed an answer while any entry of its key still waits, whatever
// its name; an entry answered early owes it nothing more.
TEST(PendingWaits, aPageIsOwedAnAnswerWhileAnEntryOfItsKeyWaits)
{
    waitingHandler handler;
    const quint64 early = handler.wait("A", "page1");
    ASSERT_NE(handler.wait("B", "page1"), 0u);
    ASSERT_NE(handler.wait("A", "page2"), 0u);
    EXPECT_TRUE(handler.owesAnswer("page1"));
    EXPECT_TRUE(handler.owesAnswer("page2"));
    EXPECT_FALSE(handler.owesAnswer("page3"));
    EXPECT_FALSE(handler.owesAnswer(""));

    QString page;
    ASSERT_TRUE(handler.takePending("B", page, true));
    EXPECT_TRUE(handler.owesAnswer("page1"));
    ASSERT_TRUE(handler.answerWait(early, page));
    EXPECT_FALSE(handler.owesAnswer("page1"));
    EXPECT_TRUE(handler.owesAnswer("page2"));
}

// The keys under which entries still wait for one report, oldest first;
// those of other reports, and answered ones, are not among them.
TEST(PendingList, keysOfTheEntriesStillWaitingForAReport)
{
    waitingHandler handler;
    quint64 answered = 0;
    for (const auto &[report, key] :
        {std::pair{"R", "5"}, {"RX", "1"}, {"R", "12"}, {"Q", "7"}, {"R", "5"}, {"R", "3"}}) {
        const quint64 id = handler.wait(ntvcmd::pendingName(report, key), "page");
        ASSERT_NE(id, 0u);
        if (QString(key) == "12")
            answered = id;
    }
    QString page;
    ASSERT_TRUE(handler.answerWait(answered, page));
    EXPECT_EQ(ntvcmd::pendingName("R", "12"), "R/12");
    EXPECT_EQ(handler.pendingKeys("R"), QStringList({"5", "5", "3"}));
    EXPECT_EQ(handler.pendingKeys("S"), QStringList());
}

// Past the cap a name takes no entry until one of its entries goes; an
// entry answered early counts until its request ends, other names do not.
TEST(PendingList, aNameHoldsAtMostItsCap)
{
    waitingHandler handler;
    QList<quint64> ids;
    for (int i = 0; i < ntvcmd::pendingCapPerName; ++i) {
        SCOPED_TRACE(i);
        ids << handler.wait("A", i % 2 ? "page1" : "page2");
        ASSERT_NE(ids.last(), 0u);
    }
    QString page;
    ASSERT_TRUE(handler.answerWait(ids.first(), page));
    EXPECT_EQ(handler.wait("A", "page3"), 0u);
    EXPECT_FALSE(handler.addPending("A", "page3"));
    EXPECT_TRUE(handler.addPending("B", "page3"));

    EXPECT_FALSE(handler.endWait(ids.first(), page));
    EXPECT_NE(handler.wait("A", "page3"), 0u);
    EXPECT_FALSE(handler.addPending("A", "page3"));
}

// The list is locked: of entries added from several threads at once, exactly
// those that were accepted are kept, up to the cap.
TEST(PendingListThreads, concurrentAddsKeepExactlyTheAcceptedOnes)
{
    ntvcmd handler("D1", "QAD2470", "/ext", nullptr, nullptr, nullptr, nullptr);
    constexpr int threads = 4;
    constexpr int perThread = 500;
    std::atomic<int> accepted{0};
    std::vector<std::unique_ptr<QThread>> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back(QThread::create([&handler, &accepted, t] {
            for (int i = 0; i < perThread; ++i) {
                if (handler.addPending("A", QString::number(t)))
                    ++accepted;
            }
        }));
        workers.back()->start();
    }
    for (auto &w : workers)
        ASSERT_TRUE(w->wait(10000));
    int taken = 0;
    QString page;
    while (handler.takePending("A", page, true))
        ++taken;
    EXPECT_EQ(accepted.load(), ntvcmd::pendingCapPerName);
    EXPECT_EQ(taken, ntvcmd::pendingCapPerName);
}

// --- The host's IData ------------------------------------------------------

class handlerProbe : public ntvcmd
{
public:
    using ntvcmd::ntvcmd;
    IData *data() const { return iData; }
};

TEST(NtvcmdHost, takesTheHostsIDataWhenItHasOne)
{
    recordingData host;
    QObject plain;
    EXPECT_EQ(handlerProbe("D", "M", "/ext", nullptr, nullptr, &host, nullptr).data(),
        static_cast<IData *>(&host));
    EXPECT_EQ(handlerProbe("D", "M", "/ext", nullptr, nullptr, &plain, nullptr).data(), nullptr);
    EXPECT_EQ(handlerProbe("D", "M", "/ext", nullptr, nullptr, nullptr, nullptr).data(), nullptr);
}

// --- Descriptor lookups ----------------------------------------------------

class NtvcmdDescriptors : public testing::Test
{
protected:
    QTemporaryDir temp;
    descContainer devices;
    uiDescContainer uiDescs{temp.path()};
    ntvcmd handler{"{uid}", "QAD2470", temp.path(), &devices, &uiDescs, nullptr, nullptr};

    void write(const QString &name, const QByteArray &bytes)
    {
        ASSERT_TRUE(writeFile(temp.filePath(name), bytes));
    }
};

// Counts as the descriptor gives them; a missing element or a number that is
// no number counts 0.
TEST_F(NtvcmdDescriptors, countsTheDescriptorsElements)
{
    struct row
    {
        const char *model;
        QByteArray dev;
        unsigned inputs, outputs, panels, phones;
    };
    const row rows[] = {
        {"Full", R"(<Dev><GPI inputs="8" outputs="4"/><PNL num="8"/><SCP num="2"/></Dev>)", 8, 4, 8,
            2},
        {"Bare", "<Dev/>", 0, 0, 0, 0},
        {"Odd", R"(<Dev><GPI inputs="x" outputs="-1"/><PNL/><SCP num="3x"/></Dev>)", 0, 0, 0, 0},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.model);
        write(QString(r.model) + ".dev", r.dev);
        unsigned inputs = 77, outputs = 77, panels = 77, phones = 77;
        ASSERT_TRUE(handler.gpiCount("{uid}", r.model, temp.path(), inputs, outputs));
        ASSERT_TRUE(handler.pnlCount("{uid}", r.model, temp.path(), panels));
        ASSERT_TRUE(handler.scpCount("{uid}", r.model, temp.path(), phones));
        EXPECT_EQ(inputs, r.inputs);
        EXPECT_EQ(outputs, r.outputs);
        EXPECT_EQ(panels, r.panels);
        EXPECT_EQ(phones, r.phones);
    }
}

// Without "GPI" the counts are 0 and 0, and they stay known after the file
// has gone.
TEST_F(NtvcmdDescriptors, gpiCountWithoutGpiIsZeroAndCached)
{
    write("QAD2470.dev", "<Dev><PNL num=\"8\"/></Dev>");
    unsigned inputs = 5, outputs = 5;
    ASSERT_TRUE(handler.gpiCount("{uid}", "QAD2470", temp.path(), inputs, outputs));
    EXPECT_EQ(inputs, 0u);
    EXPECT_EQ(outputs, 0u);

    ASSERT_TRUE(QFile::remove(temp.filePath("QAD2470.dev")));
    inputs = outputs = 5;
    ASSERT_TRUE(handler.gpiCount("{uid}", "QAD2470", temp.path(), inputs, outputs));
    EXPECT_EQ(inputs, 0u);
    EXPECT_EQ(outputs, 0u);
}

// A descriptor that does not load gives false, leaves the outputs alone and
// caches nothing: the next call reads the file again.
TEST_F(NtvcmdDescriptors, unloadableDescriptorIsTriedAgain)
{
    unsigned inputs = 5, outputs = 5, count = 5;
    EXPECT_FALSE(handler.gpiCount("{uid}", "QAD2470", temp.path(), inputs, outputs));
    write("QAD2470.dev", "<Dev><GPI inputs=");
    EXPECT_FALSE(handler.gpiCount("{uid}", "QAD2470", temp.path(), inputs, outputs));
    EXPECT_FALSE(handler.pnlCount("{uid}", "QAD2470", temp.path(), count));
    EXPECT_FALSE(handler.scpCount("{uid}", "QAD2470", temp.path(), count));
    EXPECT_EQ(inputs, 5u);
    EXPECT_EQ(outputs, 5u);
    EXPECT_EQ(count, 5u);

    write("QAD2470.dev", R"(<Dev><GPI inputs="8" outputs="2"/></Dev>)");
    ASSERT_TRUE(handler.gpiCount("{uid}", "QAD2470", temp.path(), inputs, outputs));
    EXPECT_EQ(inputs, 8u);
    EXPECT_EQ(outputs, 2u);

    ntvcmd withoutCache("{uid}", "QAD2470", temp.path(), nullptr, nullptr, nullptr, nullptr);
    EXPECT_FALSE(withoutCache.gpiCount("{uid}", "QAD2470", temp.path(), inputs, outputs));
}

const QByteArray pages = R"(<D>
 <Prms>
  <Prm id="aaa" address="0/1/0/3/0/2/0" unit="" min="0" max="1"/>
  <Prm id="send" address="0/1/0/Prm1/0/2/0" unit="dB" min="-13801" max="1000"/>
  <Prm id="level" address="4294967295/1/65535/0/0/0/4294967295" unit="dB" min="-1800" max="1800"/>
 </Prms>
 <Mode type="ST_Input"><Pair address="0/9/1/2/0/0/0" ids="2/3"/><Pair address="0/9/1/0/0/0/0" ids="0/1"/></Mode>
 <Mode type="Output"><Pair address="0/8/1/0/0/0/0" ids="0/1"/></Mode>
</D>)";

// "Prm1" in a descriptor address stands for any x position; an exact address
// that comes first in id order wins.
TEST_F(NtvcmdDescriptors, findUiPrmIdWithPrm1MatchesEveryXPos)
{
    write("QAD2470.dui", pages);
    QList<QVariantMap> loadedForDevice;
    ASSERT_TRUE(handler.inputChannels(loadedForDevice)); // registers the descriptor for {uid}

    struct row
    {
        QVariantMap prm;
        QString id;
    };
    const QVariantMap send{{"devUID", "{uid}"}, {"mem", 0}, {"cpt", 1}, {"elm", 0}, {"yPos", 0},
        {"prmNo", 2}, {"index", 0}};
    auto at = [&](const QVariant &x) {
        QVariantMap prm = send;
        prm.insert("xPos", x);
        return prm;
    };
    QVariantMap texts = at("21");
    for (const char *key : {"mem", "cpt", "elm", "yPos", "prmNo", "index"})
        texts[key] = texts[key].toString();
    QVariantMap absentIsZero = send;
    absentIsZero.remove("mem");
    absentIsZero.remove("elm");
    absentIsZero.remove("index");
    QVariantMap otherPrmNo = at(0);
    otherPrmNo["prmNo"] = 3;
    const row rows[] = {
        {at(0), "send"},
        {at(1), "send"},
        {at(4), "send"},
        {at(22), "send"},
        {at(65535), "send"},
        {texts, "send"},
        {absentIsZero, "send"},
        {at(3), "aaa"},
        {{{"devUID", "{uid}"}, {"mem", 4294967295u}, {"cpt", 1}, {"elm", 65535}, {"xPos", 0},
             {"yPos", 0}, {"prmNo", 0}, {"index", 4294967295u}},
            "level"},
        {otherPrmNo, "unchanged"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.prm.value("xPos").toString().toStdString() + " -> " + r.id.toStdString());
        QString id = "unchanged";
        EXPECT_TRUE(handler.findUiPrmId(r.prm, id));
        EXPECT_EQ(id, r.id);
    }

    // A device whose page descriptor was never loaded has no parameters to match.
    QVariantMap stranger = at(0);
    stranger["devUID"] = "{other}";
    QString id = "unchanged";
    EXPECT_FALSE(handler.findUiPrmId(stranger, id));
    EXPECT_EQ(id, QString("unchanged"));
}

TEST_F(NtvcmdDescriptors, uiParametersByIdFromTheDescriptor)
{
    QVariantMap prm{{"stale", 1}};
    EXPECT_FALSE(handler.getUiPrm("{uid}", "QAD2470", "send", prm));
    EXPECT_EQ(prm, (QVariantMap{{"stale", 1}}));

    write("QAD2470.dui", pages);
    ASSERT_TRUE(handler.getUiPrm("{uid}", "QAD2470", "send", prm));
    EXPECT_EQ(prm,
        (QVariantMap{
            {"address", "0/1/0/Prm1/0/2/0"}, {"unit", "dB"}, {"min", "-13801"}, {"max", "1000"}}));
    ASSERT_TRUE(handler.getUiPrm("{uid}", "QAD2470", "nothing", prm));
    EXPECT_TRUE(prm.isEmpty());

    uiPrmMap prms;
    ASSERT_TRUE(handler.uiPrmList("{uid}", "QAD2470", prms));
    EXPECT_EQ(prms.keys(), (QStringList{"aaa", "level", "send"}));

    // A descriptor without parameters lists none and leaves the map alone.
    write("Bare.dui", "<D/>");
    EXPECT_TRUE(handler.uiPrmList("{uid}", "Bare", prms));
    EXPECT_EQ(prms.keys(), (QStringList{"aaa", "level", "send"}));
}

// Channel lists are appended to, never emptied: two calls list every pair twice.
TEST_F(NtvcmdDescriptors, inputChannelsTwiceListsEveryPairTwice)
{
    QList<QVariantMap> list{{{"before", true}}};
    EXPECT_FALSE(handler.inputChannels(list)); // no descriptor yet
    EXPECT_EQ(list.size(), 1);

    write("QAD2470.dui", pages);
    ASSERT_TRUE(handler.inputChannels(list));
    ASSERT_TRUE(handler.inputChannels(list));
    const QVariantMap first{{"address", "0/9/1/0/0/0/0"}, {"ids", "0/1"}};
    const QVariantMap second{{"address", "0/9/1/2/0/0/0"}, {"ids", "2/3"}};
    EXPECT_EQ(list, (QList<QVariantMap>{{{"before", true}}, first, second, first, second}));

    // "Matrix" is missing: the input pairs stay, the output block is not read.
    list.clear();
    EXPECT_FALSE(handler.allBlockChannels(list));
    EXPECT_EQ(list, (QList<QVariantMap>{first, second}));
    EXPECT_FALSE(handler.matrixChannels(list));
    ASSERT_TRUE(handler.outputChannels(list));
    EXPECT_EQ(list.size(), 3);
}

TEST_F(NtvcmdDescriptors, theSampleListsEveryBlock)
{
    uiDescContainer editorDescs{QStringLiteral(QAD_EDITOR_DIR)};
    ntvcmd onEditor("{uid}", "QAD2470", QAD_EDITOR_DIR, &devices, &editorDescs, nullptr, nullptr);
    QList<QVariantMap> list;
    ASSERT_TRUE(onEditor.allBlockChannels(list));
    EXPECT_EQ(list.size(), 3 + 4 + 4);
    unsigned inputs = 0, outputs = 0;
    ASSERT_TRUE(onEditor.gpiCount("{uid}", "QAD2470", QAD_EDITOR_DIR, inputs, outputs));
    EXPECT_EQ(inputs, 8u);
}

} // namespace
