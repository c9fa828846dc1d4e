/*
 * Drives a hub against the device simulator through online sync, resync, setup and offline
 * requests, and checks three views of each run: the requests the simulator logged, reduced to
 * short text by brief; the reports and status notifications the pages received; and the parameter
 * and file state left on the simulated device. The Sync fixture's prepare must run before each
 * case, because it resets the device to its defaults, builds the hub and puts the model and the
 * current preset into a known relation. Table-driven cases reset the hub, the pages and the log on
 * each row, so one row's traffic never reaches the next row's checks. Faults set on the simulator
 * withhold, delay, alter or drop a chosen reply, picked by category, command and its nth
 * occurrence.
 */
#include "syncFixture.h"

#include <QRegularExpression>

namespace {

using namespace e2e;
using devsim::Fault;
using devsim::LogEntry;

// Operation names under which the hub takes requests and under which the pages receive reports;
// timeline and reports filter by them.
const QString syncOnline = QStringLiteral("cmd_SyncOnline");
const QString resyncOnline = QStringLiteral("cmd_ResyncOnline");
const QString syncSetup = QStringLiteral("cmd_SyncSetup");
const QString syncOffline = QStringLiteral("cmd_SyncOffline");
const QString venueLabel = QStringLiteral("Stage left");
// Failure text expected of the failed syncs; %1 is filled with the progress of the failing phase,
// for example 85 during the parameter writes.
const QString compoundError = QStringLiteral("Error : Sync:CompoundError (%1)");

// Model address of the label; on the wire its write appears as "1,0 0/1/0/0/0/2/0", and on the
// device it is read back through settingOnDevice(0, 2).
const QVariantMap labelAddress = settingAddress(0, 2);
// The three dimmer addresses, written in this order after the label and each checked on the device
// against dimmerValues at the same index.
const QList<QVariantMap> dimmerAddresses{
    settingAddress(4, 0), settingAddress(4, 1), settingAddress(4, 2)};
// Not the engine's defaults, so what reaches the device can only come from the model.
const QStringList dimmerValues{"1", "3", "1"};
// Meter components registered by registerMeters; each becomes one meter request after the sync and
// one cancellation when going offline, in this order.
const QStringList meterComponents{"5", "6"};

// Long enough reply watches for an abort to land while a reply is held.
Timing abortTiming()
{
    Timing timing = shortTiming(3, 3);
    // Without the longer watches a withheld reply could time out and fail the phase before the
    // test sends its abort, turning the expected aborted report into a failed one.
    timing.replyWatchTicks = 10;
    timing.fileReplyWatchTicks = 10;
    return timing;
}

// A device request as the tests compare it: "category,command" and the
// parameter values, bytes as Latin-1 text without trailing NULs; a
// parameter write by its address only, a log-on by its flag only.
QString brief(const LogEntry &entry)
{
    QStringList values;
    // Only the first block of parameters is read; an entry without blocks yields no values, and
    // the trim below then leaves just "category,command".
    for (const QString &param : entry.blocks.value(0)) {
        // Everything after the first colon is the value; a parameter without a colon is kept
        // whole, since indexOf gives -1 and mid(0) is the whole string.
        const QString value = param.mid(param.indexOf(QLatin1Char(':')) + 1);
        if (!param.startsWith(QLatin1String("bytes["))) {
            values << value;
            continue;
        }
        // Byte parameters are hex text; once decoded and stripped of trailing NULs, a padded name
        // compares equal to plain text, as currentPstPath does in "2,0 " + currentPstPath.
        QByteArray bytes = QByteArray::fromHex(value.toLatin1());
        while (bytes.endsWith('\0'))
            bytes.chop(1);
        values << QString::fromLatin1(bytes);
    }
    const QString head = QStringLiteral("%1,%2").arg(entry.category).arg(entry.command);
    // A parameter write keeps only its first seven values, joined by '/', and the written value is
    // left out, so the device's state rather than the wire proves what was written.
    if (entry.is(1, 0))
        return head + QLatin1Char(' ') + values.mid(0, 7).join(QLatin1Char('/'));
    // A log-on keeps only its first value, so "0,1 1" is a log-on and "0,1 0" a log-off, the form
    // logOffIndex searches for.
    if (entry.is(0, 1))
        values = values.mid(0, 1);
    // Other requests join all their values with spaces; trimmed, a request without values is just
    // the head.
    return (head + QLatin1Char(' ') + values.join(QLatin1Char(' '))).trimmed();
}

// Keep-alives are left out of requests(), so the expected lists hold only the sync's own
// exchanges, whatever the timing of the keep-alives.
bool isKeepAlive(const LogEntry &entry)
{
    return entry.is(0xF0, 5);
}

// How prepare leaves the device's current preset: the bytes captured from the model with the venue
// label, an empty file, or no file at all, as removed at the start of prepare.
enum class Pst { asWritten, empty, absent };

// Fixture for all sync cases, built on HubFixture's hub, simulator and page capture; it also keeps
// the preset that prepare captured.
class Sync : public HubFixture
{
protected:
    // The current preset as the model produces it with the venue label and the dimmer values;
    // prepare captures it.
    QByteArray pstAsWritten;

