/*
 * Tests of the alert exchanges in three fixtures. AlertExchangeTest runs the worker against the
 * simulator: a delete request goes out as 0xE0, 18 and is answered with a cmd_DelAlertLog report,
 * while notifications sent as 0xE0, 17 come back as ntf_Alert reports. AlertTextTest feeds encoded
 * records straight into a notify_alert handler, with a small translator installed as the
 * catalogue, to check message text, placeholders, field mapping, dates and truncated records.
 * UnsentDeleteTest starts the delete on a session that never connected, to check that a failed
 * start is still reported.
 */
#include "codec/param.h"
#include "device/notifications.h"
#include "exchanges/alertExchanges.h"
#include "session/cmndContainer.h"
#include "simulatorTestSupport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTranslator>

#include <functional>

namespace {

// The simulator's alert list file; an unforced delete removes it, and the cases check whether it
// is still there.
const QString kAlertList = QStringLiteral("LOG:\\ALRT.LST");

using devsim::notifications::AlertRecord;

AlertRecord alert(quint32 logId, const QByteArray &text = "Fan stopped")
{
    AlertRecord record;
    record.logId = logId;
    record.text = text;
    record.code = 0x00AB0000 + logId; // untranslated: the record's text is used
    return record;
}

class AlertExchangeTest : public SimulatorTest
{
protected:
    // Queues the request and waits for the report of the same name; the default map carries a
    // sequence key that the report must echo.
    QVariantMap deleteLog(const QVariantMap &map = {{"comMngSeq_Key", "{del}"}})
    {
        queue("cmd_DelAlertLog", requestType::delAlertLog, map);
        return nextReport("cmd_DelAlertLog");
    }
};

} // namespace

TEST_F(AlertExchangeTest, ClearingTheLogRemovesTheAlertListAndReportsTheDevicesAnswer)
{
    connectWorker(fastTiming(5000));
    struct Case
    {
        const char *what;
        bool forced; // the device answers as told and changes nothing
        quint32 answer; // the reply's first parameter
        quint32 result;
        quint32 devErrCode;
    };
    // An unforced delete answers 0 and clears the list. A forced answer leaves the file alone: 5
    // still counts as ok, while the two refusals fail and echo the answer as devErrCode.
    const Case cases[] = {
        {"cleared", false, 0, code(resultCode::ok), 0},
        {"a positive answer", true, 5, code(resultCode::ok), 0},
        {"no alert list", true, 0x80000201, code(resultCode::failed), 0x80000201},
        {"another refusal", true, 0xFFFFFFFF, code(resultCode::failed), 0xFFFFFFFF},
    };
    int sent = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The list is written again for each case, because an unforced case removed it.
        ASSERT_TRUE(simulator.state().files.write(kAlertList, QByteArray(44, '\x01')));
        // Faults are cleared before each case, so a forced answer from the previous case does not
        // carry over.
        simulator.faults().clearAll();
        if (c.forced) {
            devsim::Fault fault;
            fault.code = c.answer;
            simulator.faults().set(0xE0, 18, fault);
        }
        const QVariantMap report = deleteLog();
        EXPECT_EQ(report.value("result").toUInt(), c.result);
        EXPECT_EQ(report.value("devErrCode").toUInt(), c.devErrCode);
        EXPECT_EQ(report.value("comMngSeq_Key").toString(), "{del}");
        // sent counts requests across all cases, and waitReceived waits until the device has
        // logged that many.
        ASSERT_TRUE(waitReceived(0xE0, 18, ++sent));
        const devsim::LogEntry request = received(0xE0, 18).last();
        // The request carries address code 0x8000 and a single empty block.
        EXPECT_EQ(request.addressCode, 0x8000);
        EXPECT_EQ(request.blocks, QList<QStringList>{QStringList()});
        EXPECT_EQ(simulator.state().files.contains(kAlertList), c.forced);
    }
    // Without an alert list the device answers alike.
    simulator.faults().clearAll();
    EXPECT_EQ(deleteLog().value("result").toUInt(), code(resultCode::ok));
}

TEST_F(AlertExchangeTest, AWithheldAnswerFailsAfterTheReplyWatch)
{
    // With a 20 ms timing and a Withhold fault the device never replies. The reply watch expires,
    // the report fails with replyTimeout, and no late report follows.
    connectWorker(fastTiming(20));
    devsim::Fault fault;
    fault.kind = devsim::Fault::Withhold;
    simulator.faults().set(0xE0, 18, fault);
    expectFailure(deleteLog(), code(devErrCode::replyTimeout));
    expectNoReportBefore("cmd_Marker");
}

