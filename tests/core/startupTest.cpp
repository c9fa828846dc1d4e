/*
 * Checks deviceApplication::parseCommandLine row by row. Each ParseRow gives an argument list,
 * whether parsing should succeed, the startup map expected on success and the warning lines a
 * messageLog catches while it runs. The rows map the keys id, label, native, work and port to
 * devUID, devModel, native, wkFolder and port, and cover repeated and unknown arguments, missing
 * keys and ports outside 1 to 65535. A separate test loads the :/Message and :/Alert translation
 * resources under two default locales.
 */
#include "deviceApplication.h"
#include "messageLog.h"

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
    QStringList messages; // the warning lines, in order
};

// Lets googletest print a failing row by its name rather than as raw bytes.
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
    messageLog messages;
    startupMap startup;
    // The map is compared only when parsing succeeds; the warning lines are compared for every
    // row.
    EXPECT_EQ(deviceApplication::parseCommandLine(row.arguments, startup), row.parsed);
    if (row.parsed) {
        EXPECT_EQ(startup, row.startup);
    }
    EXPECT_EQ(messages.lines(), row.messages);
}

const QString program = QStringLiteral("/opt/editor/QAD2470.exe");
// The first element is the program path, which the parser must not treat as an argument, as the
// onlyTheProgram row shows; "work=" maps to an empty wkFolder.
const QStringList complete = {program, "id=A", "label=M", "native=extFileDir=X", "work=", "port=7"};
const startupMap completeMap = {{"devUID", "A"}, {"devModel", "M"}, {"native", "extFileDir=X"},
    {"wkFolder", ""}, {"port", "7"}};

startupMap withPort(const QString &port)
{
    startupMap map = completeMap;
    map["port"] = port;
    return map;
}

QStringList withPortArgument(const QString &port)
{
    QStringList arguments = complete;
    arguments.last() = "port=" + port;
    return arguments;
}

// One line per key, in the order given, which must match the order the parser reports them.
QStringList missing(const QStringList &keys)
{
    QStringList lines;
    for (const QString &key : keys)
        lines << "deviceApplication::parseCommandLine() missing argument : " + key;
    return lines;
}

QStringList badPort(const QString &port)
{
    return {"deviceApplication::parseCommandLine() bad port : " + port};
}

const QStringList allKeys = {"id", "label", "native", "work", "port"};

// The rows show that a repeated key keeps its last value, a value keeps any further '=', a bare
// "work" means empty, and a missing key is reported before the port is checked (port=0 brings no
// bad-port line there). 4294967303 is 2^32 + 7, so a parser that wrapped it to 32 bits would
// accept it as 7. The last lambda names each instance after its row.
INSTANTIATE_TEST_SUITE_P(Rows, ParseCommandLine,
    testing::Values(ParseRow{"complete", complete, true, completeMap, {}},
        ParseRow{"laterKeyWins",
            QStringList(complete) << "port=1"
                                  << "port=2",
            true, withPort("2"), {}},
        ParseRow{"valueKeepsFurtherEquals",
            {program, "id=A", "label=a=b,c", "native=extFileDir=X", "work=", "port=7"}, true,
            [] {
                startupMap map = completeMap;
                map["devModel"] = "a=b,c";
                return map;
            }(),
            {}},
        ParseRow{"missingWork", {program, "id=A", "label=M", "native=extFileDir=X", "port=7"},
            false, {}, missing({"work"})},
        ParseRow{"workWithoutEqualsIsEmpty",
            {program, "id=A", "label=M", "native=extFileDir=X", "work", "port=7"}, true,
            completeMap, {}},
        ParseRow{"keysAreCaseSensitive",
            {program, "ID=A", "label=M", "native=extFileDir=X", "work=", "port=7"}, false, {},
            missing({"id"})},
        ParseRow{"extraArgumentsIgnored",
            QStringList(complete) << "verbose"
                                  << "=empty"
                                  << "x=y",
            true, completeMap, {}},
        ParseRow{"onlyTheProgram", {program}, false, {}, missing(allKeys)},
        ParseRow{"nothing", {}, false, {}, missing(allKeys)},
        ParseRow{"everyMissingOneIsNamed", {program, "label=M", "work="}, false, {},
            missing({"id", "native", "port"})},
        ParseRow{"aMissingArgumentIsNamedBeforeABadPort", {program, "id=A", "port=0"}, false, {},
            missing({"label", "native", "work"})},
        ParseRow{"emptyValuesButThePort", {program, "id=", "label=", "native=", "work=", "port=1"},
            true,
            startupMap{
                {"devUID", ""}, {"devModel", ""}, {"native", ""}, {"wkFolder", ""}, {"port", "1"}},
            {}},
        ParseRow{"highestPort", withPortArgument("65535"), true, withPort("65535"), {}},
        ParseRow{"portWithLeadingZeros", withPortArgument("00080"), true, withPort("00080"), {}},
        ParseRow{
            "portWithoutEquals", QStringList(complete.mid(0, 5)) << "port", false, {}, badPort("")},
        ParseRow{"emptyPort", withPortArgument(""), false, {}, badPort("")},
        ParseRow{"portNotANumber", withPortArgument("abc"), false, {}, badPort("abc")},
        ParseRow{"portZero", withPortArgument("0"), false, {}, badPort("0")},
        ParseRow{"portOneAboveTheRange", withPortArgument("65536"), false, {}, badPort("65536")},
        ParseRow{"portFarAboveTheRange", withPortArgument("99999"), false, {}, badPort("99999")},
        ParseRow{"portNegative", withPortArgument("-1"), false, {}, badPort("-1")},
        ParseRow{"portWithSign", withPortArgument("+7"), false, {}, badPort("+7")},
        ParseRow{"portWithBlanks", withPortArgument(" 7 "), false, {}, badPort(" 7 ")},
        ParseRow{"portWithTrailingText", withPortArgument("7x"), false, {}, badPort("7x")},
        ParseRow{"portBeyondThirtyTwoBits", withPortArgument("4294967303"), false, {},
            badPort("4294967303")}),
    [](const testing::TestParamInfo<ParseRow> &info) { return std::string(info.param.name); });

// Returns a marker when the resource cannot be loaded, so that case fails with a recognisable
// value; a key the file lacks gives an empty string.
QString translated(const QString &resource, const char *key)
{
    QTranslator translator;
    if (!translator.load(resource))
        return QStringLiteral("<not loaded>");
    return translator.translate("QObject", key);
}

TEST(Translations, messageAndAlertResourcesFollowTheSystemLanguage)
{
    // EXPECT failures do not return, so the locale saved here is always restored at the end.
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
    // The Japanese alert must keep exactly one '/', the separator the English text also has.
    EXPECT_EQ(alert.count('/'), 1);
    EXPECT_FALSE(alert.startsWith("The current preset")) << alert.toStdString();
    QLocale::setDefault(saved);
}

} // namespace
