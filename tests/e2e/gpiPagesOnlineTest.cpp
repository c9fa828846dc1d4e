// The GPI page against the real process: the editor simulator starts it, the
// page client opens the pages "gpi" and "io" on the port the editor's way
// answers.

#include "pagesOnlineFixture.h"

#include <QDomDocument>
#include <QFile>
#include <QJsonArray>

namespace {

QStringList fieldsOf(const QJsonValue &value, const QStringList &names)
{
    QStringList fields;
    for (const QString &name : names)
        fields << value.toObject().value(name).toString();
    return fields;
}

// The frame a page received after `from`, waited for.
QString nextFrame(pageclient::pageConnection &page, int from)
{
    EXPECT_TRUE(page.waitForFrames(from + 1, kAnswerWithin));
    return page.frames().value(from);
}

// A level input and an alert output set from "io" are answered on "gpi" and
// read back from "io" in their channels; every other channel is unassigned.
TEST_F(PagesOnline, gpiSettingsAreWrittenAndReadBackInTheirChannels)
{
    startProcess(41530);
    pageclient::pageConnection gpi, io;
    openPage(gpi, "gpi");
    openPage(io, "io");
    ASSERT_FALSE(HasFatalFailure());
    const QStringList inputFields{
        "f", "target", "type", "prm", "prm2", "upper", "lower", "terminal"};
    const QStringList outputFields{
        "f", "target", "type", "prm", "prm2", "threshold", "direction", "terminal"};
    const QStringList level{"1", processId, "Input Ch Level", "1", "", "6dB", "-infdB", "1"};
    const QStringList alert{"4", "", "", "3", "", "", "", "2"};

    const int gpiBefore = int(gpi.frames().size());
    const int ioBefore = int(io.frames().size());
    ASSERT_TRUE(io.sendFrame(QStringLiteral(R"(<cmd cmd="set_gpi"><in f="1" target="%1" )"
                                            R"(model="QAD2470" type="Input Ch Level" prm="1" )"
                                            R"(upper="6dB" lower="-infdB" terminal="1"/>)"
                                            R"(<out f="4" prm="3" terminal="2"/></cmd>)")
                                 .arg(processId)));
    const QJsonObject set = parsed(nextFrame(gpi, gpiBefore));
    EXPECT_EQ(set.value("cmd").toString(), "set_gpi_reply");
    EXPECT_EQ(set.value("result").toString(), "ok") << stderrText();
    EXPECT_TRUE(quietBehindMarker(io));
    EXPECT_EQ(int(io.frames().size()), ioBefore);

    ASSERT_TRUE(
        io.sendFrame(QStringLiteral(R"(<cmd cmd="get_gpi"><d guid="%1" model="QAD2470"/></cmd>)")
                         .arg(processId)));
    const QJsonObject got = parsed(nextFrame(io, ioBefore));
    EXPECT_EQ(got.value("cmd").toString(), "get_gpi_reply");
    EXPECT_EQ(got.value("result").toString(), "ok");
    const QJsonArray ins = got.value("ins").toArray();
    const QJsonArray outs = got.value("outs").toArray();
    ASSERT_EQ(ins.size(), 8);
    ASSERT_EQ(outs.size(), 8);
    EXPECT_EQ(fieldsOf(ins[0], inputFields), level);
    EXPECT_EQ(fieldsOf(outs[0], outputFields), alert);
    for (int i = 1; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ins[i].toObject().value("f").toString(), "0");
        EXPECT_EQ(outs[i].toObject().value("f").toString(), "0");
    }
    EXPECT_TRUE(quietBehindMarker(gpi));
    EXPECT_EQ(int(gpi.frames().size()), gpiBefore + 1);
    gpi.close();
    io.close();
    closeAndWait();
}

// The GPI rows of the project file: the editor simulator saves and loads the
// project, the test edits the saved file, and the page "gpi" reads and
// writes the channels.
class GpiProjectOnPage : public PagesOnline
{
protected:
    void prepare(quint16 linkPort)
    {
        startProcess(linkPort);
        openPage(page, "gpi");
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(resultOf(QStringLiteral("save_project")), "ok");
        healthy = saved();
    }

    QDomDocument saved()
    {
        QFile file(projectFile(processId));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        QDomDocument document;
        EXPECT_TRUE(document.setContent(file.readAll()));
        return document;
    }

