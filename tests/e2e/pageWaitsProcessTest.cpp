// Pages waiting for the answers of long operations, through the real process
// against the simulated device: every request a page waits on is answered
// once, with its own outcome, also when the operation behind it had nothing
// to send or the page's connection dropped while it ran.

#include "pagesOnlineFixture.h"

namespace {

// The sample device's filter flags: ten groups, eight wall panels, eight
// smartphone panels; the first group's flag as given.
QString filterFlags(const char *firstGroup)
{
    return QString::fromLatin1(firstGroup) + QStringLiteral(",0").repeated(9 + 8 + 8);
}

QString filterChange(int no, const char *firstGroup)
{
    return QStringLiteral(R"(<cmd cmd="set_recall_filter" type="set" no="%1" filters="%2"/>)")
        .arg(no)
        .arg(filterFlags(firstGroup));
}

class PageWaits : public PagesOnline
{
protected:
    pageclient::pageConnection filter;

    void TearDown() override
    {
        filter.close();
        PagesOnline::TearDown();
    }

    // The frames of `on` from `from` on whose "cmd" is `reply`, parsed.
    static QList<QJsonObject> replies(
        pageclient::pageConnection &on, const QString &reply, int from = 0)
    {
        QList<QJsonObject> found;
        for (const QString &frame : on.frames().mid(from)) {
            const QJsonObject object = parsed(frame);
            if (object.value("cmd").toString() == reply)
                found << object;
        }
        return found;
    }

    // Sends the changes at once and waits for as many replies; none may
    // follow them.
    QList<QJsonObject> changeFilters(const QStringList &changes)
    {
        const int from = int(filter.frames().size());
        for (const QString &change : changes)
            EXPECT_TRUE(filter.sendFrame(change));
        const QString reply = QStringLiteral("set_recall_filter_reply");
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return replies(filter, reply, from).size() >= changes.size(); }, kAnswerWithin))
            << stderrText();
        EXPECT_TRUE(quietBehindMarker(filter));
        return replies(filter, reply, from);
    }
};

// Offline, a stored preset's filter changes are each answered once, with
// the filter each of them wrote, also two sent at once. Online the project
// could not take over the panel flags the device would store, so the same
// change is answered "ng" at once with the filter's own message, and nothing
// of it reaches the device.
TEST_F(PageWaits, everyFilterChangeIsAnsweredOnceWithItsOwnResult)
{
    startProcess(41601);
    setNetworkInfo();
    openPage(filter, "recall_filter");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(answer(filter, R"(<cmd cmd="store_preset" no="7" option="0" label="Seven"/>)")
                  .value("result")
                  .toString(),
        "ok")
        << stderrText();

    for (const char *first : {"1", "0"}) {
        SCOPED_TRACE(first);
        const QList<QJsonObject> changed = changeFilters({filterChange(7, first)});
        ASSERT_EQ(changed.size(), 1);
        EXPECT_EQ(changed.first().value("result").toString(), "ok");
        EXPECT_EQ(changed.first().value("no").toString(), "7");
        EXPECT_TRUE(changed.first().value("filters").toString().startsWith(first));
    }
    const QList<QJsonObject> both = changeFilters({filterChange(7, "1"), filterChange(7, "0")});
    ASSERT_EQ(both.size(), 2);
    for (const QJsonObject &reply : both)
        EXPECT_EQ(reply.value("result").toString(), "ok");

    takeOnline();
    ASSERT_FALSE(HasFatalFailure());
    // Scene writes, and file deletes, digests and writes.
    const auto filterRequests = [&] {
        return received(0, 10) + received(2, 1) + received(2, 2) + received(2, 4);
    };
    const int sent = filterRequests();
    const QList<QJsonObject> refused = changeFilters({filterChange(7, "1")});
    ASSERT_EQ(refused.size(), 1);
    EXPECT_EQ(refused.first().value("result").toString(), "ng");
    EXPECT_EQ(refused.first().value("message").toString(),
        "Failed to set Recall Filter information.");
    EXPECT_EQ(filterRequests(), sent);
    closeAndWait();
}

// The device answers the first request of the synchronisation late; the
// page's connection drops meanwhile, and the page opens again under its key:
// the synchronisation's answer reaches it there, once.
TEST_F(PageWaits, aPageOpeningAgainUnderItsKeyGetsTheAnswerOwedToIt)
{
    startProcess(41602);
    setNetworkInfo();
    openPage();
    ASSERT_FALSE(HasFatalFailure());
    devsim::Fault late;
    late.kind = devsim::Fault::Delay;
    late.delayMs = 1500;
    sim.faults().set(0, 1, late);
    ASSERT_TRUE(page.sendFrame(QStringLiteral(R"(<cmd cmd="online" direction="to dev" )"
                                              R"(structure="%1"/>)")
                                   .arg(venueStructure())));
    ASSERT_TRUE(QTest::qWaitFor([&] { return received(0, 1) == 1; }, kAnswerWithin));
    page.close();

    pageclient::pageConnection again;
    openPage(again, "online");
    ASSERT_FALSE(HasFatalFailure());
    const QString reply = QStringLiteral("online_reply");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !replies(again, reply).isEmpty(); }, kAnswerWithin))
        << stderrText();
    EXPECT_TRUE(quietBehindMarker(again));
    const QList<QJsonObject> answers = replies(again, reply);
    ASSERT_EQ(answers.size(), 1);
    EXPECT_EQ(answers.first().value("result").toString(), "ok");
    again.close();
    closeAndWait();
}

} // namespace