TEST_F(AlertExchangeTest, AlertRecordsAreReportedInParameterOrderAndOthersSkipped)
{
    connectWorker(fastTiming(5000));
    AlertRecord first = alert(11, "Fan stopped/Check the fan");
    first.severity = 1;
    first.status = 0;
    first.count = 7;
    AlertRecord second = alert(12);
    second.severity = 4;
    AlertRecord third = alert(13);
    third.severity = 2;
    devsim::ParamList params = devsim::notifications::alerts({first, second, third});
    // A bare u32 is inserted between the first and second records. It is skipped, and the three
    // records are still reported in parameter order.
    params.insert(1, devsim::Param::u32(99));
    ASSERT_TRUE(simulator.sendNotification(0xE0, 17, params));

    const QVariantMap one = nextReport("ntf_Alert");
    // The text is split at the slash into message and measures. Severity 1 gives alertType 3,
    // status 0 gives enabled false, and the date uses the default locale's long format.
    const QVariantMap expected{{"alertUniqueId", 11u}, {"no", first.code},
        {"alertMsg", "Fan stopped"}, {"alertMeasures", "Check the fan"}, {"alertType", 3u},
        {"alertDateTime", QLocale().toString(first.when, QLocale::LongFormat)}, {"alertCount", 7u},
        {"enabled", false}};
    ASSERT_EQ(one.keys(), expected.keys());
    // Values are compared as text, so an int against an unsigned of the same value does not fail
    // the check.
    for (auto it = expected.begin(); it != expected.end(); ++it)
        EXPECT_EQ(one.value(it.key()).toString(), it.value().toString()) << it.key().toStdString();
    const QVariantMap two = nextReport("ntf_Alert");
    EXPECT_EQ(two.value("alertUniqueId").toUInt(), 12u);
    // Severity 4 maps to alertType 0.
    EXPECT_EQ(two.value("alertType").toUInt(), 0u);
    EXPECT_EQ(two.value("enabled"), true);
    const QVariantMap three = nextReport("ntf_Alert");
    EXPECT_EQ(three.value("alertUniqueId").toUInt(), 13u);
    EXPECT_EQ(three.value("alertType").toUInt(), 2u);
    expectNoReportBefore("cmd_Marker");
}

TEST_F(AlertExchangeTest, RecordsOfNoKnownSeverityOrCutShortAreDropped)
{
    connectWorker(fastTiming(5000));
    AlertRecord none = alert(21);
    none.severity = 0;
    AlertRecord beyond = alert(22);
    beyond.severity = 5;
    // The severity's second byte is missing: it reads as 0.
    const QByteArray cutShort = alert(23).encode().left(49);
    const QByteArray kept = alert(24).encode();
    devsim::ParamList params = devsim::notifications::alerts({none, beyond});
    params << devsim::Param::bytes(cutShort) << devsim::Param::bytes(kept);
    ASSERT_TRUE(simulator.sendNotification(0xE0, 17, params));
    // Severity 0, severity 5 and the record cut at 49 bytes are dropped, so only record 24 is
    // reported.
    EXPECT_EQ(nextReport("ntf_Alert").value("alertUniqueId").toUInt(), 24u);
    expectNoReportBefore("cmd_Marker");
}

namespace {

// The alert catalogue of these tests: a few codes with their texts.
class AlertCatalogue : public QTranslator
{
public:
    QString translate(const char *context, const char *source, const char *, int) const override
    {
        // Keyed by the code as eight-digit hex text; the cases that set code 0x101 or 0x102 get
        // these texts.
        static const QHash<QByteArray, QString> texts{
            {"0x00000101", QStringLiteral("Output ** is at *** and * rests/Lower the level")},
            {"0x00000102", QStringLiteral("Path a/b failed/Restart/Call service")},
        };
        // Any other context gets an empty string, so the handler falls back to the record's own
        // text.
        if (QLatin1String(context) != QLatin1String("QObject"))
            return QString();
        return texts.value(source);
    }
    bool isEmpty() const override { return false; }
};

// The notification handler fed crafted messages, as the worker hands them on.
class AlertTextTest : public ::testing::Test
{
protected:
    // Installed for each test and removed afterwards, so no other test sees this catalogue.
    void SetUp() override { QCoreApplication::installTranslator(&catalogue); }
    void TearDown() override { QCoreApplication::removeTranslator(&catalogue); }

    // The reports of one message holding the records as byte strings.
    QList<QVariantMap> reportsOf(const QList<QByteArray> &records, const QLocale &locale)
    {
        // Each record goes into its own ParameterData, one parameter per record, as the worker
        // hands them on.
        rcvMessageContainer message;
        message.id = receivedId::notifyAlert;
        for (const QByteArray &record : records) {
            auto *parameter = new ParameterData;
            parameter->setBytes(record.constData(), int(record.size()));
            message.parameters.append(parameter);
        }
        // Counting first means only this message's reports are collected. A fresh handler with the
        // given locale is built for each call, and onReceive is expected to return false.
        const int before = notify.count();
        notify_alert handler(&notify, nullptr, QString(), locale);
        EXPECT_FALSE(handler.onReceive(1, receivedId::notifyAlert, &message));
        QList<QVariantMap> maps;
        for (int i = before; i < notify.count(); ++i) {
            EXPECT_EQ(notify.at(i).name, "ntf_Alert");
            maps.append(notify.at(i).list.value(0));
        }
        return maps;
    }

