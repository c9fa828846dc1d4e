// The GPI commands from pages over 127.0.0.1: the view server on the real hub
// whose device model holds the GPI channels of a copy of the sample editor
// folder; the page "gpi" and a page "io" that sends.

#include "fileHelpers.h"
#include "frameAtCap.h"
#include "pageConnection.h"
#include "pageMarker.h"
#include "recordingHub.h"
#include "viewServer.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Field order of an input object in the reply template. recordsOf and element both go by index, so
// position 5 is "upper" here and "threshold" in outputFields.
const QStringList inputFields{"f", "target", "type", "prm", "prm2", "upper", "lower", "terminal"};
const QStringList outputFields{
    "f", "target", "type", "prm", "prm2", "threshold", "direction", "terminal"};
// The exact GPI element of the sample QAD2470.dev. start() replaces this text, and patch fails the
// setup if the sample no longer contains it.
const QString sampleGpi = QStringLiteral(R"(<GPI inputs="8" outputs="8"/>)");

struct gpiReply
{
    QString cmd;
    QString result;
    QList<QStringList> ins, outs; // each object's fields in the template's order
};

// A key count other than names.size() fails the test, so an object with an extra or missing key is
// caught. A missing value reads as empty text.
QList<QStringList> recordsOf(const QJsonArray &array, const QStringList &names)
{
    QList<QStringList> records;
    for (const QJsonValue &value : array) {
        const QJsonObject object = value.toObject();
        EXPECT_EQ(object.keys().size(), names.size());
        QStringList fields;
        for (const QString &name : names)
            fields.append(object.value(name).toString());
        records.append(fields);
    }
    return records;
}

// Fails on malformed JSON, and on a guid other than "A", the uid the view server is built with in
// start(). A reply without "ins" or "outs" gives empty lists.
gpiReply parsed(const QString &json)
{
    QJsonParseError error;
    const QJsonObject object = QJsonDocument::fromJson(json.toUtf8(), &error).object();
    EXPECT_EQ(error.error, QJsonParseError::NoError) << json.toStdString();
    EXPECT_EQ(object.value("guid").toString(), "A");
    return {object.value("cmd").toString(), object.value("result").toString(),
        recordsOf(object.value("ins").toArray(), inputFields),
        recordsOf(object.value("outs").toArray(), outputFields)};
}

// An "in" or "out" element with the attributes in the template's order.
QString element(const char *tag, const QStringList &names, const QStringList &fields,
    const QString &model = QStringLiteral("QAD2470"))
{
    // For example, in({"5","","","","","","","5"}) gives `<in f="5" target="" type="" prm=""
    // prm2="" upper="" lower="" terminal="5" model="QAD2470"/>`.
    QString text = QStringLiteral("<%1").arg(QLatin1String(tag));
    for (int i = 0; i < names.size(); ++i) {
        // Escaping lets a song path with a quote or backslash survive as an attribute value.
        // value(i) turns fields missing from a short list into empty values.
        QString value = fields.value(i).toHtmlEscaped();
        text += QStringLiteral(R"( %1="%2")").arg(names[i], value);
    }
    // An empty model leaves the attribute out altogether.
    if (!model.isEmpty())
        text += QStringLiteral(R"( model="%1")").arg(model.toHtmlEscaped());
    return text + QStringLiteral("/>");
}
QString in(const QStringList &fields, const QString &model = QStringLiteral("QAD2470"))
{
    return element("in", inputFields, fields, model);
}
QString out(const QStringList &fields, const QString &model = QStringLiteral("QAD2470"))
{
    return element("out", outputFields, fields, model);
}

// What the model gives back for an unassigned channel: form "0" for both kinds, but only the
// output shows terminal "0".
const QStringList emptyInput{"0", "", "", "", "", "", "", ""};
const QStringList emptyOutput{"0", "", "", "", "", "", "", "0"};
// The all-empty object a channel gets when the page cannot show it.
const QStringList blankInput{"", "", "", "", "", "", "", ""};

class GpiPages : public hubTest
{
protected:
    GpiPages() { modules.realChildren = true; }

    // A copy of the sample folder, so patches never touch the sample itself.
    QTemporaryDir editor;
    std::unique_ptr<viewServer> view;
    std::unique_ptr<pageclient::pageConnection> gpi, io;

    // Either page may still be null if start() never ran or failed before connecting it.
    void TearDown() override
    {
        for (auto *page : {gpi.get(), io.get()})
            if (page)
                page->close();
    }

