/*
 * Tests cvtFile_appInfo::fromConfiguration, which reads a venue Configuration document and, for
 * one device ID, writes an Application document listing each of that device's analog channels with
 * the io channels feeding it. Each feeding channel carries the unitID and type of the io device it
 * names. On input it refuses, the output buffer is left untouched.
 */
#include "files/cvtFile_appInfo.h"

#include <gtest/gtest.h>

namespace {

// Input to {own} channel 0 comes from {none}, which no io element declares, so that input is left
// out of the result. {io-b} is declared only under {other} and still resolves. {io-a} resolves to
// unitID 40 and not to the later entry with unitID 99.
const QByteArray configuration = R"(<Configuration venueNo="1">
 <device deviceID="{own}" unitID="1" type="QAD2470">
  <analogChs>
   <analogCh ch="0">
    <in deviceID="{io-a}" ch="3"/>
    <in deviceID="{none}" ch="4"/>
    <in deviceID="{io-b}" ch="5"/>
   </analogCh>
   <analogCh ch="1">
    <in deviceID="{io-a}" ch="6"/>
   </analogCh>
  </analogChs>
  <io deviceID="{io-a}" unitID="40" type="RV3P"/>
 </device>
 <device deviceID="{other}" unitID="2" type="QAD2470">
  <io deviceID="{io-b}" unitID="41" type="RV4P"/>
  <io deviceID="{io-a}" unitID="99" type="later"/>
  <analogCh ch="9"/>
 </device>
</Configuration>)";

TEST(appInfoConverterTest, ListsTheUnitsFeedingEachAnalogChannel)
{
    QByteArray out;
    ASSERT_TRUE(cvtFile_appInfo::fromConfiguration(QStringLiteral("{own}"), configuration, out));
    EXPECT_EQ(out, QByteArray(R"(<Application editor="ZOR Editor">
 <analogChs>
  <analogCh ch="0">
   <ioCh ch="3" type="RV3P" unitID="40"/>
   <ioCh ch="5" type="RV4P" unitID="41"/>
  </analogCh>
  <analogCh ch="1">
   <ioCh ch="6" type="RV3P" unitID="40"/>
  </analogCh>
 </analogChs>
</Application>
)"));
}

// A device ID that matches no device still succeeds, with an empty analogChs element.
TEST(appInfoConverterTest, UnknownDeviceGivesNoChannels)
{
    QByteArray out;
    ASSERT_TRUE(cvtFile_appInfo::fromConfiguration(QStringLiteral("{zzz}"), configuration, out));
    EXPECT_EQ(out, QByteArray("<Application editor=\"ZOR Editor\">\n <analogChs/>\n</Application>\n"));
}

TEST(appInfoConverterTest, RefusesInputThatIsNoVenue)
{
    for (const QByteArray &input : {QByteArray(), QByteArray("<Application/>"), QByteArray("<x")}) {
        SCOPED_TRACE(input.toStdString());
        // Seeded so the test can show that a refused input leaves the output buffer as it was.
        QByteArray out = "kept";
        EXPECT_FALSE(cvtFile_appInfo::fromConfiguration(QStringLiteral("{own}"), input, out));
        EXPECT_EQ(out, "kept");
    }
}

} // namespace
