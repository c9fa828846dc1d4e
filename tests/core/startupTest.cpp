#include "deviceApplication.h"

#include <QLocale>
#include <QTranslator>

#include <gtest/gtest.h>

#include <ostream>

namespace {

using startupMap = QMap<QString, QString>;

struct ParseRow
{
    const char *name;
    QStringList arguments;
    bool parsed;
    startupMap startup;
};

void PrintTo(const ParseRow &row, std::ostream *out)
{
    *out << row.name;
}

class ParseCommandLine : public testing::TestWithParam<ParseRow>
{
};

TEST_P(ParseCommandLine, turnsArgumentsIntoTheStartupMap)
{
    const ParseRow &row = GetParam();
    startupMap startup;
    EXPECT_EQ(deviceApplication::parseCommandLine(row.arguments, startup), row.parsed);
    if (row.parsed) {
        EXPECT_EQ(startup, row.startup);
    }
}

const QString program = QStringLiteral("/opt/editor/QAD2470.exe");
const QStringList complete = {program, "id=A", "label=M", "native=extFileDir=X", "work=", "port=7"};
const startupMap completeMap = {{"devUID", "A"}, {"devModel", "M"}, {"native", "extFileDir=X"},
    {"wkFolder", ""}, {"port", "7"}};

startupMap withPort(const QString &port)
{
    startupMap map = completeMap;
    map["port"] = port;
    return map;
}

INSTANTIATE_TEST_SUITE_P(Rows, ParseCommandLine,
    testing::Values(ParseRow{"complete", complete, true, completeMap},
        ParseRow{"laterKeyWins",
            QStringList(complete) << "port=1"
                                  << "port=2",
            true, withPort("2")},
        ParseRow{"valueKeepsFurtherEquals",
            {program, "id=A", "label=M", "native=extFileDir=X", "work=", "port=a=b,c"}, true,
            withPort("a=b,c")},
        ParseRow{"missingWork", {program, "id=A", "label=M", "native=extFileDir=X", "port=7"},
            false, {}},
        ParseRow{"workWithoutEqualsIsEmpty",
            {program, "id=A", "label=M", "native=extFileDir=X", "work", "port=7"}, true,
            completeMap},
        ParseRow{"keysAreCaseSensitive",
            {program, "ID=A", "label=M", "native=extFileDir=X", "work=", "port=7"}, false, {}},
        ParseRow{"extraArgumentsIgnored",
            QStringList(complete) << "verbose"
                                  << "=empty"
                                  << "x=y",
            true, completeMap},
        ParseRow{"onlyTheProgram", {program}, false, {}}, ParseRow{"nothing", {}, false, {}},
        ParseRow{"allEmpty", {program, "id=", "label=", "native=", "work=", "port="}, true,
            startupMap{
                {"devUID", ""}, {"devModel", ""}, {"native", ""}, {"wkFolder", ""}, {"port", ""}}}),
    [](const testing::TestParamInfo<ParseRow> &info) { return std::string(info.param.name); });

QString translated(const QString &resource, const char *key)
{
    QTranslator translator;
    if (!translator.load(resource))
        return QStringLiteral("<not loaded>");
    return translator.translate("QObject", key);
}

TEST(Translations, messageAndAlertResourcesFollowTheSystemLanguage)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(translated(":/Message", "Sync:ConnectError"), "Could not connect to the device.");
    EXPECT_TRUE(translated(":/Alert", "0x00000014")
                    .startsWith("The current preset saved in internal memory has been lost./"));
    EXPECT_EQ(translated(":/Message", "No:SuchKey"), QString());

    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    EXPECT_EQ(translated(":/Message", "Sync:ConnectError"),
        QString::fromUtf8("機器に接続できませんでした。"));
    const QString alert = translated(":/Alert", "0x00000014");
    EXPECT_EQ(alert.count('/'), 1);
    EXPECT_FALSE(alert.startsWith("The current preset")) << alert.toStdString();
    QLocale::setDefault(saved);
}

} // namespace