    // The model holds the dimmer values the sync must send and a label other
    // than the venue's; the device's current preset is what the model would
    // hold with the venue's label.
    void prepare(const Timing &timing = shortTiming(3, 3), Pst pst = Pst::asWritten)
    {
        // Each case starts from a device that holds its defaults.
        sim.state().parameters = devsim::ParameterStore();
        // The default seed is loaded afresh on each call, so writes from an earlier row don't
        // remain on the device.
        ASSERT_TRUE(sim.state().parameters.loadText(devsim::ParameterStore::defaultSeed()));
        // Removed here so that Pst::absent really leaves no file; the other cases seed it again
        // below.
        sim.state().files.remove(currentPstPath);
        buildHub(timing);
        // An ASSERT inside buildHub only returns from buildHub, so a fatal failure there must be
        // checked here before the model is used.
        if (HasFatalFailure())
            return;
        for (int i = 0; i < dimmerAddresses.size(); ++i)
            ASSERT_TRUE(setModelValue(dimmerAddresses.at(i), dimmerValues.at(i).toInt()));
        ASSERT_TRUE(setModelValue(labelAddress, venueLabel));
        // The preset is captured while the label is the venue's and the label is changed
        // afterwards, so a sync that reads the preset back restores the venue label, and one that
        // doesn't leaves "Workbench".
        pstAsWritten = currentPreset();
        ASSERT_FALSE(pstAsWritten.isEmpty());
        ASSERT_TRUE(setModelValue(labelAddress, "Workbench"));
        if (pst == Pst::asWritten)
            seedCurrentPreset(pstAsWritten);
        else if (pst == Pst::empty)
            seedCurrentPreset({});
        setNetInfo();
    }

    // A preset of the model as it would be with another label; the model's
    // own label is left as it was.
    QByteArray presetLabelled(const QString &label)
    {
        // The label is saved and put back so that only the returned bytes differ; EXPECT is used
        // because ASSERT cannot return from a function that returns a value.
        const QString before = modelValue(labelAddress);
        EXPECT_TRUE(setModelValue(labelAddress, label));
        const QByteArray bytes = currentPreset();
        EXPECT_TRUE(setModelValue(labelAddress, before));
        return bytes;
    }

    void registerMeters()
    {
        // Each component is registered on memory "1"; the first test shows the hub sends the meter
        // requests only after the sync's last step.
        for (const QString &cpt : meterComponents) {
            QVariantMap meter{{"mem", "1"}, {"cpt", cpt}};
            ASSERT_TRUE(hub->add("cmd_MeterInfo", meter));
        }
    }

    bool sync(const QString &name = syncOnline, const QString &label = venueLabel)
    {
        // The venue document holds this device's UID; the label argument lets a test choose the
        // venue's label.
        return startSync(name, venueDocument(devUID, label));
    }

    bool waitOnline()
    {
        // Polls the hub's status for the device for at most waitMs; false on timeout.
        return QTest::qWaitFor([&] { return status() == deviceStatus::online; }, waitMs);
    }

    // The frame has logged off and closed the link.
    bool waitLinkClosed()
    {
        // Requiring the log-off keeps a zero link count from passing on its own, for example
        // before the link was opened.
        return QTest::qWaitFor([&] { return logOffIndex(0) >= 0 && sim.linkCount() == 0; }, waitMs);
    }

    QList<LogEntry> requests()
    {
        // Requests the device received, in log order; replies, events, faults and keep-alives are
        // all left out.
        QList<LogEntry> found;
        for (const LogEntry &entry : sim.log().entries()) {
            if (entry.kind == LogEntry::MessageIn && !isKeepAlive(entry))
                found.append(entry);
        }
        return found;
    }

    QStringList wire()
    {
        QStringList found;
        for (const LogEntry &entry : requests())
            found << brief(entry);
        return found;
    }

    // Searches wire() from index from onwards and returns -1 when no log-off follows. Its indexes
    // match requests(), which has one entry per request, so callers can pass an index found there.
    int logOffIndex(int from)
    {
        const QStringList sent = wire();
        for (int i = from; i < sent.size(); ++i) {
            if (sent.at(i) == QLatin1String("0,1 0"))
                return i;
        }
        return -1;
    }

