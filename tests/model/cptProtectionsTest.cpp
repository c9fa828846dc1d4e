/*
 * Tests that component protections read each protected address and its type from a descriptor,
 * then load the blocks of each type from a "<type>.xml" file in the extension folder. The fixture
 * writes block files into a temporary "ext" folder and builds descriptors from address/type pairs.
 * A capturing message log records what the loader reports. The tests cover an empty sample
 * descriptor, a missing descriptor, shared types, failing block files and nested blocks. They also
 * cover the node the device child factory makes, which answers no command.
 */
#include "cptProtections.h"
#include "deviceChildren.h"
#include "deviceDescriptor.h"
#include "fileHelpers.h"
#include "messageLog.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The one line the constructor logs for every failed load in these tests: a null descriptor, a
// missing or unparsable block file, or a type naming a file outside the folder.
const QString loadError = QStringLiteral("cptProtections::cptProtections() read descriptor error");

using blockMap = QMap<QString, QVariantMap>;

// The model's own factory, for the kinds it makes itself.
class modelChildren : public deviceChildFactory
{
public:
    // Both kinds return null: these tests ask this factory only for the protections node, through
    // createChild.
    devicePlayerLibrary *createPlayerLibrary(const QString &) const override { return nullptr; }
    deviceMemories *createMemories(const deviceChildContext &) const override { return nullptr; }
};

// Descriptors and block files in a temporary folder: the editor's folder is
// "ext" below it, so a type can try to name a file outside.
class Protections : public testing::Test
{
protected:
    QTemporaryDir temp;
    // A subfolder of the temporary folder, so a type of "../x" resolves to temp's own x.xml, one
    // level above.
    QString ext = temp.filePath("ext");
    // Gathers the log lines each test compares; it starts empty for every test.
    messageLog messages;

    void SetUp() override { ASSERT_TRUE(QDir().mkpath(ext)); }

    void writeBlocks(const QString &type, const QByteArray &xml)
    {
        // The loader looks for ext/<type>.xml, so "eq" must be written as eq.xml.
        ASSERT_TRUE(writeFile(QDir(ext).filePath(type + ".xml"), xml));
    }
    // A descriptor whose protection entries are `entries` (address, type).
    static std::unique_ptr<deviceDescriptor> descriptor(
        const QList<QPair<QString, QString>> &entries)
    {
        // For {{"0/1", "eq"}} this builds one <CptProc address="0/1" type="eq"/> inside
        // <CptProtect>.
        QString xml = "<DeviceDescriptor><Dev><CptProtect>";
        for (const auto &entry : entries)
            xml += QString("<CptProc address=\"%1\" type=\"%2\"/>").arg(entry.first, entry.second);
        xml += "</CptProtect></Dev></DeviceDescriptor>";
        auto made = std::make_unique<deviceDescriptor>();
        EXPECT_TRUE(bool(made->setContent(xml)));
        return made;
    }
    std::unique_ptr<cptProtections> loaded(const QList<QPair<QString, QString>> &entries)
    {
        return std::make_unique<cptProtections>(descriptor(entries).get(), ext, nullptr);
    }
};

} // namespace

TEST_F(Protections, theSampleDescriptorProtectsNothing)
{
    deviceDescriptor sample;
    ASSERT_TRUE(sample.load(QStringLiteral(QAD_EDITOR_DIR "/QAD2470.dev")));
    // The sample names no CptProtect entries, so both maps stay empty and nothing is logged.
    const cptProtections protections(&sample, QStringLiteral(QAD_EDITOR_DIR), nullptr);
    EXPECT_TRUE(protections.protectedComponents().isEmpty());
    EXPECT_TRUE(protections.protectionBlocks().isEmpty());
    EXPECT_TRUE(messages.lines().isEmpty());
}

TEST_F(Protections, withoutADescriptorTheLoadFails)
{
    const cptProtections protections(nullptr, ext, nullptr);
    EXPECT_EQ(messages.lines(), QStringList({loadError}));
    EXPECT_TRUE(protections.protectedComponents().isEmpty());
}