    // The sample's files with `gpiElement` in the device descriptor and a
    // switch measured in volts in the page descriptor.
    void start(const QString &gpiElement = sampleGpi)
    {
        // QAD_EDITOR_DIR names the sample folder. Any failed copy stops start() before anything is
        // built on a partial folder.
        const QDir sample(QStringLiteral(QAD_EDITOR_DIR));
        for (const QString &name : sample.entryList(QDir::Files))
            ASSERT_TRUE(QFile::copy(sample.filePath(name), editor.filePath(name)));
        patch("QAD2470.dev", sampleGpi, gpiElement);
        // Makes outputOn1 measured in volts from 0 to 10, so that "2.5V" is a threshold the model
        // can take.
        patch("QAD2470.dui",
            R"(<Prm id="outputOn1" address="0/20012/0/1/0/1/0" unit="" min="0" max="1"/>)",
            R"(<Prm id="outputOn1" address="0/20012/0/1/0/1/0" unit="V" min="0" max="10"/>)");
        build(1, editor.path());
        modules.com->status = deviceStatus::offline;
        // The server is built for guid "A", which parsed expects. Port 0 means it is not
        // listening.
        view = std::make_unique<viewServer>("A", "QAD2470", editor.path(), hub.get());
        ASSERT_NE(view->serverPort(), 0);
        // Pages are opened on "/ws/gpi" and "/ws/io"; ask and setGpi tell replies apart by page.
        gpi = connectPage("gpi");
        io = connectPage("io");
    }
    void patch(const QString &name, const QString &from, const QString &to)
    {
        QByteArray bytes;
        // The patched text is written back in full; a failed read, a missing `from` or a failed
        // write ends the setup.
        ASSERT_TRUE(readFile(bytes, editor.filePath(name)));
        QString text = QString::fromUtf8(bytes);
        ASSERT_TRUE(text.contains(from));
        text.replace(from, to);
        QFile::remove(editor.filePath(name));
        ASSERT_TRUE(writeFile(editor.filePath(name), text.toUtf8()));
    }
    std::unique_ptr<pageclient::pageConnection> connectPage(const QByteArray &key)
    {
        auto page = std::make_unique<pageclient::pageConnection>();
        // Only expectations, so a failed connection is reported and the page is still returned;
        // the later wait for frames then fails.
        EXPECT_TRUE(page->connectTo(view->serverPort()));
        EXPECT_TRUE(page->open(pageclient::pageOpening::random("/ws/" + key)));
        return page;
    }

    // Sends from `from` and returns the one frame that answers on `to`; the
    // other page receives nothing.
    QString ask(
        pageclient::pageConnection &from, pageclient::pageConnection &to, const QString &command)
    {
        // Any target other than the "gpi" page is taken as "io", the only other page.
        pageclient::pageConnection &other = &to == gpi.get() ? *io : *gpi;
        // Counts are taken before sending, so frames from earlier requests are not mistaken for
        // the answer.
        const int before = int(to.frames().size());
        const int otherBefore = int(other.frames().size());
        EXPECT_TRUE(from.sendFrame(command));
        EXPECT_TRUE(to.waitForFrames(before + 1, pageAnswerWaitMs));
        // After the wait, both pages are checked for anything more behind the answer. The counts
        // then show exactly one new frame on `to` and none on the other page.
        EXPECT_TRUE(quietBehindMarker(to));
        EXPECT_TRUE(quietBehindMarker(other));
        EXPECT_EQ(int(to.frames().size()), before + 1);
        EXPECT_EQ(int(other.frames().size()), otherBefore);
        // If no frame came, value() gives an empty string, and parsed then fails on it as JSON.
        return to.frames().value(before);
    }
    // get_gpi is sent by "io" and answered on "io" itself.
    gpiReply getGpi() { return parsed(ask(*io, *io, R"(<cmd cmd="get_gpi"/>)")); }
    // "set_gpi" from the page "io"; the reply goes to "gpi".
    gpiReply setGpi(const QString &elements)
    {
        return parsed(ask(*io, *gpi, R"(<cmd cmd="set_gpi">)" + elements + "</cmd>"));
    }

    // Reads the hub's "modify" flag, which the tests use to tell whether set_gpi wrote to the
    // model.
    bool modified()
    {
        QVariantMap map;
        EXPECT_TRUE(hub->get("cmd_ModifyProject", map));
        return map.value("modify").toBool();
    }
    QList<QVariantMap> modelList(const char *cmd)
    {
        QVariantMap keys;
        QList<QVariantMap> list;
        EXPECT_TRUE(hub->getList(cmd, keys, list));
        return list;
    }
};