    // The pages' view of the operation and the status, in order.
    QStringList timeline(const QString &name) const
    {
        // Walks the page notifications in order. Entries under name become "result progress
        // message", device-status entries become "status N", and all others are skipped; trimming
        // drops the trailing space when the message is empty, giving for example "1 0".
        QStringList found;
        for (int i = 0; i < pages.names.size(); ++i) {
            const QVariantMap map = pages.lists.at(i).value(0);
            if (pages.names.at(i) == name)
                found << QStringLiteral("%1 %2 %3")
                             .arg(map.value("result").toInt())
                             .arg(map.value("progress").toInt())
                             .arg(map.value("message").toString())
                             .trimmed();
            else if (pages.names.at(i) == QLatin1String("ntf_DevStatus"))
                found << QStringLiteral("status %1").arg(map.value("devStatus").toInt());
        }
        return found;
    }

    int countOf(const QString &name) const { return int(pages.names.count(name)); }

    // The UDP port of the hub's communication layer; the sync's last step sends it to the device
    // as "0,9 <port>".
    QString udpPort() const { return QString::number(factory.com->getUdpPort()); }

    // Once the simulator holds the reply to (category, command), the sync is
    // aborted.
    bool abortWhenHeld(int category, int command)
    {
        // The simulator logs a Fault entry for a reply it holds back, so once one exists for this
        // request, the abort reaches the hub while that request is still unanswered.
        const bool held = QTest::qWaitFor(
            [&] {
                for (const LogEntry &entry : sim.log().entries()) {
                    if (entry.kind == LogEntry::Fault && entry.is(category, command))
                        return true;
                }
                return false;
            },
            waitMs);
        QVariantMap abort;
        // When nothing was held within waitMs, no abort is sent and false is returned.
        return held && hub->set("cmd_Abort", abort);
    }

    // After a sync the link ended: one failure, the device left offline, and
    // the next sync completes. Its success is the marker that nothing of the
    // first one is left to report.
    void expectOneFailureThenTheNextSyncCompletes()
    {
        // The first sync must end failed and its link must close before the status is read, so the
        // status checked is the one left after the failure.
        ASSERT_TRUE(waitForReport(syncOnline, signedCode(resultCode::failed)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return sim.linkCount() == 0; }, waitMs));
        EXPECT_EQ(status(), deviceStatus::offline);

        // Faults are cleared so the second sync runs undisturbed on the same hub.
        sim.faults().clearAll();
        ASSERT_TRUE(sync());
        ASSERT_TRUE(waitOnline());
        ASSERT_TRUE(waitForReport(syncOnline, Report{0, 100, "Complete"}));
        // Over both syncs, exactly one negative result and exactly one Complete are expected, so
        // nothing late from the failed sync may be reported after it.
        int failureReports = 0;
        for (const Report &report : reports(syncOnline))
            failureReports += report.result < 0 ? 1 : 0;
        EXPECT_EQ(failureReports, 1);
        EXPECT_EQ(reports(syncOnline).count(Report{0, 100, "Complete"}), 1);
    }
};

