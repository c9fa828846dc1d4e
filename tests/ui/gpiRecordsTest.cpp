/*
 * Tests an ntvcmd_gpi handler with no hub, converting GPI channel records between the device
 * model's maps and the page's JSON objects and attributes. The fixture writes a page descriptor
 * into a temporary folder. That descriptor supplies the units, limits and addresses behind texts
 * such as "6dB", "2.5V" or "Input Ch Level". The tests are tables of rows run through one handler:
 * model to page with inputToJson and outputToJson, and page to model with inputFromPage and
 * outputFromPage. Further tests cover the change flags, the threshold texts and the terminal and
 * direction code tables.
 */
#include "ntvcmd_gpi.h"

#include "descContainer.h"
#include "fileHelpers.h"
#include "uiDescContainer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The page descriptor of the records: an input level, a switch measured in
// volts from 0 to 10 (the threshold's plain values) and a send whose x
// position is the sending channel.
const QByteArray pages = R"(<D>
 <Prms>
  <Prm id="inputLevel2" address="0/60000/0/2/0/0/0" unit="dB" min="-1800" max="1800"/>
  <Prm id="outputOn1" address="0/20012/0/1/0/1/0" unit="V" min="0" max="10"/>
  <Prm id="sendLevel3" address="0/20011/0/Prm1/3/0/0" unit="dB" min="-13801" max="1000"/>
 </Prms>
</D>)";

// Field order of the page objects; fieldsOf lines a parsed object up in this order, so position 5
// is "upper" for an input and "threshold" for an output.
const QStringList inputFields{"f", "target", "type", "prm", "prm2", "upper", "lower", "terminal"};
const QStringList outputFields{
    "f", "target", "type", "prm", "prm2", "threshold", "direction", "terminal"};

// Copies the address and inserts `more` over it, so a key in both ends with the value from `more`.
QVariantMap at(const QVariantMap &address, const QVariantMap &more)
{
    QVariantMap record = address;
    record.insert(more);
    return record;
}
// Matches the descriptor's "0/60000/0/2/0/0/0" field by field in the order mem, cpt, elm, xPos,
// yPos, prmNo, index; "{uid}" is the uid the handler is built with.
const QVariantMap inputLevel2{{"devUID", "{uid}"}, {"mem", 0}, {"cpt", 60000}, {"elm", 0},
    {"xPos", 2}, {"yPos", 0}, {"prmNo", 0}, {"index", 0}};
const QVariantMap outputOn1{{"devUID", "{uid}"}, {"mem", 0}, {"cpt", 20012}, {"elm", 0},
    {"xPos", 1}, {"yPos", 0}, {"prmNo", 1}, {"index", 0}};
// The descriptor writes "Prm1" where this puts `x`, the sending channel. In the rows below, x 5
// shows as an input channel send with prm "5", and x 24 shows as "Fx RTN Send Level" with prm "1";
// yPos 3 comes out as prm2 "3".
QVariantMap sendLevel3(int x)
{
    return {{"devUID", "{uid}"}, {"mem", 0}, {"cpt", 20011}, {"elm", 0}, {"xPos", x}, {"yPos", 3},
        {"prmNo", 0}, {"index", 0}};
}

// Every value as text, so a number and its text compare alike.
QMap<QString, QString> texts(const QVariantMap &record)
{
    QMap<QString, QString> out;
    for (auto it = record.cbegin(); it != record.cend(); ++it)
        out.insert(it.key(), it.value().toString());
    return out;
}

// Each test gets a fresh fixture, but within a test every row runs on the same handler.
class GpiRecords : public testing::Test
{
protected:
    QTemporaryDir temp;
    descContainer devices;
    uiDescContainer uiDescs{temp.path()};
    // Declared after temp and uiDescs, so both exist when this initializer reads temp.path() and
    // &uiDescs. The members are built in declaration order.
    ntvcmd_gpi handler{"{uid}", "QAD2470", temp.path(), &devices, &uiDescs, nullptr, nullptr};

    // The descriptor must be on disk before getUiPrm runs. Only the lookup's success is checked;
    // the registers it fills are not used.
    void SetUp() override
    {
        ASSERT_TRUE(writeFile(temp.filePath("QAD2470.dui"), pages));
        QVariantMap registers;
        ASSERT_TRUE(handler.getUiPrm("{uid}", "QAD2470", "inputLevel2", registers));
    }