    AlertCatalogue catalogue;
    RecordingNotify notify;
};

} // namespace

TEST_F(AlertTextTest, MessageAndMeasuresFromTheCatalogueOrTheRecord)
{
    struct Case
    {
        const char *what;
        std::function<void(AlertRecord &)> change;
        QString message;
        QString measures;
    };
    // Without a slash the whole text is both message and measures. Otherwise the split is at the
    // last slash. For code 0x101, "**" takes the first value and "***" the second, while the
    // single "*" stays. Kind 3 writes 7 and 9 as numbers; kind 2 writes letters, so 0 gives A and
    // 25 gives Z.
    const Case cases[] = {
        {"untranslated, no slash", [](AlertRecord &r) { r.text = "Fan stopped"; }, "Fan stopped",
            "Fan stopped"},
        {"untranslated, split at the last slash",
            [](AlertRecord &r) { r.text = "Fan a/b stopped/Check"; }, "Fan a/b stopped", "Check"},
        {"two runs filled, the third kept",
            [](AlertRecord &r) {
                r.code = 0x101;
                r.parameterKind = 3;
                r.first = 7;
                r.second = 9;
            },
            "Output 7 is at 9 and * rests", "Lower the level"},
        {"runs filled by the parameter kind",
            [](AlertRecord &r) {
                r.code = 0x101;
                r.parameterKind = 2;
                r.first = 0;
                r.second = 25;
            },
            "Output A is at Z and * rests", "Lower the level"},
        {"translated, split at the last slash", [](AlertRecord &r) { r.code = 0x102; },
            "Path a/b failed/Restart", "Call service"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Without a changed code, the record keeps a code with no catalogue entry, so its own text
        // is used.
        AlertRecord record = alert(1, "Own text");
        c.change(record);
        const QList<QVariantMap> maps = reportsOf({record.encode()}, QLocale::c());
        ASSERT_EQ(maps.size(), 1);
        EXPECT_EQ(maps[0].value("alertMsg").toString(), c.message);
        EXPECT_EQ(maps[0].value("alertMeasures").toString(), c.measures);
        EXPECT_EQ(maps[0].value("no").toUInt(), record.code);
    }
}

TEST_F(AlertTextTest, FieldsOfTheRecord)
{
    struct Case
    {
        const char *what;
        std::function<void(AlertRecord &)> change;
        const char *key;
        QVariant value;
    };
    // Severities 1 to 4 map to alertType 3 down to 0. Status 2 reads as enabled and status 0 as
    // not. The count and log id are checked at their largest values.
    const Case cases[] = {
        {"fault", [](AlertRecord &r) { r.severity = 1; }, "alertType", 3u},
        {"error", [](AlertRecord &r) { r.severity = 2; }, "alertType", 2u},
        {"warning", [](AlertRecord &r) { r.severity = 3; }, "alertType", 1u},
        {"information", [](AlertRecord &r) { r.severity = 4; }, "alertType", 0u},
        {"occurring", [](AlertRecord &r) { r.status = 2; }, "enabled", true},
        {"resolved", [](AlertRecord &r) { r.status = 0; }, "enabled", false},
        {"count", [](AlertRecord &r) { r.count = 65535; }, "alertCount", 65535u},
        {"log id", [](AlertRecord &r) { r.logId = 0xFEDCBA98; }, "alertUniqueId", 0xFEDCBA98u},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        AlertRecord record = alert(1);
        c.change(record);
        const QList<QVariantMap> maps = reportsOf({record.encode()}, QLocale::c());
        ASSERT_EQ(maps.size(), 1);
        EXPECT_EQ(maps[0].value(c.key), c.value);
    }
}

namespace {

// The record's date and time fields written directly: the simulator's record
// takes only valid ones.
QByteArray withDateTime(QByteArray record, quint16 year, quint8 month, quint8 day, quint8 hour,
    quint8 minute, quint8 second)
{
    // The year is big-endian at bytes 60 and 61, so 2024 = 0x07E8 is written as 0x07, 0xE8. Month
    // and day go at 62 and 63, and hour, minute and second at 65 to 67; byte 64 is left alone.
    record[60] = char(year >> 8);
    record[61] = char(year & 0xFF);
    record[62] = char(month);
    record[63] = char(day);
    record[65] = char(hour);
    record[66] = char(minute);
    record[67] = char(second);
    return record;
}

} // namespace

// A locale whose short date has a two-digit year would read a short date text
// back in the wrong century.
TEST_F(AlertTextTest, DateAndTimeKeepTheirCenturyAndInvalidOnesGiveNoText)
{
    // The US English short date must have a two-digit year, or this test could not show a century
    // lost through a short date.
    const QLocale twoDigitYears(QLocale::English, QLocale::UnitedStates);
    ASSERT_TRUE(twoDigitYears.dateFormat(QLocale::ShortFormat).contains("yy"));
    ASSERT_FALSE(twoDigitYears.dateFormat(QLocale::ShortFormat).contains("yyyy"));
    struct Case
    {
        const char *what;
        quint16 year;
        quint8 month, day, hour, minute, second;
        QDateTime expected; // invalid: an empty text
    };
    const Case cases[] = {
        {"2024", 2024, 3, 5, 14, 7, 9, QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9))},
        {"a leap day of 2000", 2000, 2, 29, 23, 59, 59,
            QDateTime(QDate(2000, 2, 29), QTime(23, 59, 59))},
        {"month 0", 2024, 0, 5, 14, 7, 9, QDateTime()},
        {"day 32", 2024, 1, 32, 14, 7, 9, QDateTime()},
        {"hour 24", 2024, 3, 5, 24, 0, 0, QDateTime()},
        {"second 60", 2024, 3, 5, 14, 7, 60, QDateTime()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray record
            = withDateTime(alert(1).encode(), c.year, c.month, c.day, c.hour, c.minute, c.second);
        const QList<QVariantMap> maps = reportsOf({record}, twoDigitYears);
        ASSERT_EQ(maps.size(), 1);
        const QString text = maps[0].value("alertDateTime").toString();
        // An invalid date or time gives an empty text rather than a shifted date.
        if (!c.expected.isValid()) {
            EXPECT_EQ(text, QString());
            continue;
        }
        // The full year must appear in the text, so 2000 cannot become 1900 or 2100.
        EXPECT_TRUE(text.contains(QString::number(c.year))) << text.toStdString();
        EXPECT_EQ(text, twoDigitYears.toString(c.expected, QLocale::LongFormat));
    }
}