// The device's state proves what the writes carried; the log their order.
TEST_F(Sync, syncOnlineSendsTheVenueLabelAndTheModelsDimmersThenReadsTheCurrentPresetAndGoesOnline)
{
    // With the preset as written, the read-back sets the model label to the venue's; with an empty
    // preset, the model keeps "Workbench".
    struct Row
    {
        const char *name;
        Pst pst;
        QString modelLabelAfter;
    };
    const Row rows[] = {
        {"preset as written", Pst::asWritten, venueLabel},
        {"empty preset, model untouched", Pst::empty, "Workbench"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Reset on each row, so every row starts with a fresh hub, no pages and an empty log.
        hub.reset();
        pages.clear();
        sim.log().clear();
        prepare(shortTiming(3, 3), row.pst);
        ASSERT_FALSE(HasFatalFailure());
        registerMeters();
        ASSERT_TRUE(sync());
        ASSERT_TRUE(waitOnline());
        ASSERT_TRUE(waitForReport(syncOnline, Report{0, 100, "Complete"}));
        // The meter requests can follow the Complete report, so the test waits for both of them
        // before reading the log.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return wire().filter(QRegularExpression("^3,0 ")).size() == 2; }, waitMs));

        const QStringList sent = wire();
        // The regex must match the whole string, and lastIndexOf takes the later of "0,1 1" and
        // "0,2 1", the confirmation, so the slice after it starts with the sync-mode change.
        const int logOn = int(sent.lastIndexOf(QRegularExpression("0,[12] 1")));
        const int firstMeter = int(sent.indexOf(QRegularExpression("3,0 .*")));
        ASSERT_GE(logOn, 0);
        ASSERT_GT(firstMeter, logOn);
        // Between the log-on and the first meter: sync mode, the label and three dimmer writes,
        // the preset read, normal mode and the UDP port, with nothing else interleaved.
        EXPECT_EQ(sent.mid(logOn + 1, firstMeter - logOn - 1),
            (QStringList{"0,4 0 1", "1,0 0/1/0/0/0/2/0", "1,0 0/1/4/0/0/0/0", "1,0 0/1/4/0/0/1/0",
                "1,0 0/1/4/0/0/2/0", "2,0 " + currentPstPath, "0,4 0 0", "0,9 " + udpPort()}));
        EXPECT_EQ(
            sent.mid(firstMeter), (QStringList{"3,0 259200000 60 1 5", "3,0 259200000 60 1 6"}));

        // Each write only after the device answered the previous one.
        QStringList writes;
        // For a write, MessageIn is the request reaching the device and MessageOut its reply;
        // strict alternation shows that no write was sent before the previous one was answered.
        for (const LogEntry &entry : sim.log().entries()) {
            if (entry.is(1, 0)
                && (entry.kind == LogEntry::MessageIn || entry.kind == LogEntry::MessageOut))
                writes << (entry.kind == LogEntry::MessageIn ? "in" : "out");
        }
        EXPECT_EQ(writes, (QStringList{"in", "out", "in", "out", "in", "out", "in", "out"}));
        EXPECT_EQ(sim.state().parameters.valueText(settingOnDevice(0, 2)), venueLabel);
        for (int i = 0; i < dimmerValues.size(); ++i)
            EXPECT_EQ(sim.state().parameters.valueText(settingOnDevice(4, i)), dimmerValues.at(i));

        // Progress is 0 at the start, 1 on entering sync mode and 85 through the parameter and
        // preset steps, then 98 and 99 for the last two steps; the online status comes before
        // Complete.
        EXPECT_EQ(timeline(syncOnline),
            (QStringList{"status 1", "1 0", "1 1 Changing sync mode",
                "1 85 Updating current parameter", "1 85 Updating current parameter",
                "1 85 Updating current parameter", "1 98 Changing normal mode",
                "1 99 Changing udp port number", "status 2", "0 100 Complete"}));
        EXPECT_EQ(modelValue(labelAddress), row.modelLabelAfter);
        // The link stays open and no log-off was sent, since the device is left online.
        EXPECT_EQ(sim.linkCount(), 1);
        EXPECT_EQ(logOffIndex(0), -1);
    }
}

TEST_F(Sync, resyncOnlineReadsTheCurrentPresetAndAnnouncesALabelOnlyWhenItChanged)
{
    struct Row
    {
        const char *name;
        QString pstLabel;
        int labelNotes;
    };
    // The device's preset carries either the venue's label or another one; only the second must
    // produce a label notification.
    const Row rows[] = {
        {"same label", venueLabel, 0},
        {"label changed on the device", "Balcony", 1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        hub.reset();
        pages.clear();
        sim.log().clear();
        prepare();
        ASSERT_FALSE(HasFatalFailure());
        // Replaces the preset that prepare seeded with one that differs only in its label.
        seedCurrentPreset(presetLabelled(row.pstLabel));
        ASSERT_TRUE(sync(resyncOnline));
        ASSERT_TRUE(waitOnline());
        ASSERT_TRUE(waitForReport(resyncOnline, Report{0, 100, "Complete"}));

        const QStringList sent = wire();
        const int logOn = int(sent.lastIndexOf(QRegularExpression("0,[12] 1")));
        ASSERT_GE(logOn, 0);
        // A resync writes nothing: after the log-on it switches to its own mode, reads the preset
        // and returns to normal mode.
        EXPECT_EQ(sent.mid(logOn + 1),
            (QStringList{"0,4 0 2", "2,0 " + currentPstPath, "0,4 0 0", "0,9 " + udpPort()}));
        EXPECT_EQ(timeline(resyncOnline),
            (QStringList{"status 1", "1 1 Changing resync mode", "1 85 Updating current parameter",
                "1 98 Changing normal mode", "1 99 Changing udp port number", "status 2",
                "0 100 Complete"}));
        // The model takes its label from the preset it read, whichever label that was.
        EXPECT_EQ(modelValue(labelAddress), row.pstLabel);
        ASSERT_EQ(countOf("ntf_DevLabel"), row.labelNotes);
        if (row.labelNotes == 1) {
            const int at = int(pages.names.indexOf("ntf_DevLabel"));
            EXPECT_EQ(pages.lists.at(at).value(0).value("devLabel").toString(), row.pstLabel);
        }
    }
}

TEST_F(Sync, syncSetupOfflineLogsOnAndOffAndLeavesTheDeviceOffline)
{
    prepare();
    ASSERT_FALSE(HasFatalFailure());
    QVariantMap request{{"devUID", devUID}};
    ASSERT_TRUE(hub->set(syncSetup, request));
    ASSERT_TRUE(waitForReport(syncSetup, Report{0, 100, "Complete"}));
    ASSERT_TRUE(waitLinkClosed());
    // Setup only logs on, confirms and logs off; there is no mode change and no parameter traffic.
    EXPECT_EQ(wire(), (QStringList{"0,1 1", "0,2 1", "0,1 0"}));
    EXPECT_EQ(reports(syncSetup), (QList<Report>{{0, 100, "Complete"}}));
    EXPECT_EQ(status(), deviceStatus::offline);
}

TEST_F(Sync, syncSetupFindsTheDeviceHeldByAnotherPc)
{
    prepare();
    ASSERT_FALSE(HasFatalFailure());
    // The simulator refuses the log-on, which the hub reports as the device being held by another
    // computer.
    sim.state().refuseLogon = true;
    QVariantMap request{{"devUID", devUID}};
    ASSERT_TRUE(hub->set(syncSetup, request));
    ASSERT_TRUE(waitForReport(syncSetup, signedCode(resultCode::failed)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return sim.linkCount() == 0; }, waitMs));
    // No translator is installed, so the text is the key itself.
    EXPECT_EQ(reports(syncSetup),
        (QList<Report>{{signedCode(resultCode::failed), 0, "Sync:OtherPCOnlineError"}}));
    EXPECT_EQ(status(), deviceStatus::offline);
}

// With the option the device keeps its meter streams past log-off and link
// close, so only the cancellations sent before the log-off end them.
TEST_F(Sync, syncOfflineCancelsTheMetersThenLogsOffAndClosesInThatOrder)
{
    for (const bool lingering : {false, true}) {
        SCOPED_TRACE(lingering ? "lingering meters" : "meters end with the link");
        hub.reset();
        pages.clear();
        sim.log().clear();
        // Set before prepare, so the simulator keeps meter subscriptions past the link's end for
        // this whole row.
        sim.state().lingeringMeters = lingering;
        prepare();
        ASSERT_FALSE(HasFatalFailure());
        registerMeters();
        ASSERT_TRUE(sync());
        ASSERT_TRUE(waitOnline());
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return wire().filter(QRegularExpression("^3,0 ")).size() == 2; }, waitMs));
        if (lingering) {
            // Both subscriptions must be held, otherwise the final count of zero would prove
            // nothing about the cancellations.
            ASSERT_EQ(sim.deviceMeters().subscriptionCount(), 2);
        }

        // Cleared so the log and the pages hold only the offline request's traffic.
        pages.clear();
        sim.log().clear();
        QVariantMap request{{"devUID", devUID}};
        ASSERT_TRUE(hub->set(syncOffline, request));
        ASSERT_TRUE(waitLinkClosed());
        EXPECT_EQ(status(), deviceStatus::offline);

        // Offline now: the same request is answered at once, and being the
        // first report under the name shows that the one before sent none.
        ASSERT_TRUE(hub->set(syncOffline, request));
        ASSERT_TRUE(waitForReport(syncOffline, Report{0, 100, "Complete"}));
        EXPECT_EQ(reports(syncOffline), (QList<Report>{{0, 100, "Complete"}}));
        EXPECT_EQ(timeline(syncOffline), (QStringList{"status 1", "0 100 Complete"}));

        // Merges the requests with the link-close event, so their relative order can be checked.
        QStringList order;
        for (const LogEntry &entry : sim.log().entries()) {
            if (entry.kind == LogEntry::MessageIn && !isKeepAlive(entry))
                order << brief(entry);
            else if (entry.kind == LogEntry::Event && entry.note == QLatin1String("link closed"))
                order << "closed";
        }
        // Each meter is cancelled before the log-off, and the link closes last; with lingering
        // meters, only these cancellations bring the subscription count to zero.
        EXPECT_EQ(order, (QStringList{"3,0 0 0 1 5", "3,0 0 0 1 6", "0,1 0", "closed"}));
        EXPECT_EQ(sim.deviceMeters().subscriptionCount(), 0);
    }
}