    // The fields of the one object in `text`, in the template's order; the
    // text must be one valid JSON object.
    static QStringList fieldsOf(const QString &text, const QStringList &names)
    {
        // A malformed text fails the row, and a key count other than names.size() fails too. A
        // missing key reads as empty text.
        QJsonParseError error;
        const QJsonObject object = QJsonDocument::fromJson(text.toUtf8(), &error).object();
        EXPECT_EQ(error.error, QJsonParseError::NoError) << text.toStdString();
        EXPECT_EQ(object.keys().size(), names.size());
        QStringList fields;
        for (const QString &name : names)
            fields.append(object.value(name).toString());
        return fields;
    }
};

// The templates exactly: a blank after each comma.
TEST_F(GpiRecords, objectsKeepTheTemplatesBlanks)
{
    // Model code 6 is page form "5", and terminal code 2 is text "4"; see the terminal table
    // below. An output with no gpiTerminal still shows terminal "0".
    QString text;
    ASSERT_TRUE(handler.inputToJson({{"gpiAssign", 6}, {"gpiTerminal", 2}}, text));
    EXPECT_EQ(text,
        R"({"f":"5", "target":"", "type":"", "prm":"", "prm2":"", "upper":"", "lower":"", "terminal":"4"})");
    text.clear();
    ASSERT_TRUE(handler.outputToJson({{"gpiAssign", 0}}, text));
    EXPECT_EQ(text,
        R"({"f":"0", "target":"", "type":"", "prm":"", "prm2":"", "threshold":"", "direction":"", "terminal":"0"})");
}

struct toPageRow
{
    const char *name;
    bool output;
    QVariantMap record;
    bool result;
    QStringList fields; // empty: nothing appended
};

