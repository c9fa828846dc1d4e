/*
 * Tests the DOM helpers: building elements and attributes, merging attributes into maps, and
 * parsing bytes into a document that is empty on any failure. They also cover carrying text as
 * Latin-1 bytes, writing a byte-stable UTF-8 form, and refusing documents nested deeper than
 * maxXmlDepth. The stable writer must give identical bytes whatever order attributes were set in,
 * and its output must read back through domFromBytes with the same content. The depth rows go
 * through every reading path, including the descriptor file loader and the host link command
 * readers.
 */
#include "xmlHelpers.h"
#include "controlCommands.h"
#include "descriptorDocument.h"
#include "scramble.h"

#include <QFile>
#include <QTemporaryDir>

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

TEST(XmlHelpers, appendsRootAndChildElements)
{
    QDomDocument doc;
    // appendRootElement makes the document element, and appendChildElement appends in call order,
    // so A comes first and B last.
    QDomElement root = appendRootElement(doc, "Root");
    appendChildElement(doc, root, "A");
    appendChildElement(doc, root, "B");
    EXPECT_EQ(doc.documentElement().tagName(), QString("Root"));
    EXPECT_EQ(root.firstChildElement().tagName(), QString("A"));
    EXPECT_EQ(root.lastChildElement().tagName(), QString("B"));
}

TEST(XmlHelpers, setAttributesReplacesNamedAndKeepsOthers)
{
    QDomDocument doc;
    QDomElement e = appendRootElement(doc, "E");
    e.setAttribute("keep", "1");
    e.setAttribute("a", "old");
    // An empty list changes nothing and still returns true.
    EXPECT_TRUE(setElementAttributes(e, {}));
    EXPECT_EQ(e.attributes().count(), 2);

    // Named attributes are overwritten or added and unnamed ones kept; an empty value still
    // creates the attribute.
    EXPECT_TRUE(setElementAttributes(e, {{"a", "new"}, {"b", ""}}));
    EXPECT_EQ(e.attribute("keep"), QString("1"));
    EXPECT_EQ(e.attribute("a"), QString("new"));
    EXPECT_TRUE(e.hasAttribute("b"));

    // Variants are written in text form: a negative int, an unsigned value above the int range,
    // and a bool as "true".
    EXPECT_TRUE(setElementAttributesFromVariants(e, {{"n", -12}, {"u", 4000000000u}, {"t", true}}));
    EXPECT_EQ(e.attribute("n"), QString("-12"));
    EXPECT_EQ(e.attribute("u"), QString("4000000000"));
    EXPECT_EQ(e.attribute("t"), QString("true"));
}

TEST(XmlHelpers, getAttributesMergesIntoTheMap)
{
    const QDomDocument doc = domFromBytes("<r><x a=\"1\" b=\"2\"/><y b=\"3\" c=\"\"/><z/></r>");
    const QDomElement r = doc.documentElement();
    attributeMap map{{"old", "kept"}};
    // Each call merges into the map. A later value overwrites the same name (b goes from 2 to 3),
    // keys already present stay, an empty value is kept, and an element without attributes adds
    // nothing but still returns true.
    EXPECT_TRUE(getElementAttributes(r.firstChildElement("x"), map));
    EXPECT_TRUE(getElementAttributes(r.firstChildElement("y"), map));
    EXPECT_TRUE(getElementAttributes(r.firstChildElement("z"), map));
    EXPECT_EQ(map, (attributeMap{{"old", "kept"}, {"a", "1"}, {"b", "3"}, {"c", ""}}));

    QVariantMap variants{{"a", 5}};
    // The variant form overwrites the int 5 under "a" with the string "1", so values arrive as
    // QString, not converted numbers.
    EXPECT_TRUE(getElementAttributesAsVariants(r.firstChildElement("x"), variants));
    EXPECT_EQ(variants.value("a").metaType(), QMetaType::fromType<QString>());
    EXPECT_EQ(variants, (QVariantMap{{"a", "1"}, {"b", "2"}}));
}

TEST(XmlHelpers, badBytesGiveAnEmptyDocument)
{
    // Empty bytes, mismatched tags, a cut tag, plain text and scrambled bytes all give a null
    // document element; domFromBytes does not unscramble.
    for (const QByteArray &bytes : {QByteArray(), QByteArray("<r><a></r>"), QByteArray("<r"),
             QByteArray("plain text"), CScramble::encode("<r><a/></r>")}) {
        const QDomDocument doc = domFromBytes(bytes);
        EXPECT_TRUE(doc.documentElement().isNull()) << bytes.toHex().constData();
        EXPECT_TRUE(doc.elementsByTagName("a").isEmpty());
    }
}

TEST(XmlHelpers, namespacesAreNotProcessed)
{
    // Prefixes stay part of the tag name, so elements are found by the full "p:a".
    const QDomDocument doc = domFromBytes("<p:r xmlns:p=\"urn:x\"><p:a/></p:r>");
    EXPECT_EQ(doc.documentElement().tagName(), QString("p:r"));
    EXPECT_EQ(doc.elementsByTagName("p:a").count(), 1);
}