// Every device reply of the sync withheld in turn, and the other ways a
// phase can fail; the same hub then syncs.
TEST_F(Sync, aFailedPhaseReturnsTheDeviceToNormalModeReportsOnceAndLeavesTheHubReady)
{
    // Each row puts one fault on the nth request of a category and command, and gives the progress
    // and device error code that the failure report must carry.
    struct Row
    {
        const char *name;
        quint16 category;
        quint16 command;
        int nth;
        Fault::Kind kind;
        int progress;
        quint32 devErrCode; // 0: none in the report
        int normalModeRequests; // from the failing request to the log-off
    };
    const quint32 timeout = code(devErrCode::replyTimeout);
    // In the last row the reply arrives but carries the wrong mode, so the report has no device
    // error code, yet the phase still fails at 98.
    const Row rows[] = {
        {"sync mode", 0, 4, 1, Fault::Withhold, 1, timeout, 1},
        {"label", 1, 0, 1, Fault::Withhold, 85, timeout, 1},
        {"dimmer dip switch", 1, 0, 2, Fault::Withhold, 85, timeout, 1},
        {"dimmer editor", 1, 0, 3, Fault::Withhold, 85, timeout, 1},
        {"dimmer preference", 1, 0, 4, Fault::Withhold, 85, timeout, 1},
        {"current preset", 2, 0, 1, Fault::Withhold, 85, timeout, 1},
        {"normal mode", 0, 4, 2, Fault::Withhold, 98, timeout, 2},
        {"udp port", 0, 9, 1, Fault::Withhold, 99, timeout, 0},
        {"normal mode answered with sync mode", 0, 4, 2, Fault::ModeValue, 98, 0, 2},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        hub.reset();
        pages.clear();
        sim.log().clear();
        // Cleared before prepare, so no fault from an earlier row applies.
        sim.faults().clearAll();
        prepare();
        ASSERT_FALSE(HasFatalFailure());
        Fault fault;
        fault.kind = row.kind;
        fault.nth = row.nth;
        sim.faults().set(row.category, row.command, fault);

        ASSERT_TRUE(sync());
        ASSERT_TRUE(waitForReport(syncOnline, signedCode(resultCode::failed)));
        ASSERT_TRUE(waitLinkClosed());
        // Only the last report is compared with the failure; the ones before it are the same
        // sync's progress reports.
        const QList<Report> failures = reports(syncOnline).mid(reports(syncOnline).size() - 1);
        EXPECT_EQ(failures,
            (QList<Report>{
                {signedCode(resultCode::failed), row.progress, compoundError.arg(row.progress)}}));
        int failureReports = 0;
        for (const Report &report : reports(syncOnline))
            failureReports += report.result < 0 ? 1 : 0;
        EXPECT_EQ(failureReports, 1);
        const QVariantMap failure = lastReportMap(syncOnline);
        // The report carries devErrCode only when the row expects one; the row's 0 stands for its
        // absence.
        EXPECT_EQ(failure.contains("devErrCode"), row.devErrCode != 0);
        if (row.devErrCode != 0) {
            EXPECT_EQ(failure.value("devErrCode").toUInt(), row.devErrCode);
        }
        EXPECT_FALSE(failure.value("data").toByteArray().contains("Configuration"));
        EXPECT_EQ(status(), deviceStatus::offline);

        // Counted from the request whose reply went wrong.
        const QList<LogEntry> sent = requests();
        // Finds the request the fault hit by counting matches of the row's category and command up
        // to nth, the same count the fault uses.
        int failing = -1;
        int seen = 0;
        for (int i = 0; i < sent.size() && failing < 0; ++i) {
            if (sent.at(i).is(row.category, row.command) && ++seen == row.nth)
                failing = i;
        }
        ASSERT_GE(failing, 0);
        const int logOff = logOffIndex(failing);
        ASSERT_GT(logOff, failing);
        // From the failing request up to the log-off, the log-off itself excluded. When the
        // failing request is the normal-mode one it counts itself, so that row expects 2, and the
        // UDP row, which fails after normal mode was sent, expects 0.
        const QStringList tail = wire().mid(failing, logOff - failing);
        EXPECT_EQ(int(tail.count("0,4 0 0")), row.normalModeRequests)
            << tail.join(", ").toStdString();

        sim.faults().clearAll();
        pages.clear();
        // The same hub must then sync to completion, so nothing of the failed run may still hold
        // it.
        ASSERT_TRUE(sync());
        ASSERT_TRUE(waitOnline());
        EXPECT_TRUE(waitForReport(syncOnline, Report{0, 100, "Complete"}));
    }
}

