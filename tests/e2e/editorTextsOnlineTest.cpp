// Texts through the host link against the real process: what the editor
// writes to a text parameter reads back whole, and every document the process
// sends parses, also when the device hands it characters XML cannot carry.

#include "controlCommands.h"
#include "pagesOnlineFixture.h"

#include <QDataStream>
#include <QXmlStreamReader>

namespace {

const QString labelId = QStringLiteral("EDITOR/0/1/DeviceLabel_0_0");
const QString labelItem = QStringLiteral("QAD-P1/0/1/DeviceLabel_0_0");
const QChar replacement(0xFFFD);

class EditorTexts : public PagesOnline
{
protected:
    void SetUp() override
    {
        PagesOnline::SetUp();
        QObject::connect(&editor.link(), &editorsim::HostLinkServer::frameArrived,
            [this](const editorsim::ReceivedFrame &frame) {
                if (frame.channel != quint8(editorsim::Channel::Control))
                    documents << frame.payload;
            });
    }

    void registLabelComponent()
    {
        const editorsim::HostMessage reply = askEditor(
            {{"command", "regist_prm"}, {"id", "EDITOR/0/1"}}, QStringLiteral("regist_prm_reply"));
        ASSERT_EQ(reply.value("result"), "ok") << stderrText();
    }

    // The "prm_changed" messages of the label from message `from` on.
    QList<editorsim::HostMessage> labelChanges(int from) const
    {
        QList<editorsim::HostMessage> found;
        const QList<editorsim::HostMessage> &all = editor.link().messages();
        for (int i = from; i < all.size(); ++i) {
            if (all.at(i).value("command") == QLatin1String("prm_changed")
                && all.at(i).value("id") == labelItem)
                found << all.at(i);
        }
        return found;
    }

    // Every document the process sent parses with a standard reader, and
    // with the reader the process itself uses, to the same messages.
    void expectEveryDocumentWellFormed() const
    {
        ASSERT_FALSE(documents.isEmpty());
        for (const QByteArray &bytes : documents) {
            SCOPED_TRACE(bytes.toStdString());
            QXmlStreamReader reader(bytes);
            QList<attributeMap> standard;
            while (!reader.atEnd()) {
                if (reader.readNext() != QXmlStreamReader::StartElement
                    || reader.name() != QLatin1String("ControlCommand"))
                    continue;
                attributeMap attributes;
                for (const QXmlStreamAttribute &attribute : reader.attributes())
                    attributes.insert(
                        attribute.qualifiedName().toString(), attribute.value().toString());
                standard << attributes;
            }
            EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
            EXPECT_EQ(receivedCommands(bytes), standard);
        }
        EXPECT_TRUE(editor.link().problems().isEmpty())
            << editor.link().problems().join('\n').toStdString();
    }