TEST(XmlHelpers, textIsCarriedAsLatin1Bytes)
{
    QByteArray bytes;
    // Every byte from 0x20 to 0xFF, so the whole upper half of the byte range is included.
    for (int c = 0x20; c <= 0xFF; ++c)
        bytes.append(char(c));
    QDomDocument doc;
    QDomElement e = appendRootElement(doc, "T");
    EXPECT_TRUE(appendTextNode(doc, e, bytes));
    // Each byte becomes the character with the same code; the character at offset 0xE9 - 0x20 is
    // 0xE9.
    EXPECT_EQ(e.text().at(0xE9 - 0x20), QChar(0xE9));

    QByteArray back("old");
    // elementTextToAscii replaces the old content with the text's bytes.
    EXPECT_TRUE(elementTextToAscii(e, back));
    EXPECT_EQ(back, bytes);

    // Through the file form (UTF-8) and back.
    const QDomDocument reread = domFromBytes(stableXmlBytes(doc));
    EXPECT_TRUE(elementTextToAscii(reread.documentElement(), back));
    EXPECT_EQ(back, bytes);
}

TEST(XmlHelpers, characterWithoutAnEightBitFormBecomesOneQuestionMark)
{
    const QDomDocument doc
        = domFromBytes(QString::fromUtf8("<t>a\u20ACb\U0001F600c<i>\u00FF</i></t>").toUtf8());
    QByteArray bytes;
    EXPECT_TRUE(elementTextToAscii(doc.documentElement(), bytes));
    EXPECT_EQ(bytes, QByteArray("a?b?c\xFF"));
}

TEST(XmlHelpers, appendElementToDocumentMovesAParsedRoot)
{
    QDomDocument target;
    QDomDocument source = domFromBytes("<Lib><Item id=\"1\"/><Item id=\"2\"/></Lib>");
    // The root moves rather than being copied: the target gains it with both Items and the source
    // is left without a document element.
    EXPECT_TRUE(appendElementToDocument(target, source.documentElement()));
    EXPECT_EQ(target.documentElement().tagName(), QString("Lib"));
    EXPECT_EQ(target.elementsByTagName("Item").count(), 2);
    EXPECT_TRUE(source.documentElement().isNull());
}

QDomDocument buildDocument(bool reversed)
{
    QStringList names;
    // attr00 to attr23 are zero-padded so text order matches numeric order; reversed sets the same
    // attributes in the opposite order.
    for (int i = 0; i < 24; ++i)
        names << QStringLiteral("attr%1").arg(i, 2, 10, QLatin1Char('0'));
    if (reversed)
        std::reverse(names.begin(), names.end());
    QDomDocument doc;
    QDomElement root = appendRootElement(doc, "Lib");
    QDomElement item = appendChildElement(doc, root, "Item");
    for (const QString &name : names)
        item.setAttribute(name, name.toUpper());
    appendChildElement(doc, root, "Empty");
    QDomElement text = appendChildElement(doc, root, "Text");
    // The text mixes a Latin-1 byte with & and <, so the writer must both escape and encode it.
    appendTextNode(doc, text, "caf\xE9 & <x>");
    return doc;
}

TEST(StableXmlWriter, equalContentGivesEqualBytes)
{
    const QByteArray first = stableXmlBytes(buildDocument(false));
    // Both insertion orders must give byte-identical output.
    EXPECT_EQ(first, stableXmlBytes(buildDocument(true)));

    // Attributes in name order, whatever order the DOM keeps them in.
    static const QRegularExpression attr(QStringLiteral("(attr\\d\\d)="));
    QStringList seen;
    // Collects the attribute names in written order; all 24 must appear, already sorted.
    for (auto it = attr.globalMatch(QString::fromUtf8(first)); it.hasNext();)
        seen << it.next().captured(1);
    QStringList sorted = seen;
    sorted.sort();
    EXPECT_EQ(seen.size(), 24);
    EXPECT_EQ(seen, sorted);
}

TEST(StableXmlWriter, writesUtf8WithOneSpaceIndentAndNoDeclaration)
{
    const QDomDocument parsed = domFromBytes(
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r><a k=\"v\"/><t>caf\xE9</t></r>");
    ASSERT_FALSE(parsed.documentElement().isNull());
    const QByteArray bytes = stableXmlBytes(parsed);
    EXPECT_EQ(bytes, QByteArray("<r>\n <a k=\"v\"/>\n <t>caf\xC3\xA9</t>\n</r>\n"));
}

TEST(StableXmlWriter, outputParsesToTheSameContent)
{
    const QDomDocument doc = buildDocument(false);
    const QDomDocument reread = domFromBytes(stableXmlBytes(doc));
    ASSERT_FALSE(reread.documentElement().isNull());
    attributeMap original;
    attributeMap back;
    // Attributes and the escaped text survive a write and a re-read unchanged.
    getElementAttributes(doc.documentElement().firstChildElement("Item"), original);
    getElementAttributes(reread.documentElement().firstChildElement("Item"), back);
    EXPECT_EQ(back, original);
    EXPECT_EQ(reread.documentElement().firstChildElement("Text").text(),
        QString::fromLatin1("caf\xE9 & <x>"));
}