TEST_F(Sync, aMissingCurrentPresetFailsTheSyncWithTheDevicesCode)
{
    // Pst::absent leaves no preset file, so the read at progress 85 is answered with the device's
    // no-such-file code.
    prepare(shortTiming(3, 3), Pst::absent);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(sync());
    ASSERT_TRUE(waitForReport(syncOnline, signedCode(resultCode::failed)));
    ASSERT_TRUE(waitLinkClosed());
    EXPECT_EQ(lastReportMap(syncOnline).value("devErrCode").toUInt(), code(devErrCode::noSuchFile));
    EXPECT_EQ(reports(syncOnline).last(),
        (Report{signedCode(resultCode::failed), 85, compoundError.arg(85)}));
    EXPECT_EQ(status(), deviceStatus::offline);
}

TEST_F(Sync, aVenueWithoutThisDeviceFailsBeforeAnyModeChange)
{
    prepare();
    ASSERT_FALSE(HasFatalFailure());
    // "B" is not this device's UID, so the venue has no entry for the device and the sync fails at
    // progress 0.
    ASSERT_TRUE(startSync(syncOnline, venueDocument("B", venueLabel)));
    ASSERT_TRUE(waitForReport(syncOnline, signedCode(resultCode::failed)));
    ASSERT_TRUE(waitLinkClosed());
    EXPECT_EQ(reports(syncOnline),
        (QList<Report>{{signedCode(resultCode::failed), 0, compoundError.arg(0)}}));
    // The failure came before any mode change was requested.
    EXPECT_TRUE(wire().filter(QRegularExpression("^0,4 ")).isEmpty());
    EXPECT_EQ(status(), deviceStatus::offline);
}

