// The pair followers of a write, resolved through the real hub and parameter
// memory engine of the sample device: only components the device has are
// touched, each at a parameter the engine holds.

#include "Abstractor.h"
#include "abstractorOnHub.h"
#include "recordingHub.h"

#include <gtest/gtest.h>

namespace {

// Describes one written switch on the sample device: its component, the element found by name, its
// position and its token. The followers are listed in the order addRelatedPrms appends them.
struct onHubRow
{
    const char *name;
    int cpt;
    const char *elementName;
    int xPos;
    int yPos;
    const char *relatePrm;
    const char *expected; // followers as "cpt:x:y"
};

void PrintTo(const onHubRow &row, std::ostream *out)
{
    *out << row.name;
}

class RelatedOnHub : public hubTest, public testing::WithParamInterface<onHubRow>
{
protected:
    // The constructor runs before SetUp, so build sees realChildren already set.
    RelatedOnHub() { modules.realChildren = true; }
    Abstractor abstractor;

    void SetUp() override
    {
        build(1);
        // answerFromHub dereferences hub, so it has to follow build.
        answerFromHub(abstractor, *hub);
    }

    // The element's number in the device's first memory, -1 when it has none.
    int elementNumber(int cpt, const QString &name)
    {
        QVariantMap keys{{"mem", 0}, {"cpt", cpt}};
        QList<QVariantMap> elements;
        hub->getList("cmd_Elm", keys, elements);
        for (const QVariantMap &element : std::as_const(elements)) {
            if (element.value("name").toString() == name)
                return element.value("elm").toInt();
        }
        return -1;
    }
};

TEST_P(RelatedOnHub, pairFollowersAreParametersOfTheDevice)
{
    const onHubRow &row = GetParam();
    const int elm = elementNumber(row.cpt, row.elementName);
    ASSERT_GE(elm, 0);
    const QVariantMap item{{"mem", 0}, {"cpt", row.cpt}, {"elm", elm}, {"xPos", row.xPos},
        {"yPos", row.yPos}, {"prmNo", 0}, {"index", 0}, {"type", 4}, {"relatePrm", row.relatePrm}};
    // The lists hold only the written item's own value and address, as its conversion would leave
    // them before followers are added.
    QList<QVariantMap> values{{{"value", 1.0f}}};
    QList<QVariantMap> addresses{item};

    ASSERT_TRUE(abstractor.addRelatedPrms(values, addresses, item));

    QStringList followers;
    // Index 0 is the written item itself; the followers start at 1.
    for (int i = 1; i < addresses.size(); ++i) {
        const QVariantMap &address = addresses.at(i);
        followers << QStringLiteral("%1:%2:%3")
                         .arg(address.value("cpt").toInt())
                         .arg(address.value("xPos").toInt())
                         .arg(address.value("yPos").toInt());
        SCOPED_TRACE(followers.last().toStdString());
        QVariantMap request;
        // Each follower address is turned into a request with flags 16 and must be answered by the
        // hub.
        Abstractor::makePrmRequest(request, address, 16);
        ASSERT_TRUE(hub->get("cmd_Prm", request));
        EXPECT_EQ(request.value("type").toInt(), 4); // an on/off switch
    }
    EXPECT_EQ(followers.join('|').toStdString(), row.expected);
}

// The input pair at channel 5 reaches component 30001 at channel 1 and lists its own component
// first. The output pair at y 1 reaches 20011 at y 1, 5 and 9.
INSTANTIATE_TEST_SUITE_P(Rows, RelatedOnHub,
    testing::Values(onHubRow{"inputPair", 20010, "InPair", 5, 0, "InPairOnOff",
                        "20010:5:0|60000:5:0|60001:5:0|30001:1:0"},
        onHubRow{"outputPair", 20011, "Pair", 0, 1, "OutPairOnOff",
            "60002:1:0|60003:1:0|20013:1:0|20012:1:0|20014:1:0|20011:0:1|20011:0:5|20011:0:9"}),
    [](const testing::TestParamInfo<onHubRow> &info) { return std::string(info.param.name); });

} // namespace
