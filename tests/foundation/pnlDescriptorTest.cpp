/*
 * Tests pnlDescriptor, which parses a panel description XML from bytes or from a plain or
 * scrambled file. It counts elements by tag and reads attributes of the root or of an item picked
 * by a text key. pnlDescTagName and pnlDescAttrName map kind and index numbers to tag and
 * attribute names, and lookups that miss leave the output as it was.
 */
#include "pnlDescriptor.h"
#include "fileHelpers.h"
#include "scramble.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QByteArray mixed = R"(<Pnl version="2" model="PNL-X">
 <item no="0" type="switch"/>
 <item no="1" type="volume"/>
 <item no="2" type="switch"/>
</Pnl>)";

pnlDescriptor parsed(const QByteArray &xml)
{
    // Fails the calling test if the XML does not parse, but still returns the descriptor.
    pnlDescriptor d;
    EXPECT_TRUE(d.setContent(xml));
    return d;
}

TEST(PnlDescriptor, countsItemsAndReadsTheirTypesByNumber)
{
    const pnlDescriptor d = parsed(mixed);
    EXPECT_EQ(d.countElements(pnlDescTagName(pnlDescKind::Item)), 3);
    int switches = 0;
    for (const char *key : {"0", "1", "2"}) {
        QString type;
        ASSERT_TRUE(d.getAttribute(pnlDescKind::Item, "type", type, key)) << key;
        // The bool adds as 0 or 1, counting the items whose type is switch.
        switches += type == "switch";
    }
    EXPECT_EQ(switches, 2);
    QString model;
    // pnlDescAttrName(0, 1) is the root's "model" attribute, as the vocabulary test below checks.
    ASSERT_TRUE(d.getAttribute(pnlDescKind::Pnl, pnlDescAttrName(0, 1), model));
    EXPECT_EQ(model, "PNL-X");
}

TEST(PnlDescriptor, missesLeaveTheValueUntouched)
{
    const pnlDescriptor d = parsed(mixed);
    const pnlDescriptor empty;
    struct row
    {
        const pnlDescriptor *document;
        int kind;
        const char *key;
    };
    // Kind 2 has no tag name, and the default-constructed descriptor holds no document, so none of
    // these lookups finds anything.
    const row rows[] = {
        {&d, pnlDescKind::Item, "01"}, // text, not a number: no item "1"
        {&d, pnlDescKind::Item, "3"},
        {&d, 2, "0"},
        {&empty, pnlDescKind::Pnl, ""},
        {&empty, pnlDescKind::Item, "0"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.kind << " " << r.key);
        QString value = "kept";
        EXPECT_FALSE(r.document->getAttribute(r.kind, "type", value, r.key));
        EXPECT_EQ(value, "kept");
    }
    EXPECT_EQ(empty.countElements("item"), 0);
}

TEST(PnlDescriptor, vocabulary)
{
    EXPECT_EQ(pnlDescTagName(0), "Pnl");
    EXPECT_EQ(pnlDescTagName(1), "item");
    EXPECT_EQ(pnlDescTagName(2), "");
    EXPECT_EQ(pnlDescAttrName(0, 0), "version");
    EXPECT_EQ(pnlDescAttrName(0, 1), "model");
    EXPECT_EQ(pnlDescAttrName(1, 0), "no");
    EXPECT_EQ(pnlDescAttrName(5, 1), "type");
    // Unknown tag kinds and attribute indexes past the table give an empty name.
    EXPECT_EQ(pnlDescAttrName(1, 2), "");
}

TEST(PnlDescriptor, aScrambledCopyLoadsLikeThePlainFile)
{
    QTemporaryDir temp;
    const QString plainPath = temp.filePath("plain.pnl");
    const QString scrambledPath = temp.filePath("scrambled.pnl");
    ASSERT_TRUE(writeFile(plainPath, mixed));
    ASSERT_TRUE(writeFile(scrambledPath, CScramble::encode(mixed)));
    pnlDescriptor plain;
    pnlDescriptor scrambled;
    ASSERT_TRUE(plain.load(plainPath));
    ASSERT_TRUE(scrambled.load(scrambledPath));
    // Equal toString output shows that the scrambled file decoded to the same document.
    EXPECT_EQ(plain.toString(), scrambled.toString());
    EXPECT_EQ(scrambled.countElements("item"), 3);
    pnlDescriptor missing;
    EXPECT_FALSE(missing.load(temp.filePath("none.pnl")));
}

TEST(PnlDescriptor, editorSamplesDescribeTheirControls)
{
    struct row
    {
        const char *file;
        const char *types;
    };
    for (const row &r : {row{"PNL-4S.pnl", "switch switch switch switch"},
             row{"PNL-2S1V.pnl", "switch switch volume"}}) {
        SCOPED_TRACE(r.file);
        pnlDescriptor d;
        // QAD_EDITOR_DIR is a string-literal macro, joined to "/" by literal concatenation.
        ASSERT_TRUE(d.load(QStringLiteral(QAD_EDITOR_DIR "/") + r.file));
        QStringList types;
        // Items are looked up by their index as text, so the samples must number items from 0
        // without gaps.
        for (int i = 0; i < d.countElements("item"); ++i) {
            QString type;
            ASSERT_TRUE(d.getAttribute(pnlDescKind::Item, "type", type, QString::number(i)));
            types.append(type);
        }
        EXPECT_EQ(types.join(' '), r.types);
    }
}

} // namespace
