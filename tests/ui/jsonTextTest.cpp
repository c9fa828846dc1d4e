/*
 * Tests for the JSON text helpers: escaping, labels, joining array items, and jsonReply, which
 * fills a template's numbered placeholders. jsonReply's text() escapes its value, and raw()
 * inserts its value as it stands. Most checks build a reply, parse it with parsed(), and compare
 * the parsed value with the input. A placeholder count that does not match the value count is
 * reported through messageLog.
 */
#include "jsonText.h"
#include "messageLog.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// A parse error records a failure but does not stop the test. The invalid document then gives an
// empty object, so later value() lookups return empty strings.
QJsonObject parsed(const QString &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError)
        << error.errorString().toStdString() << " in " << text.toStdString();
    return document.object();
}

TEST(JsonEscape, escapesWhatWouldEndOrBreakAString)
{
    const std::pair<QString, QString> rows[] = {
        {"plain text", "plain text"},
        {"say \"hi\"", "say \\\"hi\\\""},
        {"C:\\folder\\", "C:\\\\folder\\\\"},
        {QString("a\nb\tc\rd"), "a\\u000ab\\u0009c\\u000dd"},
        {QString(QChar(0x01)) + QChar(0x1f), "\\u0001\\u001f"},
        {QString(QChar(0)), "\\u0000"},
        {QString::fromUtf8("Zone \xc3\xa9t\xc3\xa9 \x7f"),
            QString::fromUtf8("Zone \xc3\xa9t\xc3\xa9 \x7f")},
        {"50% %1", "50% %1"},
        {"", ""},
    };
    for (const auto &[in, out] : rows) {
        SCOPED_TRACE(in.toStdString());
        EXPECT_EQ(jsonEscape(in), out);
        // Whatever the text, a reply carrying it parses and gives it back.
        EXPECT_EQ(parsed(jsonReply(R"({"v":"%1"})").text(in).toString()).value("v").toString(), in);
    }
}

// Labels keep the pages' convention: a quote travels as "&quot;", which the
// page turns back; a backslash and a control character are escaped for JSON.
TEST(JsonLabel, aLabelWithQuoteBackslashAndControlCharacterGivesValidJson)
{
    const std::pair<QString, QString> rows[] = {
        {QString("Lobby \"A\" \\ 1") + QChar(0x07),
            QString("Lobby &quot;A&quot; \\ 1") + QChar(0x07)},
        {"already &quot;quoted&quot;", "already &quot;quoted&quot;"},
        {"\\\"", "\\&quot;"},
    };
    for (const auto &[label, onPage] : rows) {
        SCOPED_TRACE(label.toStdString());
        const QString json = jsonReply(R"({"cmd":"x_reply", "guid":"%1", "label":"%2"})")
                                 .text("{uid}")
                                 .label(label)
                                 .toString();
        EXPECT_EQ(parsed(json).value("label").toString(), onPage);
    }
    // On its own, jsonLabel doubles a backslash, so the JSON parse in the loop above gives back
    // the single one.
    EXPECT_EQ(jsonLabel("a\"b\\c"), QString("a&quot;b\\\\c"));
}

TEST(JsonArrayItems, noCommaAfterTheLast)
{
    EXPECT_EQ(jsonArrayItems({}), QString());
    EXPECT_EQ(jsonArrayItems({"1"}), QString("1"));
    EXPECT_EQ(jsonArrayItems({"{\"a\":1}", "{\"a\":2}", "{\"a\":3}"}),
        QString("{\"a\":1},{\"a\":2},{\"a\":3}"));

    // The lists have zero, one and eight items. An empty list leaves "[]", which parses as an
    // empty array. The same text fills %1 and %2 separately.
    for (const QStringList &elements : {QStringList{}, QStringList{R"({"type":"0","label":""})"},
             QStringList(8, R"({"type":"1","label":""})")}) {
        const QString json = jsonReply(R"({"cmd":"x_reply","input":[%1], "dca":[%2]})")
                                 .raw(jsonArrayItems(elements))
                                 .raw(jsonArrayItems(elements))
                                 .toString();
        const QJsonObject object = parsed(json);
        EXPECT_EQ(object.value("input").toArray().size(), elements.size());
        EXPECT_EQ(object.value("dca").toArray().size(), elements.size());
    }
}

// The template's text, blanks and member order stay; each placeholder gets the
// value of its number even when a value itself holds a placeholder's text.
TEST(JsonReply, fillsPlaceholdersInOrderAndKeepsTheTemplate)
{
    const QString json = jsonReply(
        R"({"cmd":"online_reply", "guid":"%1", "direction":"%2", "message":"%3", "result":"%4"})")
                             .text("{uid}")
                             .text("to dev %4")
                             .text("")
                             .text("ok")
                             .toString();
    // "to dev %4" is kept literally, so placeholders are replaced in a single pass over the
    // template.
    EXPECT_EQ(json,
        QString(
            R"({"cmd":"online_reply", "guid":"{uid}", "direction":"to dev %4", "message":"", "result":"ok"})"));

    // Out of order in the template, a placeholder used twice, ten values.
    EXPECT_EQ(jsonReply("%2-%1-%2").raw("a").raw("b").toString(), QString("b-a-b"));
    // "%10" is read as placeholder ten, not as %1 followed by "0". With values 1 to 10 the result
    // is "10,1".
    jsonReply ten("%10,%1");
    for (int i = 1; i <= 10; ++i)
        ten.raw(QString::number(i));
    EXPECT_EQ(ten.toString(), QString("10,1"));

    // raw() inserts whole members unquoted, so the template gains the "no" and "label" members.
    const QString members = R"("no":"3", "label":"x")";
    EXPECT_EQ(parsed(jsonReply(R"({"cmd":"set_preset_reply", "guid":"%1", %2})")
                         .text("g")
                         .raw(members)
                         .toString())
                  .value("no")
                  .toString(),
        QString("3"));
}

TEST(JsonReply, aPlaceholderWithoutValueIsReported)
{
    messageLog log;
    // A placeholder without a value stays in the output as written.
    EXPECT_EQ(
        jsonReply(R"({"a":"%1","b":"%2"})").text("x").toString(), QString(R"({"a":"x","b":"%2"})"));
    EXPECT_TRUE(log.contains("jsonReply::toString() no value for %2"))
        << log.lines().join("\n").toStdString();
    // Clearing the log makes the next check see only the message from the second call.
    log.clear();
    // "%" not followed by a digit is no placeholder, so the value "x" is left over and the text is
    // unchanged.
    EXPECT_EQ(jsonReply("100%").text("x").toString(), QString("100%"));
    EXPECT_TRUE(log.contains("jsonReply::toString() more values than placeholders"));
}

} // namespace
