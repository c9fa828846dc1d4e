/*
 * Checks cvtFile_restore in three ways. convert reduces a venue configuration to its devices and
 * their units. venueInfo reads the venue's number and name into a map. passThrough copies bytes as
 * they are. Every refusal must leave the caller's output and map as they were.
 */
#include "files/cvtFile_restore.h"

#include <gtest/gtest.h>

namespace {

// The sample has one device inside a group, with two units, and one bare device at the top level.
// Its password, deviceID and label attributes do not appear in the expected output.
const QByteArray restoreFile = R"(<Configuration qlixMode="3" venueNo="7" venueName="Hall" password="p">
 <group>
  <device deviceID="{a}" unitID="1" type="QAD2470" qlixNo="4" isDante="0" label="Amp">
   <io deviceID="{i}" unitID="40" type="RV3P" qlixNo="6" isDante="1" addr="1025" label="Wall"/>
   <io deviceID="{j}" unitID="41" type="RV3P"/>
  </device>
 </group>
 <device deviceID="{b}" unitID="2" type="QAD2470"/>
</Configuration>)";

TEST(restoreConverterTest, ReducesToDevicesAndTheirUnitsWithEveryAttribute)
{
    cvtFile_restore converter;
    QByteArray out;
    ASSERT_TRUE(converter.convert(restoreFile, out));
    // The expected output writes attributes in alphabetical order and writes an attribute missing
    // from the input as an empty value, as unit 41 and device 2 show. It flattens the group, wraps
    // units in an ios element and ends with a newline.
    EXPECT_EQ(out,
        QByteArray(R"(<Configuration qlixMode="3" venueName="Hall" venueNo="7">
 <device isDante="0" qlixNo="4" type="QAD2470" unitID="1">
  <ios>
   <io addr="1025" isDante="1" qlixNo="6" type="RV3P" unitID="40"/>
   <io addr="" isDante="" qlixNo="" type="RV3P" unitID="41"/>
  </ios>
 </device>
 <device isDante="" qlixNo="" type="QAD2470" unitID="2"/>
</Configuration>
)"));
}

TEST(restoreConverterTest, RefusesInputThatIsNoVenueAndLeavesTheOutput)
{
    // The empty input, a root other than Configuration, and text that is not XML must each be
    // refused by both calls.
    const QList<QByteArray> inputs = {{}, "<Security/>", "not xml"};
    for (const QByteArray &input : inputs) {
        SCOPED_TRACE(input.toStdString());
        cvtFile_restore converter;
        QByteArray out = "kept";
        EXPECT_FALSE(converter.convert(input, out));
        EXPECT_EQ(out, "kept");
        QVariantMap info {{QStringLiteral("other"), 1}};
        EXPECT_FALSE(cvtFile_restore::venueInfo(info, input));
        EXPECT_EQ(info.size(), 1);
    }
}

TEST(restoreConverterTest, VenueInfoKeepsOtherKeys)
{
    QVariantMap info {{QStringLiteral("other"), 1}};
    ASSERT_TRUE(cvtFile_restore::venueInfo(info, restoreFile));
    EXPECT_EQ(info.value(QStringLiteral("no")).toString(), "7");
    EXPECT_EQ(info.value(QStringLiteral("name")).toString(), "Hall");
    EXPECT_EQ(info.value(QStringLiteral("other")).toInt(), 1);

    // The same map is used again. The second document has no venueName, so the earlier "Hall" must
    // be replaced by an empty name rather than kept.
    ASSERT_TRUE(cvtFile_restore::venueInfo(info, "<Configuration venueNo=\"2\"/>"));
    EXPECT_EQ(info.value(QStringLiteral("name")).toString(), "");
}

TEST(restoreConverterTest, PassThroughCopiesAnythingButNothing)
{
    cvtFile_restore converter;
    QByteArray out = "kept";
    // An empty input is refused even here, and out keeps its old bytes.
    EXPECT_FALSE(converter.passThrough({}, out));
    EXPECT_EQ(out, "kept");
    ASSERT_TRUE(converter.passThrough("raw\0bytes", out));
    EXPECT_EQ(out, QByteArray("raw\0bytes"));
}

} // namespace