// The synchronisation's one failure text, also when the link is lost.
TEST_F(Sync, aLinkDroppedMidSyncEndsWithOneFailureAndTheHubSyncsAgain)
{
    prepare();
    ASSERT_FALSE(HasFatalFailure());
    Fault fault;
    // The simulator closes the link at the second parameter write, the first dimmer's, so the
    // failure is reported at progress 85.
    fault.kind = Fault::CloseLink;
    fault.nth = 2;
    sim.faults().set(1, 0, fault);
    ASSERT_TRUE(sync());
    ASSERT_TRUE(waitForReport(syncOnline, signedCode(resultCode::failed)));
    const Report failure = reports(syncOnline).last();
    EXPECT_EQ(failure, (Report{signedCode(resultCode::failed), 85, compoundError.arg(85)}));
    expectOneFailureThenTheNextSyncCompletes();
}

// The reply of the phase's request is held, so the abort lands in that phase.
TEST_F(Sync, anAbortInTheParameterPhaseRestoresNormalModeAndReportsAborted)
{
    prepare(abortTiming());
    ASSERT_FALSE(HasFatalFailure());
    Fault hold;
    hold.kind = Fault::Withhold;
    hold.nth = 1;
    // Withholding the first write keeps the sync inside the parameter phase until the abort
    // arrives.
    sim.faults().set(1, 0, hold);
    ASSERT_TRUE(sync());
    ASSERT_TRUE(waitForReport(syncOnline, Report{1, 85, "Updating current parameter"}));
    QVariantMap abort;
    ASSERT_TRUE(hub->set("cmd_Abort", abort));
    ASSERT_TRUE(waitForReport(syncOnline, signedCode(resultCode::aborted)));
    ASSERT_TRUE(waitLinkClosed());

    // The aborted report keeps the progress of the phase it stopped, 85.
    EXPECT_EQ(reports(syncOnline).last(), (Report{signedCode(resultCode::aborted), 85, "Aborted"}));
    // The abort may end the write before it went out; from sync mode on,
    // one return to normal mode either way.
    const QStringList sent = wire();
    const int syncMode = int(sent.indexOf("0,4 0 1"));
    ASSERT_GE(syncMode, 0);
    EXPECT_EQ(int(sent.mid(syncMode, logOffIndex(syncMode) - syncMode).count("0,4 0 0")), 1);
    EXPECT_EQ(status(), deviceStatus::offline);
}

TEST_F(Sync, anAbortWhileReturningToNormalModeIsRefusedAndTheSyncCompletes)
{
    prepare(abortTiming());
    ASSERT_FALSE(HasFatalFailure());
    Fault hold;
    // The second sync-mode request, the return to normal mode, is answered 300 ms late, which
    // leaves time for the abort to arrive during that step.
    hold.kind = Fault::Delay;
    hold.delayMs = 300;
    hold.nth = 2;
    sim.faults().set(0, 4, hold);
    ASSERT_TRUE(sync());
    ASSERT_TRUE(waitForReport(syncOnline, Report{1, 98, "Changing normal mode"}));
    QVariantMap abort;
    ASSERT_TRUE(hub->set("cmd_Abort", abort));
    ASSERT_TRUE(waitOnline());
    ASSERT_TRUE(waitForReport(syncOnline, Report{0, 100, "Complete"}));
    // Every report is non-negative, so the abort had no effect on the outcome.
    for (const Report &report : reports(syncOnline))
        EXPECT_GE(report.result, 0) << report;
    EXPECT_EQ(countOf("cmd_Abort"), 0);
}

