// Meters against the real process: the device simulator streams the meters of
// the model's meter component, the editor simulator registers it and reads
// the meter documents on the state channel.

#include "codec/meterValue.h"
#include "pagesOnlineFixture.h"

#include <QSet>

using namespace editorsim;

namespace {

// The model's meter component: twelve meters, always on the finest scale.
constexpr quint16 meterMem = 0;
constexpr quint32 meterCpt = 20001;
constexpr int meterCount = 12;
const QString meterId = QStringLiteral("QAD-P1/0/20001/LevelMeter_%1");

class MetersOnline : public PagesOnline
{
protected:
    void SetUp() override
    {
        PagesOnline::SetUp();
        // Faster than any period the editor may ask for, so the process's
        // batches set the pace.
        sim.state().meterCycleMs = 10;
        QList<devsim::MeterValue> values(meterCount);
        values[0] = {1542, 4095};
        values[1] = {4095, 1542};
        sim.state().meters.set(meterMem, meterCpt, values);
    }

    void sendAndWaitForReply(const HostMessage &message)
    {
        const QString reply = message.value(QStringLiteral("command")) + QStringLiteral("_reply");
        ASSERT_TRUE(editor.send({message}));
        ASSERT_TRUE(editor.waitFor(
            [&] {
                const QList<HostMessage> &messages = editor.link().messages();
                return std::any_of(messages.cbegin(), messages.cend(), [&](const HostMessage &m) {
                    return m.value(QStringLiteral("command")) == reply;
                });
            },
            kAnswerWithin))
            << stderrText();
    }

    void registMeters()
    {
        sendAndWaitForReply({{QStringLiteral("command"), QStringLiteral("regist_prm")},
            {QStringLiteral("id"), QStringLiteral("EDITOR/0/20001")}});
        EXPECT_EQ(editor.link().messages().last().value(QStringLiteral("result")), "ok");
    }

    // Meter documents from `from` on that hold meter items.
    QList<MeterDocument> withItems(int from) const
    {
        QList<MeterDocument> found;
        for (const MeterDocument &document : editor.link().meterDocuments().mid(from)) {
            if (!document.messages.isEmpty())
                found << document;
        }
        return found;
    }

    bool waitForDocumentsWithItems(int from, int count)
    {
        return editor.waitFor([&] { return withItems(from).size() >= count; }, 4 * kAnswerWithin);
    }

    int meterDocumentCount() const { return int(editor.link().meterDocuments().size()); }

    // The mean time between the documents, after letting two go by under the
    // period set before.
    double meanIntervalMs(int count)
    {
        const int from = meterDocumentCount();
        EXPECT_TRUE(waitForDocumentsWithItems(from, count + 3)) << stderrText();
        const QList<MeterDocument> documents = withItems(from).mid(2);
        if (documents.size() < 2)
            return 0;
        return double(documents.last().atMs - documents.first().atMs)
            / double(documents.size() - 1);
    }

    void setMeterInterval(const QString &value)
    {
        ASSERT_TRUE(editor.send({{{QStringLiteral("command"), QStringLiteral("set_meter_interval")},
            {QStringLiteral("id"), QStringLiteral("EDITOR")}, {QStringLiteral("value"), value}}}));
    }