TEST_F(GpiPages, getGpiGivesEveryChannelAtItsPosition)
{
    start(R"(<GPI inputs="2" outputs="0"/>)");
    // Two inputs and no outputs give two input objects and an empty "outs". Inside an object there
    // is a blank after each comma, but none between objects. The <d> element in the command does
    // not change the answer.
    EXPECT_EQ(ask(*io, *io, R"(<cmd cmd="get_gpi"><d guid="A" model="QAD2470"/></cmd>)"),
        R"({"cmd":"get_gpi_reply","guid":"A","result":"ok","ins":[)"
        R"({"f":"0", "target":"", "type":"", "prm":"", "prm2":"", "upper":"", "lower":"", "terminal":""},)"
        R"({"f":"0", "target":"", "type":"", "prm":"", "prm2":"", "upper":"", "lower":"", "terminal":""})"
        R"(],"outs":[]})");
}

TEST_F(GpiPages, theSampleDefaultsAreEightAndEightUnassigned)
{
    start();
    const gpiReply reply = getGpi();
    EXPECT_EQ(reply.cmd, "get_gpi_reply");
    EXPECT_EQ(reply.result, "ok");
    EXPECT_EQ(reply.ins, QList<QStringList>(8, emptyInput));
    EXPECT_EQ(reply.outs, QList<QStringList>(8, emptyOutput));
}

// The model lists "10" before "2"; the page still finds channel 10 at
// position 10.
TEST_F(GpiPages, channelTenStaysAtPositionTen)
{
    // Twelve inputs, so channel numbers reach "10" and "11". Element i is channel i, and only the
    // eleventh element (index 10) is not empty.
    start(R"(<GPI inputs="12" outputs="1"/>)");
    const QStringList fixed{"5", "", "", "", "", "", "", "5"};
    QString elements;
    for (int i = 0; i < 12; ++i)
        elements += in(i == 10 ? fixed : emptyInput);
    const gpiReply set = setGpi(elements);
    EXPECT_EQ(set.result, "ok");
    const gpiReply reply = getGpi();
    ASSERT_EQ(reply.ins.size(), 12);
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(reply.ins[i], i == 10 ? fixed : emptyInput);
    }
}

// Past the device's count an element is skipped; "in" and "out" count apart.
TEST_F(GpiPages, recordsAreNumberedPerKindUpToTheCount)
{
    start(R"(<GPI inputs="4" outputs="2"/>)");
    const QStringList fixed{"5", "", "", "", "", "", "", "5"};
    const QStringList alert{"4", "", "", "3", "", "", "", "1"};
    // Counts run per kind in document order. The inputs are empty, empty, empty, fixed, fixed, and
    // the fifth is past the count of 4, so it is dropped. The outputs are empty, alert, alert, and
    // the third is past 2. The set reply already lists only what was taken.
    const gpiReply five = setGpi(in(emptyInput) + out(emptyOutput) + in(emptyInput) + out(alert)
        + in(emptyInput) + in(fixed) + in(fixed) + out(alert));
    EXPECT_EQ(five.result, "ok");
    EXPECT_EQ(five.ins, (QList<QStringList>{emptyInput, emptyInput, emptyInput, fixed}));
    EXPECT_EQ(five.outs, (QList<QStringList>{emptyOutput, alert}));
    const gpiReply reply = getGpi();
    EXPECT_EQ(reply.ins, (QList<QStringList>{emptyInput, emptyInput, emptyInput, fixed}));
    EXPECT_EQ(reply.outs, (QList<QStringList>{emptyOutput, alert}));
}

// Records equal to what the model holds are not written.
TEST_F(GpiPages, unchangedRecordsWriteNothing)
{
    start();
    QString elements;
    // The same values the model already holds, so nothing is marked modified. A single output 0
    // with terminal "2" then is a change.
    for (int i = 0; i < 8; ++i)
        elements += in(emptyInput) + out(emptyOutput);
    EXPECT_EQ(setGpi(elements).result, "ok");
    EXPECT_FALSE(modified());
    EXPECT_EQ(setGpi(out({"0", "", "", "", "", "", "", "2"})).result, "ok");
    EXPECT_TRUE(modified());
}

