/*
 * Checks device-setting lookups by key. deviceSettingRow gives a key's row, deviceSettingAddress
 * writes that row's parameter address and type into a map, and deviceSettingNo gives a separate
 * numbering. Unknown keys give -1 or false, and offlineParameterList empties its list.
 */
#include "files/deviceSettings.h"

#include <gtest/gtest.h>

// Matching is exact and case sensitive. devUnitID exists only in the second numbering.
TEST(DeviceSettings, keysMapToTheirRows)
{
    const struct
    {
        const char *key;
        int row;
    } rows[] = {
        {"devLabel", 0},
        {"devWcMastere", 7},
        {"devDimmerDipSwitch", 8},
        {"devDimmerEditor", 9},
        {"devDimmerPreference", 10},
        {"devQLIXMode", 12},
        {"devQLIXPos", 13},
        {"devQLIXSingle", 14},
        // Not keys of this table: other numbering, case, spelling.
        {"devUnitID", -1},
        {"devqlixmode", -1},
        {"devWcMaster", -1},
        {"", -1},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(deviceSettingRow(row.key), row.row);
    }
}

// The call replaces no and mem and writes the address fields as strings, with no and type as
// integers. The unrelated key val survives.
TEST(DeviceSettings, theAddressOfAKeyIsSetInTheMapKeepingOtherKeys)
{
    QVariantMap map{{"no", 99}, {"mem", "9"}, {"val", 3}};
    ASSERT_TRUE(deviceSettingAddress("devQLIXPos", map));
    const QVariantMap expected{{"no", 13}, {"mem", "0"}, {"cpt", "1"}, {"elm", "6"}, {"xPos", "0"},
        {"yPos", "0"}, {"prmNo", "1"}, {"index", "0"}, {"type", 5}, {"val", 3}};
    EXPECT_EQ(map, expected);
    EXPECT_EQ(map.value("mem").typeId(), QMetaType::QString);
    EXPECT_EQ(map.value("no").typeId(), QMetaType::Int);
}

TEST(DeviceSettings, theLabelIsText)
{
    QVariantMap map;
    ASSERT_TRUE(deviceSettingAddress("devLabel", map));
    EXPECT_EQ(map.value("type").toInt(), 11);
    EXPECT_EQ(map.value("no").toInt(), 0);
    EXPECT_EQ(map.value("prmNo").toString(), "2");
}

TEST(DeviceSettings, anUnknownKeyLeavesTheMapUnchanged)
{
    for (const char *key : {"devUnitID", "ipaInputSelect", "unknown"}) {
        SCOPED_TRACE(key);
        const QVariantMap before{{"mem", "7"}};
        QVariantMap map = before;
        EXPECT_FALSE(deviceSettingAddress(key, map));
        EXPECT_EQ(map, before);
    }
}

// devQLIXMode is 1 here but row 12 in the table, so the two numberings differ.
TEST(DeviceSettings, theSecondNumberingIsDistinctFromTheRows)
{
    const struct
    {
        const char *key;
        int no;
    } rows[] = {
        {"devUnitID", 0},
        {"devQLIXMode", 1},
        {"devQLIXPos", 2},
        {"devQLIXSingle", 3},
        {"ipaImpedanceMode0", 53},
        {"ipaImpedanceMode1", 54},
        {"ipaInputSelect", 56},
        {"devLabel", -1},
        {"ipaInputselect", -1},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(deviceSettingNo(row.key), row.no);
    }
    EXPECT_EQ(deviceSettingRow("devQLIXMode"), 12);
}

// The given entry is removed and the call still reports success.
TEST(OfflineParameters, noParameterIsSet)
{
    QList<QVariantMap> parameters{{{"mem", "0"}}};
    EXPECT_TRUE(offlineParameterList(parameters));
    EXPECT_TRUE(parameters.isEmpty());
}