// ---- nesting depth ----

// `depth` levels of "open" around "inner", each closed by "close" unless the
// document is cut off.
QByteArray nested(int depth, const QByteArray &open, const QByteArray &close, bool closed = true)
{
    // Depth 3 with "<a>" and "</a>" gives "<a><a><a></a></a></a>"; with closed false only the
    // openings remain.
    QByteArray bytes = open.repeated(depth);
    if (closed)
        bytes += close.repeated(depth);
    return bytes;
}

struct depthRow
{
    const char *title;
    QByteArray bytes;
    bool parses;
};

void PrintTo(const depthRow &row, std::ostream *out)
{
    *out << row.title;
}

class NestingDepth : public testing::TestWithParam<depthRow>
{};

// Every parse of outside input refuses a document nested past the cap before
// the DOM, whose cost grows with the square of the depth, could build it.
TEST_P(NestingDepth, aDocumentPastTheCapIsEmptyAndOneWithinParses)
{
    const depthRow &row = GetParam();
    // All three parse entry points, for bytes, received bytes and a received QString, must agree
    // on every row.
    EXPECT_EQ(!domFromBytes(row.bytes).isNull(), row.parses);
    EXPECT_EQ(!domFromReceived(row.bytes).isNull(), row.parses);
    EXPECT_EQ(!domFromReceived(QString::fromUtf8(row.bytes)).isNull(), row.parses);

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The same bytes written to a file must load through loadDescriptorDocument only within the
    // cap, leaving the document null otherwise.
    QFile file(folder.filePath("QAD2470.dev"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(row.bytes), row.bytes.size());
    file.close();
    QDomDocument descriptor;
    EXPECT_EQ(loadDescriptorDocument(descriptor, file.fileName()), row.parses);
    EXPECT_EQ(!descriptor.isNull(), row.parses);
}

const QByteArray pageFrameOpen = R"(<cmd cmd="get_edit_mark">)";
const QByteArray hostLinkOpen
    = R"(<ControlCommands><ControlCommand command="get_prm" id="D/1/5/Gain_0_0">)";

// Exactly maxXmlDepth levels parse and one more does not, even with text between the tags. The
// deep rows wrap the nesting in the opening frames of real documents, closed or left unclosed, so
// each kind of document meets the same refusal.
INSTANTIATE_TEST_SUITE_P(Rows, NestingDepth,
    testing::Values(depthRow{"aNormalDocument",
                        R"(<marshaller><device uid="QAD-1"><mem no="0"/></device></marshaller>)",
                        true},
        depthRow{"atTheCap", nested(maxXmlDepth, "<a>", "</a>"), true},
        depthRow{"onePastTheCap", nested(maxXmlDepth + 1, "<a>", "</a>"), false},
        depthRow{"pastTheCapWithTextBetween", nested(maxXmlDepth + 1, "<a>t", "</a>t"), false},
        depthRow{"aPageFrame100kDeep", pageFrameOpen + nested(100000, "<a>", "</a>") + "</cmd>",
            false},
        depthRow{"anUnclosedPageFrame100kDeep",
            pageFrameOpen + nested(100000, "<a>", "</a>", false), false},
        depthRow{"aHostLinkDocument100kDeep",
            hostLinkOpen + nested(100000, "<x>", "</x>") + "</ControlCommand></ControlCommands>",
            false},
        depthRow{"aProjectFile40kDeep",
            "<marshaller>" + nested(40000, R"(<device uid="QAD-1">)", "</device>")
                + "</marshaller>",
            false},
        depthRow{"aSceneTable30kDeep",
            "<mem_SceneTable>" + nested(30000, "<scene>", "</scene>") + "</mem_SceneTable>",
            false}),
    [](const testing::TestParamInfo<depthRow> &info) { return std::string(info.param.title); });

// The host link reads its documents through the same refusal: a deep one holds
// no command.
TEST(NestingDepth, aDeepHostLinkDocumentHoldsNoCommand)
{
    const QByteArray inner = R"(<ControlCommand command="get_prm" id="D/1/5/Gain_0_0"/>)";
    // The shallow document holds one command. The deep one holds none, although its command comes
    // before the nesting, because the whole document is refused; receivedCommands behaves the same
    // way.
    const controlCommands shallow("<ControlCommands>" + inner + "</ControlCommands>");
    EXPECT_EQ(shallow.count(), 1);
    const controlCommands deep("<ControlCommands>" + inner + nested(100000, "<x>", "</x>")
        + "</ControlCommands>");
    EXPECT_EQ(deep.count(), 0);
    EXPECT_EQ(receivedCommands("<ControlCommands>" + inner + "</ControlCommands>").size(), 1);
    EXPECT_TRUE(receivedCommands("<ControlCommands>" + inner + nested(100000, "<x>", "</x>")
        + "</ControlCommands>")
                    .isEmpty());
}

} // namespace