    // The index of the first native notification of `event` from frame
    // `from` on, among the frames of channels 0 and 2; -1 when none came.
    int frameOfEvent(const QString &event, int from = 0) const
    {
        const QList<ReceivedFrame> &frames = editor.link().frames();
        for (int i = from; i < frames.size(); ++i) {
            QList<HostMessage> messages;
            if (frames[i].channel != quint8(Channel::Documents)
                || !readControlCommands(frames[i].payload, messages))
                continue;
            for (const HostMessage &message : messages) {
                if (message.value(QStringLiteral("command")) == QLatin1String("native_notify")
                    && message.value(QStringLiteral("value")) == event)
                    return i;
            }
        }
        return -1;
    }
};

TEST_F(MetersOnline, registeredMetersReachTheEditorConvertedAndAtTheAskedPeriod)
{
    goOnline(41220);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_GE(frameOfEvent(QStringLiteral("command=status_changed,state=2")), 0);
    registMeters();
    ASSERT_TRUE(waitForDocumentsWithItems(0, 1)) << stderrText();

    const MeterDocument first = withItems(0).first();
    ASSERT_EQ(first.messages.size(), meterCount);
    QMap<QString, HostMessage> byId;
    for (const HostMessage &message : first.messages) {
        EXPECT_EQ(message.value(QStringLiteral("command")), "meter");
        EXPECT_EQ(message.value(QStringLiteral("enable")), "1");
        for (const char *key : {"value", "peak"}) {
            double position = -1;
            EXPECT_TRUE(readMeterValue(message.value(QString::fromLatin1(key)), position))
                << key << " " << message.value(QString::fromLatin1(key)).toStdString();
            EXPECT_TRUE(position >= 0 && position <= 1);
        }
        byId.insert(message.value(QStringLiteral("id")), message);
    }
    ASSERT_EQ(byId.size(), meterCount);
    EXPECT_EQ(byId.value(meterId.arg(0)).value("value"), "0.00869565");
    EXPECT_EQ(byId.value(meterId.arg(0)).value("peak"), "0.982609");
    EXPECT_EQ(byId.value(meterId.arg(1)).value("value"), "0.982609");
    EXPECT_EQ(byId.value(meterId.arg(1)).value("peak"), "0.00869565");
    EXPECT_EQ(byId.value(meterId.arg(11)).value("value"), "0");

    // Asked for 10 ms, the editor still gets no more than one document per
    // 30 ms; asked for 100 ms, about one per 100 ms.
    setMeterInterval(QStringLiteral("10"));
    const double fast = meanIntervalMs(20);
    EXPECT_GE(fast, 27.0);
    setMeterInterval(QStringLiteral("100"));
    const double slow = meanIntervalMs(20);
    EXPECT_GE(slow, 85.0);
    EXPECT_LE(slow, 250.0);
    EXPECT_TRUE(editor.link().problems().isEmpty())
        << editor.link().problems().join('\n').toStdString();
    closeAndWait();
}

TEST_F(MetersOnline, goingOfflineTellsTheStatusThenZeroesEveryRegisteredMeter)
{
    goOnline(41221);
    ASSERT_FALSE(HasFatalFailure());
    registMeters();
    ASSERT_TRUE(waitForDocumentsWithItems(0, 1)) << stderrText();

    const int framesBefore = int(editor.link().frames().size());
    EXPECT_EQ(
        exchange(R"(<cmd cmd="offline"/>)", QStringLiteral("offline_reply")).last().value("result"),
        "ok");
    const QString offline = QStringLiteral("command=status_changed,state=1");
    ASSERT_TRUE(
        editor.waitFor([&] { return frameOfEvent(offline, framesBefore) >= 0; }, kAnswerWithin));
    const int statusFrame = frameOfEvent(offline, framesBefore);
    auto zerosAfterStatus = [&] {
        QList<HostMessage> zeros;
        for (const MeterDocument &document : editor.link().meterDocuments()) {
            if (document.framesBefore > statusFrame && !document.messages.isEmpty()) {
                EXPECT_EQ(document.messages.size(), 1);
                zeros << document.messages;
            }
        }
        return zeros;
    };
    ASSERT_TRUE(
        editor.waitFor([&] { return zerosAfterStatus().size() >= meterCount; }, kAnswerWithin))
        << stderrText();
    QSet<QString> ids;
    for (const HostMessage &zero : zerosAfterStatus()) {
        EXPECT_EQ(zero,
            (HostMessage{{"command", "meter"}, {"enable", "1"},
                {"id", zero.value(QStringLiteral("id"))}, {"peak", "0"}, {"value", "0"}}));
        ids.insert(zero.value(QStringLiteral("id")));
    }
    EXPECT_EQ(ids.size(), meterCount);
    EXPECT_TRUE(ids.contains(meterId.arg(11)));

    EXPECT_EQ(zerosAfterStatus().size(), meterCount);

    // Nothing but the zeros while offline. Taken online again, the device
    // streams anew; the first meter items come only after the status that
    // tells it, so none came between.
    const int documents = meterDocumentCount();
    const int framesOffline = int(editor.link().frames().size());
    takeOnline();
    ASSERT_FALSE(HasFatalFailure());
    const QString online = QStringLiteral("command=status_changed,state=2");
    ASSERT_TRUE(
        editor.waitFor([&] { return frameOfEvent(online, framesOffline) >= 0; }, kAnswerWithin));
    const int onlineFrame = frameOfEvent(online, framesOffline);
    ASSERT_TRUE(waitForDocumentsWithItems(documents, 1)) << stderrText();
    for (const MeterDocument &document : withItems(documents))
        EXPECT_GT(document.framesBefore, onlineFrame);
    closeAndWait();
}

} // namespace
