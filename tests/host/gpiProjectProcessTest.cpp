// The GPI settings in the project file of the running process: saved for
// every channel of the sample descriptor, taken back by a load, and a row
// the model cannot take left out while the other rows load.

#include "hostLinkProcessFixture.h"

#include <QDomDocument>
#include <QFile>

using namespace editorsim;

namespace {

class GpiProjectProcess : public HostLinkProcess
{
protected:
    QString frame() const { return projectFile(); }

    QDomDocument saved()
    {
        QFile file(frame());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        QDomDocument document;
        EXPECT_TRUE(document.setContent(file.readAll()));
        return document;
    }

    void write(const QDomDocument &document)
    {
        QFile file(frame());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(document.toByteArray());
    }

    // Each channel element as "<tag> name=value ..." in attribute name order.
    static QStringList channels(const QDomDocument &document)
    {
        QStringList lines;
        for (const char *tag : {"gpiIn", "gpiOut"}) {
            const QDomNodeList all = document.elementsByTagName(QLatin1String(tag));
            for (int i = 0; i < all.size(); ++i) {
                const QDomNamedNodeMap attributes = all.item(i).attributes();
                QStringList pairs;
                for (int a = 0; a < attributes.size(); ++a)
                    pairs.append(
                        attributes.item(a).nodeName() + "=" + attributes.item(a).nodeValue());
                pairs.sort();
                lines.append(QLatin1String(tag) + " " + pairs.join(' '));
            }
        }
        return lines;
    }

    static QDomElement channel(const QDomDocument &document, const char *tag, const char *chNo)
    {
        const QDomNodeList all = document.elementsByTagName(QLatin1String(tag));
        for (int i = 0; i < all.size(); ++i) {
            const QDomElement element = all.item(i).toElement();
            if (element.attribute(QStringLiteral("chNo")) == QLatin1String(chNo))
                return element;
        }
        return QDomElement();
    }
};

TEST_F(GpiProjectProcess, SavesAndLoadsTheGpiSettingsLeavingOutARowTheModelCannotTake)
{
    start(41540);
    ASSERT_EQ(resultOf("save_project"), "ok");
    QDomDocument document = saved();
    EXPECT_EQ(document.elementsByTagName(QStringLiteral("gpiIn")).size(), 8);
    EXPECT_EQ(document.elementsByTagName(QStringLiteral("gpiOut")).size(), 8);

    QDomElement input = channel(document, "gpiIn", "2");
    ASSERT_FALSE(input.isNull());
    const QList<QPair<QString, QString>> address{{"gpiAssign", "1"}, {"devUID", "QAD-T1"},
        {"mem", "0"}, {"cpt", "20012"}, {"elm", "0"}, {"xPos", "0"}, {"yPos", "0"}, {"prmNo", "1"},
        {"index", "0"}, {"gpiTerminal", "2"}};
    for (const auto &pair : address)
        input.setAttribute(pair.first, pair.second);
    ASSERT_NO_FATAL_FAILURE(write(document));
    ASSERT_EQ(resultOf("load_project"), "ok");
    ASSERT_EQ(resultOf("save_project"), "ok");
    const QStringList loaded = channels(saved());
    EXPECT_EQ(loaded, channels(document));
    EXPECT_TRUE(loaded.contains("gpiIn chNo=2 cpt=20012 devUID=QAD-T1 elm=0 gpiAssign=1 "
                                "gpiTerminal=2 index=0 mem=0 prmNo=1 xPos=0 yPos=0"));

    // The output row without its terminal is left out, so that output is at
    // its defaults; the input row changed beside it loads.
    QDomDocument spoilt = saved();
    channel(spoilt, "gpiOut", "0").setAttribute(QStringLiteral("gpiAssign"), QStringLiteral("1"));
    channel(spoilt, "gpiOut", "0").removeAttribute(QStringLiteral("gpiTerminal"));
    channel(spoilt, "gpiIn", "2").setAttribute(QStringLiteral("gpiAssign"), QStringLiteral("0"));
    ASSERT_NO_FATAL_FAILURE(write(spoilt));
    EXPECT_EQ(resultOf("load_project"), "ng");
    ASSERT_EQ(resultOf("save_project"), "ok");
    QStringList expected = channels(spoilt);
    expected.replace(
        expected.indexOf("gpiOut chNo=0 gpiAssign=1"), "gpiOut chNo=0 gpiAssign=0 gpiTerminal=0");
    EXPECT_EQ(channels(saved()), expected);
    EXPECT_TRUE(expected.contains("gpiIn chNo=2 cpt=20012 devUID=QAD-T1 elm=0 gpiAssign=0 "
                                  "gpiTerminal=2 index=0 mem=0 prmNo=1 xPos=0 yPos=0"));
    closeAndWait();
}

// Input rows are checked as a set would check them, and each channel is
// named once: a damaged row is left out, so its channel is at its defaults,
// the project answers "ng", and the row beside it loads.
TEST_F(GpiProjectProcess, aDamagedInputRowIsLeftOut)
{
    start(41548);
    ASSERT_EQ(resultOf("save_project"), "ok");
    QDomDocument healthy = saved();
    QDomElement beside = channel(healthy, "gpiIn", "3");
    beside.setAttribute(QStringLiteral("gpiAssign"), QStringLiteral("6"));
    beside.setAttribute(QStringLiteral("gpiTerminal"), QStringLiteral("3"));
    const QStringList expected = channels(healthy);
    const struct
    {
        const char *name;
        const char *chNo;
        QList<QPair<QString, QString>> attributes;
    } rows[] = {
        {"a code past the table", "1", {{"gpiAssign", "99"}}},
        {"a code that is no number", "1", {{"gpiAssign", "one"}}},
        {"a channel the device lacks", "1", {{"chNo", "999"}}},
        {"no channel number", "1", {{"chNo", ""}}},
        {"a channel named twice", "1", {{"chNo", "0"}, {"gpiAssign", "6"}, {"gpiTerminal", "1"}}},
        {"a preset without its number", "1", {{"gpiAssign", "3"}, {"gpiTerminal", "1"}}},
        {"a terminal that is no number", "1", {{"gpiAssign", "6"}, {"gpiTerminal", "x"}}},
        {"a terminal without a code", "1", {{"gpiAssign", "6"}, {"gpiTerminal", "6"}}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        QDomDocument spoilt = healthy.cloneNode().toDocument();
        QDomElement input = channel(spoilt, "gpiIn", row.chNo);
        ASSERT_FALSE(input.isNull());
        for (const auto &pair : row.attributes)
            input.setAttribute(pair.first, pair.second);
        ASSERT_NO_FATAL_FAILURE(write(spoilt));
        EXPECT_EQ(resultOf("load_project"), "ng");
        ASSERT_EQ(resultOf("save_project"), "ok");
        EXPECT_EQ(channels(saved()), expected);
    }
    closeAndWait();
}

} // namespace