TEST_F(GpiRecords, modelToPage)
{
    const QVariantMap song{{"gpiAssign", 4}, {"devUID", "{uid}"}, {"gpiTerminal", 1},
        {"mp3_startStop", true}, {"mp3_folder", "songs"}, {"mp3_name", R"(a"b\c.mp3)"},
        {"mp3_play", 1}, {"mp3_startMode", 0}};
    // Input forms read from these rows are: gpiAssign 0→"0", 1 on a switch→"2", 2→"1" on a level
    // or "7" on a send level, 3→"6", 4→"3", 5→"4", 6→"5". Code 7 and an unnamed parameter give
    // true with no text. A missing code, or a preset without scnNo, gives false. Levels use the
    // descriptor: upperLimit 600 shows "6dB", and a limit at the descriptor's min shows "-infdB".
    const toPageRow rows[] = {
        {"input level, terminal code 4", false,
            at(inputLevel2,
                {{"gpiAssign", 2}, {"gpiTerminal", 4}, {"lowerLimit", -1800.0f},
                    {"upperLimit", 600.0f}}),
            true, {"1", "{uid}", "Input Ch Level", "2", "", "6dB", "-infdB", "2"}},
        {"input nothing with a terminal", false, {{"gpiAssign", 0}, {"gpiTerminal", 3}}, true,
            {"0", "", "", "", "", "", "", ""}},
        {"input send level", false,
            at(sendLevel3(5),
                {{"gpiAssign", 2}, {"gpiTerminal", 0}, {"lowerLimit", -13801.0f},
                    {"upperLimit", 0.0f}}),
            true, {"7", "{uid}", "Input Ch Send Level", "5", "3", "0dB", "-infdB", "0"}},
        {"input preset", false, {{"gpiAssign", 3}, {"scnNo", 5}, {"gpiTerminal", 2}}, true,
            {"6", "", "", "5", "", "", "", "4"}},
        {"input song with quote and backslash", false, song, true,
            {"3", "{uid}", "", R"(songs/a"b\c.mp3|1|0)", "", "", "", "1"}},
        {"input pause", false, {{"gpiAssign", 5}, {"devUID", "{uid}"}, {"gpiTerminal", 5}}, true,
            {"4", "{uid}", "", "", "", "", "", "3"}},
        {"input fixed, unknown terminal", false, {{"gpiAssign", 6}, {"gpiTerminal", 9}}, true,
            {"5", "", "", "", "", "", "", ""}},
        {"input code 7", false, {{"gpiAssign", 7}}, true, {}},
        {"input without code", false, {{"gpiTerminal", 1}}, false, {}},
        {"input parameter not in the descriptor", false,
            at(sendLevel3(5), {{"gpiAssign", 1}, {"prmNo", 9}}), true, {}},
        {"input preset without number", false, {{"gpiAssign", 3}}, false, {}},
        {"output nothing without terminal", true, {{"gpiAssign", 0}}, true,
            {"0", "", "", "", "", "", "", "0"}},
        {"output code 5", true, {{"gpiAssign", 5}, {"gpiTerminal", 1}}, false, {}},
        {"output alert", true, {{"gpiAssign", 1}, {"alertType", 3}, {"gpiTerminal", 2}}, true,
            {"4", "", "", "3", "", "", "", "2"}},
        {"output switch threshold", true,
            at(outputOn1,
                {{"gpiAssign", 2}, {"gpiThreashold", 2.5f}, {"gpiDirection", 1},
                    {"gpiTerminal", 3}}),
            true, {"2", "{uid}", "Output Ch ON", "1", "", "2.5V", "1", "3"}},
        {"output switch threshold at min", true,
            at(outputOn1,
                {{"gpiAssign", 2}, {"gpiThreashold", 0.0f}, {"gpiDirection", 0},
                    {"gpiTerminal", 0}}),
            true, {"2", "{uid}", "Output Ch ON", "1", "", "-infV", "0", "0"}},
        {"output send level from an effect return", true,
            at(sendLevel3(24),
                {{"gpiAssign", 3}, {"gpiThreashold", 600.0f}, {"gpiDirection", 1},
                    {"gpiTerminal", 1}}),
            true, {"5", "{uid}", "Fx RTN Send Level", "1", "3", "6dB", "1", "1"}},
        {"output threshold missing", true,
            at(outputOn1, {{"gpiAssign", 2}, {"gpiDirection", 1}, {"gpiTerminal", 1}}), false, {}},
        {"output player state", true, {{"gpiAssign", 4}, {"devUID", "{uid}"}, {"gpiTerminal", 2}},
            true, {"3", "{uid}", "", "", "", "", "", "2"}},
    };
    // `text` starts empty for each row, so rows that expect no fields also prove that nothing was
    // appended.
    for (const toPageRow &row : rows) {
        SCOPED_TRACE(row.name);
        QString text;
        const bool result = row.output ? handler.outputToJson(row.record, text)
                                       : handler.inputToJson(row.record, text);
        EXPECT_EQ(result, row.result);
        if (row.fields.isEmpty())
            EXPECT_EQ(text, QString());
        else
            EXPECT_EQ(fieldsOf(text, row.output ? outputFields : inputFields), row.fields);
    }
}

struct fromPageRow
{
    const char *name;
    bool output;
    gpiPageRecord page;
    bool result;
    bool appended;
    QMap<QString, QString> record; // the whole model record, values as text
};

TEST_F(GpiRecords, pageToModel)
{
    // The page side of outputOn1, which the descriptor puts at cpt 20012, xPos 1, prmNo 1.
    // voltAddress is the model record that page gives before any threshold. Form "2" stores
    // gpiAssign 2, and terminal "2" stays code 2.
    const gpiPageRecord voltSwitch{{"chNo", "1"}, {"f", "2"}, {"target", "{uid}"},
        {"model", "QAD2470"}, {"type", "Output Ch ON"}, {"prm", "1"}, {"direction", "1"},
        {"terminal", "2"}};
    const QMap<QString, QString> voltAddress{{"chNo", "1"}, {"devUID", "{uid}"},
        {"devModel", "QAD2470"}, {"gpiTerminal", "2"}, {"mem", "0"}, {"cpt", "20012"}, {"elm", "0"},
        {"xPos", "1"}, {"yPos", "0"}, {"prmNo", "1"}, {"index", "0"}, {"gpiAssign", "2"},
        {"gpiDirection", "1"}};
    const auto threshold = [&](const char *text) {
        gpiPageRecord page = voltSwitch;
        page.insert("threshold", text);
        return page;
    };
    const auto stored = [&](const char *value) {
        QMap<QString, QString> record = voltAddress;
        record.insert("gpiThreashold", value);
        return record;
    };
    // When the threshold text is refused, the appended record carries neither gpiThreashold nor
    // gpiDirection.
    QMap<QString, QString> refusedThreshold = voltAddress;
    refusedThreshold.remove("gpiDirection");

    // Some refusals still append a record: terminal "6" appends an empty map, and a bad threshold
    // appends the address only. Form "x" appends nothing, while the unknown form "9" is accepted
    // with an empty record. Thresholds are clipped to the descriptor's 0 to 10 volts: "inf" and
    // "12V" both store 10, and "-infV" stores 0. A level send from effect return prm "3" lands at
    // xPos 28, and "6dB" stores 600.
    const fromPageRow rows[] = {
        {"input fixed, terminal 5", false, {{"chNo", "4"}, {"f", "5"}, {"terminal", "5"}}, true,
            true, {{"chNo", "4"}, {"gpiAssign", "6"}, {"gpiTerminal", "3"}}},
        {"input fixed, terminal 6", false, {{"chNo", "4"}, {"f", "5"}, {"terminal", "6"}}, false,
            true, {}},
        {"input effect return send level", false,
            {{"chNo", "0"}, {"f", "7"}, {"target", "{uid}"}, {"model", "QAD2470"},
                {"type", "Fx RTN Send Level"}, {"prm", "3"}, {"prm2", "3"}, {"lower", "-inf"},
                {"upper", "6dB"}, {"terminal", "0"}},
            true, true,
            {{"chNo", "0"}, {"devUID", "{uid}"}, {"devModel", "QAD2470"}, {"gpiTerminal", "0"},
                {"mem", "0"}, {"cpt", "20011"}, {"elm", "0"}, {"xPos", "28"}, {"yPos", "3"},
                {"prmNo", "0"}, {"index", "0"}, {"gpiAssign", "2"}, {"lowerLimit", "-13801"},
                {"upperLimit", "600"}}},
        {"input switch needs no limits", false,
            {{"chNo", "2"}, {"f", "2"}, {"target", "{uid}"}, {"model", "QAD2470"},
                {"type", "Output Ch ON"}, {"prm", "1"}, {"terminal", "1"}},
            true, true,
            {{"chNo", "2"}, {"devUID", "{uid}"}, {"devModel", "QAD2470"}, {"gpiTerminal", "1"},
                {"mem", "0"}, {"cpt", "20012"}, {"elm", "0"}, {"xPos", "1"}, {"yPos", "0"},
                {"prmNo", "1"}, {"index", "0"}, {"gpiAssign", "1"}, {"lowerLimit", "0"},
                {"upperLimit", "1"}}},
        {"input preset number unchecked", false,
            {{"chNo", "3"}, {"f", "6"}, {"prm", "abc"}, {"terminal", "0"}}, true, true,
            {{"chNo", "3"}, {"gpiAssign", "3"}, {"gpiTerminal", "0"}, {"scnNo", "abc"}}},
        {"input form x", false, {{"chNo", "0"}, {"f", "x"}}, false, false, {}},
        {"input form 9", false, {{"chNo", "0"}, {"f", "9"}}, true, true, {}},
        {"output -infV", true, threshold("-infV"), true, true, stored("0")},
        {"output inf", true, threshold("inf"), true, true, stored("10")},
        {"output 12V", true, threshold("12V"), true, true, stored("10")},
        {"output 2.5V", true, threshold("2.5V"), true, true, stored("2.5")},
        {"output abc", true, threshold("abc"), false, true, refusedThreshold},
        {"output direction 2", true,
            {{"chNo", "5"}, {"f", "1"}, {"target", "{uid}"}, {"model", "QAD2470"},
                {"type", "Input Ch Level"}, {"prm", "2"}, {"threshold", "6dB"}, {"direction", "2"},
                {"terminal", "0"}},
            false, true,
            {{"chNo", "5"}, {"devUID", "{uid}"}, {"devModel", "QAD2470"}, {"gpiTerminal", "0"},
                {"mem", "0"}, {"cpt", "60000"}, {"elm", "0"}, {"xPos", "2"}, {"yPos", "0"},
                {"prmNo", "0"}, {"index", "0"}, {"gpiAssign", "3"}, {"gpiDirection", "0"}}},
        {"output nothing, empty terminal", true, {{"chNo", "1"}, {"f", "0"}, {"terminal", ""}},
            true, true, {{"chNo", "1"}, {"gpiAssign", "0"}, {"gpiTerminal", "0"}}},
        {"output nothing, terminal 4", true, {{"chNo", "1"}, {"f", "0"}, {"terminal", "4"}}, false,
            true, {{"chNo", "1"}, {"gpiAssign", "0"}}},
        {"output alert", true, {{"chNo", "6"}, {"f", "4"}, {"prm", "3"}, {"terminal", "2"}}, true,
            true, {{"chNo", "6"}, {"gpiAssign", "1"}, {"gpiTerminal", "2"}, {"alertType", "3"}}},
    };
    for (const fromPageRow &row : rows) {
        SCOPED_TRACE(row.name);
        // The flags stay on the shared handler from the previous row, so they are reset for each
        // row.
        handler.insChanged = false;
        handler.outsChanged = false;
        QList<QVariantMap> newList;
        // An empty current record means nothing is there to compare against.
        const bool result = row.output ? handler.outputFromPage(row.page, {}, newList)
                                       : handler.inputFromPage(row.page, {}, newList);
        EXPECT_EQ(result, row.result);
        ASSERT_EQ(newList.size(), row.appended ? 1 : 0);
        if (row.appended) {
            EXPECT_EQ(texts(newList[0]), row.record);
        }
    }
}

// A record is a change only where the current record holds the key with
// another value; the empty record of an unknown form never is.
TEST_F(GpiRecords, changeIsMarkedOnlyForAnotherValue)
{
    // Page terminal "5" maps to code 3, the value already held, so there is no change. Terminal
    // "1" maps to code 1, which differs, so the change is marked. Form "9" yields an empty record,
    // which has nothing to differ.
    const QVariantMap current{{"chNo", 3}, {"gpiAssign", 6}, {"gpiTerminal", 3}};
    const struct
    {
        gpiPageRecord page;
        bool changed;
    } rows[] = {
        {{{"chNo", "3"}, {"f", "5"}, {"terminal", "5"}}, false},
        {{{"chNo", "3"}, {"f", "5"}, {"terminal", "1"}}, true},
        {{{"chNo", "3"}, {"f", "9"}}, false},
    };
    for (const auto &row : rows) {
        handler.insChanged = false;
        QList<QVariantMap> newList;
        handler.inputFromPage(row.page, current, newList);
        EXPECT_EQ(handler.insChanged, row.changed) << row.page.value("terminal").toStdString();
    }
}

TEST_F(GpiRecords, thresholdTexts)
{
    const QVariantMap volts{{"unit", "V"}, {"min", "0"}, {"max", "10"}};
    const struct
    {
        float value;
        const char *text;
    } rows[] = {{0.0f, "-infV"}, {2.5f, "2.5V"}, {1234567.0f, "1.23457e+06V"}};
    for (const auto &row : rows) {
        QString text;
        ASSERT_TRUE(ntvcmd_gpi::thresholdToText(volts, row.value, text));
        EXPECT_EQ(text, row.text);
    }
    QString untouched = "x";
    // Without "max" the conversion fails and leaves the text as it was.
    EXPECT_FALSE(ntvcmd_gpi::thresholdToText({{"unit", "V"}, {"min", "0"}}, 1.0f, untouched));
    EXPECT_EQ(untouched, "x");
    float value = 7;
    EXPECT_FALSE(ntvcmd_gpi::textToThreshold(volts, "nanV", value));
    EXPECT_FALSE(ntvcmd_gpi::textToThreshold({{"unit", "V"}}, "1V", value));
}

// Texts compare exactly: a blank, a sign or a leading zero is no code.
TEST_F(GpiRecords, codeTablesTakeOnlyTheirTexts)
{
    // Text i maps to code inputCodes[i]: "2" is code 4, "3" is code 5, "4" is code 2, "5" is code
    // 3. Each code converts back to its text, so the table is one-to-one over 0 to 5.
    const QList<quint16> inputCodes{0, 1, 4, 5, 2, 3};
    for (int i = 0; i < inputCodes.size(); ++i) {
        quint16 code = 99;
        ASSERT_TRUE(ntvcmd_gpi::textToInputTerminal(QString::number(i), code));
        EXPECT_EQ(code, inputCodes[i]);
        QString text;
        ASSERT_TRUE(ntvcmd_gpi::inputTerminalToText({{"gpiTerminal", code}}, text));
        EXPECT_EQ(text, QString::number(i));
    }
    // A refused text leaves the code untouched at 99.
    for (const char *bad : {"6", "-1", " 1", "01", "", "x"}) {
        quint16 code = 99;
        EXPECT_FALSE(ntvcmd_gpi::textToInputTerminal(bad, code)) << bad;
        EXPECT_EQ(code, 99);
    }
    quint16 code = 99;
    // Output terminals take texts 0 to 3 and directions 0 to 1; the next text up is refused in
    // each case.
    EXPECT_TRUE(ntvcmd_gpi::textToOutputTerminal("3", code));
    EXPECT_FALSE(ntvcmd_gpi::textToOutputTerminal("4", code));
    EXPECT_TRUE(ntvcmd_gpi::textToDirection("1", code));
    EXPECT_FALSE(ntvcmd_gpi::textToDirection("2", code));
    QString text;
    // Both refusals leave `text` as it was, and it is still empty.
    EXPECT_FALSE(ntvcmd_gpi::outputTerminalToText({{"gpiTerminal", 4}}, text));
    EXPECT_FALSE(ntvcmd_gpi::directionToText({{"gpiDirection", 2}}, text));
    EXPECT_EQ(text, QString());
}

} // namespace