// Every form in and out of the model; the model keeps the keys of each
// assignment code.
TEST_F(GpiPages, everyFormMakesTheRoundTrip)
{
    // One channel per form: input forms 0 to 8 and output forms 0 to 6, each at the channel of its
    // own number. Every set reply and get reply must give back the same texts.
    start(R"(<GPI inputs="9" outputs="7"/>)");
    const QList<QStringList> ins{
        emptyInput,
        {"1", "A", "Input Ch Level", "2", "", "6dB", "-infdB", "1"},
        {"2", "A", "Output Ch ON", "1", "", "", "", "2"},
        {"3", "A", "", R"(songs/a"b\c.mp3|1|0)", "", "", "", "3"},
        {"4", "A", "", "", "", "", "", "4"},
        {"5", "", "", "", "", "", "", "5"},
        {"6", "", "", "7", "", "", "", "0"},
        {"7", "A", "Input Ch Send Level", "2", "3", "0dB", "-infdB", "1"},
        {"8", "A", "Fx RTN Send ON", "1", "2", "", "", "2"},
    };
    const QList<QStringList> outs{
        {"0", "", "", "", "", "", "", "1"},
        {"1", "A", "Input Ch Level", "2", "", "6dB", "1", "2"},
        {"2", "A", "Output Ch ON", "1", "", "2.5V", "0", "3"},
        {"3", "A", "", "", "", "", "", "0"},
        {"4", "", "", "3", "", "", "", "1"},
        {"5", "A", "Fx RTN Send Level", "1", "3", "-infdB", "1", "0"},
        {"6", "A", "Input Ch Send ON", "2", "0", "1", "0", "3"},
    };
    QString elements;
    for (const QStringList &fields : ins)
        elements += in(fields);
    for (const QStringList &fields : outs)
        elements += out(fields);
    const gpiReply set = setGpi(elements);
    EXPECT_EQ(set.result, "ok");
    EXPECT_EQ(set.ins, ins);
    EXPECT_EQ(set.outs, outs);
    EXPECT_TRUE(modified());

    const gpiReply reply = getGpi();
    EXPECT_EQ(reply.result, "ok");
    EXPECT_EQ(reply.ins, ins);
    EXPECT_EQ(reply.outs, outs);

    // Records are keyed by chNo. Channel 1, an input level, must hold the full address plus
    // terminal and limits; channel 4 holds "val" and channel 6 holds "scnNo".
    const QList<QVariantMap> model = modelList("cmd_GpiInInfo");
    QMap<QString, QStringList> keys;
    for (const QVariantMap &record : model)
        keys.insert(record.value("chNo").toString(), record.keys());
    const QStringList address{"devUID", "mem", "cpt", "elm", "xPos", "yPos", "prmNo", "index"};
    for (const QString &key : address + QStringList{"gpiTerminal", "lowerLimit", "upperLimit"})
        EXPECT_TRUE(keys.value("1").contains(key)) << key.toStdString();
    EXPECT_TRUE(keys.value("4").contains("val"));
    EXPECT_TRUE(keys.value("6").contains("scnNo"));
    const QList<QVariantMap> outModel = modelList("cmd_GpiOutInfo");
    // Output channel 2 sent threshold "2.5V" and direction "0"; the model holds 2.5 as a number.
    for (const QVariantMap &record : outModel) {
        if (record.value("chNo").toString() == "2") {
            EXPECT_FLOAT_EQ(record.value("gpiThreashold").toFloat(), 2.5f);
            EXPECT_EQ(record.value("gpiDirection").toUInt(), 0u);
        }
    }
}

// One record the model could not take refuses the whole request: "ng" on
// "gpi", neither list written.
TEST_F(GpiPages, aRefusedRecordWritesNothing)
{
    start();
    const QString good = in({"5", "", "", "", "", "", "", "5"})
        + out({"2", "A", "Output Ch ON", "1", "", "2.5V", "1", "3"});
    // Each row adds one record the model cannot take to records that would be accepted alone.
    // Input terminal "6" lies past the codes 0 to 5, and "../QAD2470" names a model outside the
    // editor folder.
    const struct
    {
        const char *name;
        QString elements;
    } rows[] = {
        {"bad threshold among good records",
            good + out({"2", "A", "Output Ch ON", "1", "", "abc", "1", "3"})},
        {"unknown input form", good + in({"9", "", "", "", "", "", "", "0"})},
        {"preset number that is no number", good + in({"6", "", "", "abc", "", "", "", "0"})},
        {"alert type that is no number", good + out({"4", "", "", "x", "", "", "", "0"})},
        {"model outside the folder",
            good + in({"2", "A", "Output Ch ON", "1", "", "", "", "2"}, "../QAD2470")},
        {"send model outside the folder",
            good + in({"8", "A", "Fx RTN Send ON", "1", "2", "", "", "2"}, "../QAD2470")},
        {"unknown parameter", good + in({"2", "A", "Nothing", "1", "", "", "", "2"})},
        {"missing attributes", good + "<in/>"},
        {"bad terminal", good + in({"5", "", "", "", "", "", "", "6"})},
    };
    // All rows run on one fixture. Each row's check that the lists are still the defaults
    // therefore also shows the earlier rows wrote nothing.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const gpiReply reply = setGpi(row.elements);
        EXPECT_EQ(reply.cmd, "set_gpi_reply");
        EXPECT_EQ(reply.result, "ng");
        EXPECT_FALSE(modified());
        const gpiReply now = getGpi();
        EXPECT_EQ(now.ins, QList<QStringList>(8, emptyInput));
        EXPECT_EQ(now.outs, QList<QStringList>(8, emptyOutput));
    }
}