TEST_F(Protections, addressesOfOneTypeShareItsBlocks)
{
    writeBlocks("eq", R"(<Blocks><Block id="gain"><Prm address="0/1/2"/></Block></Blocks>)");
    // Two addresses of type eq read eq.xml once into a single entry keyed by the type, while each
    // address keeps its own entry naming that type.
    const auto protections = loaded({{"0/40006", "eq"}, {"0/40014", "eq"}});
    EXPECT_EQ(protections->protectedComponents(),
        (QMap<QString, QString>{{"0/40006", "eq"}, {"0/40014", "eq"}}));
    EXPECT_EQ(
        protections->protectionBlocks(), blockMap({{"eq", {{"gain", QStringList({"0/1/2"})}}}}));
    EXPECT_TRUE(messages.lines().isEmpty());
}

// Address order is text order: "0/10" comes before "0/2".
TEST_F(Protections, theFirstTypeWithoutItsFileEndsTheLoad)
{
    writeBlocks("b", R"(<Blocks><Block id="x"/></Blocks>)");
    const struct
    {
        const char *name;
        QString failingType;
    } rows[] = {
        {"missing file", "a"},
        {"bad XML", "bad"},
        {"a type naming a file outside the folder", "../x"},
    };
    // Truncated XML, so reading bad.xml fails.
    writeBlocks("bad", "<Blocks><Block");
    // A valid file outside ext, reachable only as "../x"; that this row still fails shows a type
    // cannot name a file above the folder.
    ASSERT_TRUE(writeFile(temp.filePath("x.xml"), R"(<Blocks><Block id="outside"/></Blocks>)"));
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        messages.clear();
        // Sorted, 0/10 is read before 0/2, so the failing type stops the load before b.xml is
        // opened. Only 0/10 is listed, its type has an empty block map, and b never appears.
        const auto protections = loaded({{"0/2", "b"}, {"0/10", row.failingType}});
        EXPECT_EQ(messages.lines(), QStringList({loadError}));
        EXPECT_EQ(protections->protectedComponents(),
            (QMap<QString, QString>{{"0/10", row.failingType}}));
        EXPECT_EQ(protections->protectionBlocks(), blockMap({{row.failingType, {}}}));
    }
}

TEST_F(Protections, blocksAreFoundAtAnyDepthWithTheirOwnPrmsOnly)
{
    // Blocks nested in other elements are found. A Prm inside a non-Prm child, a Prm with an empty
    // or absent address, and a Block with no id or an empty id are all dropped. That leaves nested
    // with 1/0 and top with 2/0 and 2/1, in document order.
    writeBlocks("deep", R"(<Blocks>
 <Group><Inner><Block id="nested"><Prm address="1/0"/></Block></Inner></Group>
 <Block id="top">
  <Prm address="2/0"/><Prm address=""/><Prm/>
  <Other><Prm address="9/9"/></Other>
  <Prm address="2/1"/>
 </Block>
 <Block><Prm address="7/7"/></Block>
 <Block id=""><Prm address="8/8"/></Block>
</Blocks>)");
    const auto protections = loaded({{"0/1", "deep"}});
    EXPECT_EQ(protections->protectionBlocks(),
        blockMap(
            {{"deep", {{"nested", QStringList({"1/0"})}, {"top", QStringList({"2/0", "2/1"})}}}}));
    EXPECT_TRUE(messages.lines().isEmpty());
}

// Nothing asks the protections anything: the device root's node refuses
// every command.
TEST_F(Protections, theDeviceRootsNodeRefusesEveryCommand)
{
    writeBlocks("eq", R"(<Blocks><Block id="gain"/></Blocks>)");
    const auto made = descriptor({{"0/1", "eq"}});
    deviceChildContext context;
    context.descriptor = made.get();
    context.extFileFolder = ext;
    // The factory builds the protections node from only the context's descriptor and extension
    // folder; the other context fields stay at their defaults.
    std::unique_ptr<basedItem> node(modelChildren().createChild(deviceChild::protections, context));
    const auto *protections = dynamic_cast<const cptProtections *>(node.get());
    ASSERT_NE(protections, nullptr);
    EXPECT_EQ(protections->protectedComponents().value("0/1"), "eq");
    // Whatever the map holds, each of the three calls answers false.
    QVariantMap map{{"mem", "0"}};
    QList<QVariantMap> list;
    EXPECT_FALSE(node->get("cmd_CptProtect", map));
    EXPECT_FALSE(node->set("cmd_CptProtect", map));
    EXPECT_FALSE(node->getList("cmd_CptProtect", map, list));
}
