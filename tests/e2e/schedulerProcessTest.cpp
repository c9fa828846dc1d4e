// Scheduler events written and read by a page through the real process in
// two time zones: the texts are the device's wall-clock texts, so an hour
// that daylight saving skips or repeats where the computer is stays as the
// page gave it.

#include "pagesOnlineFixture.h"

#include <QDomDocument>
#include <QFile>
#include <QJsonArray>

namespace {

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool overwrite(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(bytes) == bytes.size();
}

struct zoneRow
{
    const char *name;
    const char *zone;
    quint16 linkPort;
};

void PrintTo(const zoneRow &row, std::ostream *out)
{
    *out << row.zone;
}

class SchedulerProcess : public PagesOnline, public testing::WithParamInterface<zoneRow>
{
protected:
    // Sets the events and expects them answered and read back as given.
    void setAndReadBack(const QString &command, const QJsonArray &events)
    {
        const QList<QJsonObject> set = exchange(command, QStringLiteral("set_scheduler_reply"));
        ASSERT_EQ(set.size(), 1);
        EXPECT_EQ(set.first().value("result").toString(), "ok") << stderrText();
        EXPECT_EQ(set.first().value("actions").toArray(), events);

        const QList<QJsonObject> get
            = exchange(R"(<cmd cmd="get_scheduler"/>)", QStringLiteral("get_scheduler_reply"));
        ASSERT_EQ(get.size(), 1);
        EXPECT_EQ(get.first().value("result").toString(), "ok");
        EXPECT_EQ(get.first().value("guid").toString(), processId);
        EXPECT_EQ(get.first().value("actions").toArray(), events);
    }
};

TEST_P(SchedulerProcess, hoursDaylightSavingSkipsOrRepeatsReadBackUnchanged)
{
    editorsim::EditorSimulator::Options started = options(GetParam().linkPort, processId);
    started.environment.insert(QStringLiteral("TZ"), QString::fromLatin1(GetParam().zone));
    start(started);
    ASSERT_FALSE(HasFatalFailure());
    openPage();
    ASSERT_FALSE(HasFatalFailure());

    // 29 March 2015 skipped 02:00-03:00 in Berlin; 25 October 2015 had it twice.
    const QJsonArray events{QJsonObject{{"no", "1"}, {"label", "Skipped"}, {"color", "#ff0000"},
                                {"action", "Preset Recall"}, {"val", "1"}, {"type", "0"},
                                {"time", "2015,3,29,2,30,0"}, {"excepts", QJsonArray()}},
        QJsonObject{{"no", "2"}, {"label", "Repeated"}, {"color", "#00ff00"}, {"action", "GPI Out"},
            {"val", "0,1,2"}, {"type", "1"}, {"time", "*,10,25,2,30,0"},
            {"excepts", QJsonArray{QJsonObject{{"type", "4"}, {"val", "2015,10,25"}}}}}};
    setAndReadBack(
        R"(<cmd cmd="set_scheduler">)"
        R"(<a no="1" label="Skipped" color="#ff0000" action="Preset Recall" val="1" type="0" time="2015,3,29,2,30,0"/>)"
        R"(<a no="2" label="Repeated" color="#00ff00" action="GPI Out" val="0,1,2" type="1" time="*,10,25,2,30,0">)"
        R"(<x type="4" val="2015,10,25"/></a></cmd>)",
        events);
    ASSERT_FALSE(HasFatalFailure());

    // A day that never occurs is refused and changes nothing.
    const QList<QJsonObject> refused = exchange(
        R"(<cmd cmd="set_scheduler">)"
        R"(<a no="1" label="Never" color="#ff0000" action="Preset Recall" val="1" type="0" time="2015,2,29,2,30,0"/>)"
        R"(</cmd>)",
        QStringLiteral("set_scheduler_reply"));
    ASSERT_EQ(refused.size(), 1);
    EXPECT_EQ(refused.first().value("result").toString(), "ng");
    const QList<QJsonObject> again
        = exchange(R"(<cmd cmd="get_scheduler"/>)", QStringLiteral("get_scheduler_reply"));
    ASSERT_EQ(again.size(), 1);
    EXPECT_EQ(again.first().value("actions").toArray(), events);
    closeAndWait();
}

// An event at 8:05 written zero padded, as a page writes it, is stored and
// read back as it was written.
TEST_F(SchedulerProcess, anEventWrittenZeroPaddedIsStoredAndReadBack)
{
    startProcess(41472);
    openPage();
    ASSERT_FALSE(HasFatalFailure());
    setAndReadBack(
        R"(<cmd cmd="set_scheduler">)"
        R"(<a no="1" label="Morning" color="#ff0000" action="Preset Recall" val="1" type="6" time="*,*,*,08,05,00"/>)"
        R"(</cmd>)",
        QJsonArray{QJsonObject{{"no", "1"}, {"label", "Morning"}, {"color", "#ff0000"},
            {"action", "Preset Recall"}, {"val", "1"}, {"type", "6"}, {"time", "*,*,*,08,05,00"},
            {"excepts", QJsonArray()}}});
    closeAndWait();
}

// The schedule file is not part of the project: a project loads whatever
// the file beside it holds. While the file is there but no schedule can be
// read from it, "get_scheduler" answers "ng" rather than an empty schedule,
// until "set_scheduler" replaces it.
TEST_F(SchedulerProcess, aDamagedScheduleFileFailsTheReadButNotTheProjectLoad)
{
    startProcess(41473);
    openPage();
    ASSERT_FALSE(HasFatalFailure());
    const QString setMorning = QStringLiteral(
        R"(<cmd cmd="set_scheduler">)"
        R"(<a no="1" label="Morning" color="#ff0000" action="Preset Recall" val="1" type="6" time="*,*,*,08,05,00"/>)"
        R"(</cmd>)");
    const QJsonArray events{QJsonObject{{"no", "1"}, {"label", "Morning"}, {"color", "#ff0000"},
        {"action", "Preset Recall"}, {"val", "1"}, {"type", "6"}, {"time", "*,*,*,08,05,00"},
        {"excepts", QJsonArray()}}};
    setAndReadBack(setMorning, events);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(resultOf(QStringLiteral("save_project")), "ok");
    const QString schedulePath
        = work.filePath(QStringLiteral("work/%1/scheduler.xml").arg(processId));
    const QByteArray schedule = contentOf(schedulePath);
    ASSERT_FALSE(schedule.isEmpty());
    const QByteArray saved = contentOf(projectFile(processId));

    // The project as saved, but with input 1 assigned: whether a load took
    // it shows in the next save.
    QDomDocument edited;
    ASSERT_TRUE(edited.setContent(saved));
    const QDomNodeList inputs = edited.elementsByTagName(QStringLiteral("gpiIn"));
    for (int i = 0; i < inputs.size(); ++i) {
        QDomElement input = inputs.item(i).toElement();
        if (input.attribute(QStringLiteral("chNo")) == QLatin1String("1")) {
            input.setAttribute(QStringLiteral("gpiAssign"), QStringLiteral("6"));
            input.setAttribute(QStringLiteral("gpiTerminal"), QStringLiteral("1"));
        }
    }
    const auto inputOneAssigned = [&] {
        QDomDocument document;
        if (!document.setContent(contentOf(projectFile(processId))))
            return false;
        const QDomNodeList all = document.elementsByTagName(QStringLiteral("gpiIn"));
        for (int i = 0; i < all.size(); ++i) {
            const QDomElement input = all.item(i).toElement();
            if (input.attribute(QStringLiteral("chNo")) == QLatin1String("1"))
                return input.attribute(QStringLiteral("gpiAssign")) == QLatin1String("6");
        }
        return false;
    };
    const auto getScheduler = [&] {
        const QList<QJsonObject> get
            = exchange(R"(<cmd cmd="get_scheduler"/>)", QStringLiteral("get_scheduler_reply"));
        return get.value(0);
    };

    const struct
    {
        const char *name;
        QByteArray bytes;
    } damaged[] = {
        {"no XML", schedule.left(schedule.size() / 2)},
        {"an event without its label", QByteArray(schedule).replace(R"( name="Morning")", "")},
        {"an action past the table",
            QByteArray(schedule).replace(R"(scdAssign="1")", R"(scdAssign="9")")},
    };
    for (const auto &row : damaged) {
        SCOPED_TRACE(row.name);
        ASSERT_NE(row.bytes, schedule);
        // The project as saved first, so that the edited one shows its load.
        ASSERT_TRUE(overwrite(projectFile(processId), saved));
        ASSERT_EQ(resultOf(QStringLiteral("load_project")), "ok");
        ASSERT_TRUE(overwrite(projectFile(processId), edited.toByteArray()));
        ASSERT_TRUE(overwrite(schedulePath, row.bytes));
        EXPECT_EQ(resultOf(QStringLiteral("load_project")), "ok") << stderrText();
        EXPECT_EQ(contentOf(schedulePath), row.bytes);
        const QJsonObject unreadable = getScheduler();
        EXPECT_EQ(unreadable.value("result").toString(), "ng");
        EXPECT_EQ(unreadable.value("actions").toArray(), QJsonArray());
        EXPECT_EQ(getScheduler().value("result").toString(), "ng");
        ASSERT_EQ(resultOf(QStringLiteral("save_project")), "ok");
        EXPECT_TRUE(inputOneAssigned());

        setAndReadBack(setMorning, events);
        ASSERT_FALSE(HasFatalFailure());
    }
    closeAndWait();
}

INSTANTIATE_TEST_SUITE_P(zones, SchedulerProcess,
    testing::Values(zoneRow{"Berlin", "Europe/Berlin", 41470}, zoneRow{"UTC", "UTC", 41471}),
    [](const testing::TestParamInfo<zoneRow> &info) { return std::string(info.param.name); });

} // namespace