    // The healthy project with the attributes of `rows` set on the input
    // element of each row's channel, written in place of the project file.
    void writeInputs(const QList<QPair<QString, QList<QPair<QString, QString>>>> &rows)
    {
        QDomDocument document = healthy.cloneNode().toDocument();
        for (const auto &[chNo, attributes] : rows) {
            QDomElement input = channel(document, chNo);
            ASSERT_FALSE(input.isNull());
            for (const auto &[name, value] : attributes)
                input.setAttribute(name, value);
        }
        QFile file(projectFile(processId));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        const QByteArray bytes = document.toByteArray();
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    static QDomElement channel(const QDomDocument &document, const QString &chNo)
    {
        const QDomNodeList all = document.elementsByTagName(QStringLiteral("gpiIn"));
        for (int i = 0; i < all.size(); ++i) {
            const QDomElement element = all.item(i).toElement();
            if (element.attribute(QStringLiteral("chNo")) == chNo)
                return element;
        }
        return QDomElement();
    }

    // The attributes of one input element of the saved project.
    QMap<QString, QString> savedInput(const QString &chNo)
    {
        EXPECT_EQ(resultOf(QStringLiteral("save_project")), "ok");
        QMap<QString, QString> attributes;
        const QDomNamedNodeMap all = channel(saved(), chNo).attributes();
        for (int i = 0; i < all.size(); ++i)
            attributes.insert(all.item(i).nodeName(), all.item(i).nodeValue());
        return attributes;
    }

    // The reply frame of "get_gpi", as the page received it.
    QString getGpi()
    {
        const int from = int(page.frames().size());
        const QJsonObject reply = answer(page,
            QStringLiteral(R"(<cmd cmd="get_gpi"><d guid="%1" model="QAD2470"/></cmd>)")
                .arg(processId));
        EXPECT_EQ(reply.value("cmd").toString(), "get_gpi_reply");
        for (const QString &frame : page.frames().mid(from)) {
            if (parsed(frame).value("cmd") == QLatin1String("get_gpi_reply"))
                return frame;
        }
        return QString();
    }

    // Each input object of a "get_gpi" reply as its eight fields.
    static QList<QStringList> inputsOf(const QString &frame)
    {
        QList<QStringList> inputs;
        for (const QJsonValue &value : parsed(frame).value("ins").toArray())
            inputs << fieldsOf(value, inputFields);
        return inputs;
    }

    inline static const QStringList inputFields{
        "f", "target", "type", "prm", "prm2", "upper", "lower", "terminal"};
    inline static const QStringList fixed{"5", "", "", "", "", "", "", "5"};
    inline static const QStringList unassigned{"0", "", "", "", "", "", "", ""};
    inline static const QStringList unshown{"", "", "", "", "", "", "", ""};
    QDomDocument healthy;
};

const QList<QPair<QString, QString>> bareLevel{{"gpiAssign", "2"}};
const QList<QPair<QString, QString>> levelLimits{
    {"gpiAssign", "2"}, {"upperLimit", "0.5"}, {"lowerLimit", "-2"}};
const QList<QPair<QString, QString>> fixedFunction{{"gpiAssign", "6"}, {"gpiTerminal", "3"}};

// A level input without its parameter, bare or with both limits, loads "ok"
// and stays as the file has it; the page finds such a channel at its place
// though it cannot show it, and the channels after it as they are.
TEST_F(GpiProjectOnPage, levelInputsWithoutTheirParameterLoadAndAreReadBack)
{
    prepare(41531);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NO_FATAL_FAILURE(
        writeInputs({{"0", bareLevel}, {"1", levelLimits}, {"3", fixedFunction}}));
    EXPECT_EQ(resultOf(QStringLiteral("load_project")), "ok") << stderrText();
    EXPECT_EQ(resultOf(QStringLiteral("get_project_modified")), "ng");

    const QString reply = getGpi();
    EXPECT_EQ(parsed(reply).value("result").toString(), "ng");
    EXPECT_EQ(inputsOf(reply),
        (QList<QStringList>{
            unshown, unshown, unassigned, fixed, unassigned, unassigned, unassigned, unassigned}));
    EXPECT_EQ(savedInput("0"), (QMap<QString, QString>{{"chNo", "0"}, {"gpiAssign", "2"}}));
    EXPECT_EQ(savedInput("1"),
        (QMap<QString, QString>{
            {"chNo", "1"}, {"gpiAssign", "2"}, {"upperLimit", "0.5"}, {"lowerLimit", "-2"}}));
    closeAndWait();
}

// An input row a set would refuse is left out wherever it stands: the load
// answers "ng", that channel is unassigned and the other rows are loaded.
TEST_F(GpiProjectOnPage, anInputRowASetWouldRefuseIsLeftOutAndTheRestLoads)
{
    prepare(41532);
    ASSERT_FALSE(HasFatalFailure());
    const struct
    {
        const char *name;
        QString chNo;
        QList<QPair<QString, QString>> attributes;
    } rows[] = {
        {"terminal 99", "4", {{"gpiAssign", "6"}, {"gpiTerminal", "99"}}},
        {"a code past the table", "4", {{"gpiAssign", "7"}}},
        {"a level with one limit", "4", {{"gpiAssign", "2"}, {"upperLimit", "1"}}},
        {"a preset that is no number", "4",
            {{"gpiAssign", "3"}, {"scnNo", "x"}, {"gpiTerminal", "1"}}},
        {"first row", "0", {{"gpiAssign", "6"}, {"gpiTerminal", "99"}}},
        {"last row", "7", {{"gpiAssign", "6"}, {"gpiTerminal", "99"}}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_NO_FATAL_FAILURE(
            writeInputs({{"1", levelLimits}, {"3", fixedFunction}, {row.chNo, row.attributes}}));
        EXPECT_EQ(resultOf(QStringLiteral("load_project")), "ng") << stderrText();
        EXPECT_EQ(resultOf(QStringLiteral("get_project_modified")), "ok");
        QList<QStringList> expected(8, unassigned);
        expected[1] = unshown;
        expected[3] = fixed;
        EXPECT_EQ(inputsOf(getGpi()), expected);
        EXPECT_EQ(
            savedInput(row.chNo), (QMap<QString, QString>{{"chNo", row.chNo}, {"gpiAssign", "0"}}));
        EXPECT_EQ(savedInput("1").value("upperLimit"), "0.5");
    }
    closeAndWait();
}

// A "set_gpi" that is refused changes nothing: the page that sends back what
// it was shown, a channel it cannot show among it, or a record with a
// terminal it has no code for, hears "ng", and "get_gpi" then answers
// exactly as before.
TEST_F(GpiProjectOnPage, aRefusedSetGpiLeavesGetGpiAsItWas)
{
    prepare(41533);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NO_FATAL_FAILURE(writeInputs({{"0", bareLevel}, {"3", fixedFunction}}));
    ASSERT_EQ(resultOf(QStringLiteral("load_project")), "ok") << stderrText();
    const QString before = getGpi();

    // The page's own records, as it would write them back.
    QString shown;
    for (const char *kind : {"ins", "outs"}) {
        const QString tag = QLatin1String(kind) == QLatin1String("ins") ? "in" : "out";
        for (const QJsonValue &value : parsed(before).value(kind).toArray()) {
            const QJsonObject object = value.toObject();
            shown += "<" + tag + QStringLiteral(R"( model="QAD2470")");
            for (auto it = object.constBegin(); it != object.constEnd(); ++it)
                shown += QStringLiteral(R"( %1="%2")").arg(it.key(), it.value().toString());
            shown += "/>";
        }
    }
    const struct
    {
        const char *name;
        QString elements;
    } requests[] = {
        {"what the page was shown", shown},
        {"a terminal without a code", R"(<in f="0"/><in f="0"/><in f="5" terminal="6"/>)"},
        {"a good input beside a bad output",
            R"(<in f="5" terminal="1"/><out f="4" prm="x" terminal="0"/>)"},
    };
    for (const auto &request : requests) {
        SCOPED_TRACE(request.name);
        const QJsonObject reply
            = answer(page, QStringLiteral(R"(<cmd cmd="set_gpi">)") + request.elements + "</cmd>");
        EXPECT_EQ(reply.value("result").toString(), "ng");
        EXPECT_EQ(getGpi(), before);
        EXPECT_EQ(resultOf(QStringLiteral("get_project_modified")), "ng");
    }
    EXPECT_EQ(savedInput("0"), (QMap<QString, QString>{{"chNo", "0"}, {"gpiAssign", "2"}}));
    closeAndWait();
}


// A record naming another model the editor has a page descriptor for is
// refused like any other, and leaves what every page reads as it was, with
// or without the device named in the read, and after a load.
TEST_F(GpiProjectOnPage, aRecordOfAnotherModelLeavesWhatPagesReadAsItWas)
{
    prepare(41534);
    ASSERT_FALSE(HasFatalFailure());
    const QString level = QStringLiteral(R"(<in f="1" target="%1" model="%2" type="Input Ch Level" )"
                                         R"(prm="%3" upper="6dB" lower="-infdB" terminal="1"/>)");
    const QJsonObject written = answer(page,
        QStringLiteral(R"(<cmd cmd="set_gpi">%1%2%3</cmd>)")
            .arg(level.arg(processId, "QAD2470", "1"), level.arg(processId, "QAD2470", "2"),
                level.arg(processId, "QAD2470", "3")));
    ASSERT_EQ(written.value("result").toString(), "ok") << stderrText();
    ASSERT_EQ(resultOf(QStringLiteral("save_project")), "ok");
    const QString before = getGpi();
    ASSERT_EQ(parsed(before).value("result").toString(), "ok");
    // A page that names no device in its read.
    const auto bareRead = [this] {
        return QJsonDocument(answer(page, QStringLiteral(R"(<cmd cmd="get_gpi"/>)"))).toJson();
    };
    const QByteArray bare = bareRead();

    const QString output = QStringLiteral(R"(<out f="1" target="%1" model="RV3P" )"
                                          R"(type="Input Ch Level" prm="1" threshold="0dB" )"
                                          R"(direction="0" terminal="0"/>)")
                               .arg(processId);
    for (const QString &records : {level.arg(processId, "RV3P", "1"), output}) {
        SCOPED_TRACE(records.toStdString());
        const QJsonObject refused
            = answer(page, QStringLiteral(R"(<cmd cmd="set_gpi">%1</cmd>)").arg(records));
        EXPECT_EQ(refused.value("result").toString(), "ng");
        EXPECT_EQ(bareRead(), bare);
        EXPECT_EQ(getGpi(), before);
    }
    EXPECT_EQ(resultOf(QStringLiteral("load_project")), "ok") << stderrText();
    EXPECT_EQ(bareRead(), bare);
    EXPECT_EQ(getGpi(), before);
    closeAndWait();
}

} // namespace