// Nothing to do is still answered, on "gpi", with empty lists.
TEST_F(GpiPages, nothingAcceptableIsAnsweredNg)
{
    // With counts of 0, the one "in" element is past the count. An <x/> element is neither kind,
    // so it is not taken either. Both requests get "ng" on "gpi" with empty lists.
    start(R"(<GPI inputs="0" outputs="0"/>)");
    EXPECT_EQ(ask(*io, *gpi, R"(<cmd cmd="set_gpi">)" + in(emptyInput) + "</cmd>"),
        R"({"cmd":"set_gpi_reply","guid":"A","result":"ng","ins":[],"outs":[]})");
    EXPECT_EQ(ask(*io, *gpi, R"(<cmd cmd="set_gpi"><x/></cmd>)"),
        R"({"cmd":"set_gpi_reply","guid":"A","result":"ng","ins":[],"outs":[]})");
}

// A channel the page cannot show (a parameter its descriptor does not name,
// a song whose item is gone) keeps its place as an empty object, so a save
// from the page writes every later channel back to itself.
TEST_F(GpiPages, aChannelThatCannotBeShownKeepsItsPlace)
{
    start();
    // Channel 1 addresses cpt 99999, which the descriptor does not name. Channel 2 is form 4
    // pointing at cptPstId 9, and channel 3 is fixed with terminal code 5.
    QVariantMap config{{"data",
        QByteArray(
            R"(<gpiIns><gpiIn chNo="1" gpiAssign="1" devUID="A" mem="0" cpt="99999" elm="0" )"
            R"(xPos="0" yPos="0" prmNo="0" index="0" gpiTerminal="1"/>)"
            R"(<gpiIn chNo="2" gpiAssign="4" devUID="A" mem="512" cpt="50003" gpiTerminal="1" cptPstId="9"/>)"
            R"(<gpiIn chNo="3" gpiAssign="6" gpiTerminal="5"/></gpiIns>)")}};
    ASSERT_TRUE(hub->set("cmd_GpiInConfigData", config));
    const gpiReply reply = getGpi();
    // Any channel that cannot be shown makes the whole reply "ng" while still listing all 8
    // inputs.
    EXPECT_EQ(reply.result, "ng");
    ASSERT_EQ(reply.ins.size(), 8);
    EXPECT_EQ(reply.ins[0], emptyInput);
    EXPECT_EQ(reply.ins[1], blankInput);
    EXPECT_EQ(reply.ins[2], blankInput);
    // Terminal code 5 shows as text "3", the index of 5 in the input terminal table {0,1,4,5,2,3}.
    EXPECT_EQ(reply.ins[3], (QStringList{"5", "", "", "", "", "", "", "3"}));
    EXPECT_EQ(reply.outs, QList<QStringList>(8, emptyOutput));
}

// A frame at the page server's cap full of elements: only the device's
// count is taken, the page is answered and stays connected.
TEST_F(GpiPages, aFrameAtTheCapIsAnsweredAndTheConnectionStays)
{
    start();
    // The `<in/>` copies lack every attribute, so the request is refused with an empty "ins" and
    // nothing is written. A get_gpi afterwards on the same connection still answers "ok".
    const gpiReply reply = parsed(ask(*io, *gpi, frameAtCap("set_gpi", "<in/>")));
    EXPECT_EQ(reply.result, "ng");
    EXPECT_TRUE(reply.ins.isEmpty());
    EXPECT_FALSE(modified());
    EXPECT_EQ(getGpi().result, "ok");
}

} // namespace