    QList<QByteArray> documents;
};

// Angle brackets balanced and not, commas, equals signs, quotes, ampersands,
// the control characters a document can carry, non-ASCII, the empty text and
// the longest the label holds (31 bytes of UTF-8 before its terminator).
const QStringList labelTexts = {
    QStringLiteral("Stage >L, R"),
    QStringLiteral("<a,b"),
    QStringLiteral("a>b,c"),
    QStringLiteral("a,b=c>d<e"),
    QStringLiteral("x=y"),
    QStringLiteral("Hall <A>, left"),
    QStringLiteral("say \"hi\" & go"),
    QStringLiteral("'single' & <<>>"),
    QStringLiteral(",,=,"),
    QStringLiteral("tab\there\nline\rend"),
    QStringLiteral(" lead and trail "),
    QString::fromUtf8("B\xc3\xbchne S\xc3\xbc"
                      "d \xe2\x99\xaa \xf0\x9f\x8e\xb5"),
    QString(),
    QStringLiteral("<>,=\"&'<>,=\"&'<>,=\"&'<>,=\"&'xyz"),
    QString(15, QChar(0xE9)) + QLatin1Char('>'),
};

// Written by text, each label answers "ok" with the request echoed, is seen
// whole in "prm_changed" and read back whole by "get_prm", "value" and
// "visible" beside it.
TEST_F(EditorTexts, aLabelWrittenByTheEditorReadsBackWhole)
{
    startProcess(41740);
    registLabelComponent();
    ASSERT_FALSE(HasFatalFailure());
    for (const QString &text : labelTexts) {
        SCOPED_TRACE(text.toStdString());
        ASSERT_LE(text.toUtf8().size(), 31);
        const int from = int(editor.link().messages().size());
        const editorsim::HostMessage write{
            {"command", "set_prm"}, {"id", labelId}, {"setPrmType", "1"}, {"value", text}};
        editorsim::HostMessage echoed = write;
        echoed.insert("command", "set_prm_reply");
        echoed.insert("result", "ok");
        EXPECT_EQ(askEditor(write, QStringLiteral("set_prm_reply")), echoed);

        const editorsim::HostMessage item{
            {"enable", "1"}, {"lock", "0"}, {"string", text}, {"value", "0"}, {"visible", "1"}};
        editorsim::HostMessage changed = item;
        changed.insert("command", "prm_changed");
        changed.insert("id", labelItem);
        EXPECT_EQ(labelChanges(from), QList<editorsim::HostMessage>{changed});

        editorsim::HostMessage read = item;
        read.insert("command", "get_prm_reply");
        read.insert("id", labelItem);
        read.insert("result", "ok");
        EXPECT_EQ(
            askEditor({{"command", "get_prm"}, {"id", labelId}}, QStringLiteral("get_prm_reply")),
            read);
    }
    expectEveryDocumentWellFormed();
    closeAndWait();
}

// The current preset of the device as the engine lays it out: the label of
// memory 0's setting component alone.
QByteArray presetWithLabel(const QString &label)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    const QByteArray kind = QByteArrayLiteral("QAD2470/QAD2470 Setting");
    const QByteArray text = label.toUtf8();
    out.writeRawData("QMPD", 4);
    out << quint8(1) << quint8(1) << quint16(1) << quint8(kind.size());
    out.writeRawData(kind.constData(), int(kind.size()));
    out << quint16(0) << quint32(1);
    out << quint16(0) << quint16(0) << quint16(0) << quint16(2) << quint32(0) << quint8(11)
        << quint16(text.size());
    out.writeRawData(text.constData(), int(text.size()));
    return bytes;
}

// The device's label holds characters that no XML document can carry: the
// editor hears of it in well-formed documents, each such character U+FFFD.
TEST_F(EditorTexts, aDeviceLabelWithControlCharactersReachesTheEditorWellFormed)
{
    const QString label = QStringLiteral("Hall\x01 A\x0b") + QString::fromUtf8("\xef\xbf\xbe")
        + QStringLiteral("B\x1f");
    const QString shown = QStringLiteral("Hall") + replacement + QStringLiteral(" A") + replacement
        + replacement + QStringLiteral("B") + replacement;
    ASSERT_TRUE(sim.state().files.write(currentPstPath, presetWithLabel(label)));
    startProcess(41741);
    registLabelComponent();
    setNetworkInfo();
    const int from = int(editor.link().messages().size());
    takeOnline(QStringLiteral("from dev"));
    ASSERT_FALSE(HasFatalFailure());

    QStringList labels;
    for (const editorsim::HostMessage &message : editor.link().messages().mid(from)) {
        if (message.value("command") != QLatin1String("native_notify"))
            continue;
        const editorsim::TextMap event = editorsim::readKeyValueText(message.value("value"));
        if (event.value("command") == QLatin1String("name_changed"))
            labels << event.value("label");
    }
    EXPECT_EQ(labels, QStringList{shown});
    const QList<editorsim::HostMessage> changes = labelChanges(from);
    ASSERT_FALSE(changes.isEmpty());
    EXPECT_EQ(changes.last().value("string"), shown);
    EXPECT_TRUE(changes.last().contains("value") && changes.last().contains("visible"));
    expectEveryDocumentWellFormed();
    closeAndWait();
}

} // namespace
