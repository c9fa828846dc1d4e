#include "files/deviceSettings.h"
#include "recordingHub.h"

#include <gtest/gtest.h>

namespace {

// The device-setting addresses against the sample model on its real road: the
// online synchronisation reads and writes them with "cmd_Prm", so each must
// name a parameter of the model, of the type the table gives.
class DeviceSettingsInTheModel : public hubTest
{
protected:
    DeviceSettingsInTheModel() { modules.realChildren = true; }

    // The model's record of the parameter at `address`, empty when it has none.
    QVariantMap read(const char *address)
    {
        static const char *const keys[] = {"mem", "cpt", "elm", "xPos", "yPos", "prmNo", "index"};
        const QStringList fields = QString::fromLatin1(address).split(QLatin1Char('/'));
        if (fields.size() != int(std::size(keys)))
            return {};
        QVariantMap map{{"flags", 511u}};
        for (int i = 0; i < fields.size(); ++i)
            map.insert(QLatin1String(keys[i]), fields.at(i));
        return hub->get("cmd_Prm", map) ? map : QVariantMap();
    }
};

} // namespace

TEST_F(DeviceSettingsInTheModel, everyAddressOfTheSettingTableHasItsType)
{
    build(1);
    int walked = 0;
    for (const deviceSettingRowData &row : deviceSettingTable()) {
        if (*row.address == '\0')
            continue;
        SCOPED_TRACE(row.address);
        const QVariantMap record = read(row.address);
        ASSERT_FALSE(record.isEmpty());
        EXPECT_EQ(record.value("type").toInt(), row.type);
        ++walked;
    }
    EXPECT_EQ(walked, 10);
}

TEST_F(DeviceSettingsInTheModel, everyAddressOfTheSecondNumberingIsAParameter)
{
    build(1);
    for (const deviceSettingNoData &setting : deviceSettingNoTable()) {
        SCOPED_TRACE(setting.address);
        EXPECT_FALSE(read(setting.address).isEmpty());
    }
}

// The model refuses an address it does not hold, so the walk above can fail.
TEST_F(DeviceSettingsInTheModel, anAddressOutsideTheModelIsRefused)
{
    build(1);
    for (const char *address : {"0/1/6/0/0/9/0", "0/1/99/0/0/0/0", "1024/1/5/2/0/0/0"}) {
        SCOPED_TRACE(address);
        EXPECT_TRUE(read(address).isEmpty());
    }
}