TEST_F(Sync, anAbortDuringLogOnIsAnsweredOnce)
{
    struct Row
    {
        const char *name;
        quint16 command;
    };
    // Either the log-on or its confirmation is held, so the abort arrives before any sync
    // progress, at 0.
    const Row rows[] = {{"log-on held", 1}, {"log-on confirmation held", 2}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        hub.reset();
        pages.clear();
        sim.log().clear();
        sim.faults().clearAll();
        prepare(abortTiming());
        ASSERT_FALSE(HasFatalFailure());
        Fault hold;
        hold.kind = Fault::Withhold;
        hold.nth = 1;
        sim.faults().set(0, row.command, hold);
        ASSERT_TRUE(sync());
        ASSERT_TRUE(abortWhenHeld(0, row.command));
        ASSERT_TRUE(waitForReport(syncOnline, signedCode(resultCode::aborted)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return sim.linkCount() == 0; }, waitMs));

        // The next request runs, so the aborted one has ended.
        sim.faults().clearAll();
        QVariantMap setup{{"devUID", devUID}};
        ASSERT_TRUE(hub->set(syncSetup, setup));
        ASSERT_TRUE(waitForReport(syncSetup, Report{0, 100, "Complete"}));
        // There is a single aborted report at progress 0; nothing more was reported for the
        // aborted sync, even after its held request's watch.
        EXPECT_EQ(
            reports(syncOnline), (QList<Report>{{signedCode(resultCode::aborted), 0, "Aborted"}}));
        EXPECT_EQ(status(), deviceStatus::offline);
    }
}

// The device answers and then closes the link, so the sync's next request
// meets a link that is gone: a drop at each boundary between two exchanges,
// on the first connection and after an online/offline cycle.
TEST_F(Sync, aLinkDroppedBetweenTwoExchangesEndsTheSyncWithOneFailureAndTheNextSyncSucceeds)
{
    struct Row
    {
        const char *name;
        quint16 category;
        quint16 command;
        int nth;
    };
    // One row per reply the sync receives, in order; the fault lets that reply through and then
    // closes the link.
    const Row rows[] = {
        {"after the log-on", 0, 1, 1},
        {"after the log-on confirmation", 0, 2, 1},
        {"after sync mode", 0, 4, 1},
        {"after the label", 1, 0, 1},
        {"after the dimmer dip switch", 1, 0, 2},
        {"after the dimmer editor", 1, 0, 3},
        {"after the dimmer preference", 1, 0, 4},
        {"after the current preset", 2, 0, 1},
        {"after normal mode", 0, 4, 2},
    };
    for (const bool cycled : {false, true}) {
        for (const Row &row : rows) {
            SCOPED_TRACE(std::string(row.name) + (cycled ? ", after a cycle" : ""));
            hub.reset();
            pages.clear();
            sim.log().clear();
            sim.faults().clearAll();
            prepare();
            ASSERT_FALSE(HasFatalFailure());
            // The cycled pass first runs a full online sync and goes offline, so the drop hits a
            // reconnection rather than a first connection.
            if (cycled) {
                ASSERT_TRUE(sync());
                ASSERT_TRUE(waitOnline());
                QVariantMap offline{{"devUID", devUID}};
                ASSERT_TRUE(hub->set(syncOffline, offline));
                ASSERT_TRUE(waitLinkClosed());
                // Cleared so that the helper's counts of failures and Completes cover only the
                // faulted sync and the one after it.
                pages.clear();
            }
            Fault drop;
            drop.kind = Fault::DropAfterReply;
            drop.nth = row.nth;
            sim.faults().set(row.category, row.command, drop);

            ASSERT_TRUE(sync());
            expectOneFailureThenTheNextSyncCompletes();
            // A fatal failure inside the helper only returns from the helper; stopping here keeps
            // later rows from running on a broken state.
            ASSERT_FALSE(HasFatalFailure());
        }
    }
}

// The current preset's read is held with a watch far longer than the test
// waits: the next sync can complete only when the abort ended that read.
TEST_F(Sync, anAbortDuringAFileReadEndsTheReadSoTheNextSyncIsServed)
{
    Timing timing = shortTiming(3, 3);
    // Long enough that the held read never times out while the test runs.
    timing.fileReplyWatchTicks = 100000;
    prepare(timing);
    ASSERT_FALSE(HasFatalFailure());
    Fault hold;
    hold.kind = Fault::Withhold;
    hold.nth = 1;
    sim.faults().set(2, 0, hold);
    ASSERT_TRUE(sync());
    ASSERT_TRUE(abortWhenHeld(2, 0));
    ASSERT_TRUE(waitForReport(syncOnline, signedCode(resultCode::aborted)));

    sim.faults().clearAll();
    ASSERT_TRUE(sync());
    ASSERT_TRUE(waitOnline());
    ASSERT_TRUE(waitForReport(syncOnline, Report{0, 100, "Complete"}));
    const QList<Report> ends = reports(syncOnline);
    int aborted = 0;
    for (const Report &report : ends)
        aborted += report.result == signedCode(resultCode::aborted) ? 1 : 0;
    EXPECT_EQ(aborted, 1);
    // The aborted sync logged off before the next one logged on.
    const QStringList sent = wire();
    const int logOff = logOffIndex(0);
    ASSERT_GE(logOff, 0);
    // Looks for a log-on after the first log-off; indexOf gives -1 when there is none, which fails
    // the comparison.
    EXPECT_GT(sent.indexOf(QRegularExpression("0,1 1"), logOff + 1), logOff);
}

} // namespace