TEST_F(AlertTextTest, ARecordIsReadWithinItsOwnParameter)
{
    // A record that ends inside its text: the text stops there, every field
    // after it reads as 0 and the record is dropped.
    QByteArray full = alert(1, QByteArray(36, 'y')).encode();
    // Unused fields after a text without its zero must not run on into it.
    full.replace(40, 4, "ZZZZ");
    // Each length up to 49 ends before the severity's second byte, so every one of these records
    // is dropped.
    for (int length : {0, 3, 20, 40, 44, 48, 49}) {
        SCOPED_TRACE(length);
        EXPECT_TRUE(reportsOf({full.left(length)}, QLocale::c()).isEmpty());
    }
    // 50 bytes hold the severity; what follows reads as zeros.
    const QList<QVariantMap> maps = reportsOf({full.left(50)}, QLocale::c());
    // At 50 bytes the record is reported with its full 36-byte text, and the code, count, status
    // and date all read as zero.
    ASSERT_EQ(maps.size(), 1);
    EXPECT_EQ(maps[0].value("alertMsg").toString(), QString(36, 'y'));
    EXPECT_EQ(maps[0].value("no").toUInt(), 0u);
    EXPECT_EQ(maps[0].value("alertCount").toUInt(), 0u);
    EXPECT_EQ(maps[0].value("enabled"), false);
    EXPECT_EQ(maps[0].value("alertDateTime").toString(), QString());
}

namespace {

// The exchange started on a session that is not open.
class UnsentDeleteTest : public ::testing::Test
{
protected:
    // Manual ticks mean nothing runs by time, and the client is never connected, so the session
    // cannot send.
    Timing timing = manualTicks();
    TcpClient client{timing};
    RecordingRx received;
    deviceInterface session{&client, &received, timing};
    RecordingNotify notify;
};

} // namespace

// The operation waiting for the answer ignores an abort: it must hear that
// nothing went out.
TEST_F(UnsentDeleteTest, AStartThatCannotSendIsReported)
{
    seq_delAlertLog exchange(&notify, &session, QStringLiteral("cmd_DelAlertLog"));
    cmndContainer request;
    request.parameters = {{"comMngSeq_Key", "{del}"}};
    // start returns false, yet it still emits one report: a failure with devErrCode 0 and the
    // sequence key echoed back.
    EXPECT_FALSE(exchange.start(0, requestType::delAlertLog, &request));
    ASSERT_EQ(notify.count(), 1);
    EXPECT_EQ(notify.at(0).name, "cmd_DelAlertLog");
    const QVariantMap report = notify.at(0).list.value(0);
    expectFailure(report, 0);
    EXPECT_EQ(report.value("comMngSeq_Key").toString(), "{del}");
}
