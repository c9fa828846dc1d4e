/*
 * Lookup tables for device settings, with functions that find an entry by key and expand its
 * address text. An address is seven slash-separated fields, stored as text under the keys mem,
 * cpt, elm, xPos, yPos, prmNo and index. settingRows pairs keys with a row number, an address and
 * a type, and settingNumbers pairs keys with a setting number and an address. offlineParameterList
 * turns the offline table into parameter maps with a fixed type.
 */
#include "deviceSettings.h"

#include <QStringList>

#include <iterator>

namespace {

// Rows with a null key cannot be found by key; several of them also have an empty address, which
// would not split into seven fields.
const deviceSettingRowData settingRows[] = {
    {0, "devLabel", "0/1/0/0/0/2/0", 11},
    {1, nullptr, "", 5},
    {2, nullptr, "", 5},
    {3, nullptr, "", 5},
    {4, nullptr, "", 5},
    {5, nullptr, "0/1/8/0/0/1/0", 5},
    {6, nullptr, "", 5},
    {7, "devWcMastere", "0/1/2/0/0/0/0", 5},
    {8, "devDimmerDipSwitch", "0/1/4/0/0/0/0", 5},
    {9, "devDimmerEditor", "0/1/4/0/0/1/0", 5},
    {10, "devDimmerPreference", "0/1/4/0/0/2/0", 5},
    {11, nullptr, "", 5},
    {12, "devQLIXMode", "0/1/6/0/0/0/0", 5},
    {13, "devQLIXPos", "0/1/6/0/0/1/0", 5},
    {14, "devQLIXSingle", "0/1/6/0/0/2/0", 5},
    {15, nullptr, "0/1/6/0/0/3/0", 5},
};

const deviceSettingNoData settingNumbers[] = {
    {"devUnitID", 0, "1024/1/0/0/0/0/0"},
    {"devQLIXMode", 1, "1024/1/1/0/0/0/0"},
    {"devQLIXPos", 2, "1024/1/1/0/0/1/0"},
    {"devQLIXSingle", 3, "1024/1/1/0/0/2/0"},
    {"ipaImpedanceMode0", 53, "1024/1/5/0/0/0/0"},
    {"ipaImpedanceMode1", 54, "1024/1/5/1/0/0/0"},
    {"ipaInputSelect", 56, "1024/1/7/0/0/0/0"},
};

struct offlineParameterRow
{
    const char *address;
    const char *value;
};

// The editor leaves the model as it is when it goes offline.
const offlineParameterRow offlineParameterTable[] = {
    {"", ""},
};

const char *const addressKeys[] = {"mem", "cpt", "elm", "xPos", "yPos", "prmNo", "index"};
constexpr int addressFieldCount = int(sizeof(addressKeys) / sizeof(addressKeys[0]));

// The seven fields of an address text; false unless there are exactly seven.
bool splitAddress(const char *address, QStringList &fields)
{
    // An empty address splits into one empty field and so fails.
    fields = QString::fromLatin1(address).split(QLatin1Char('/'));
    return fields.size() == addressFieldCount;
}

void insertAddress(const QStringList &fields, QVariantMap &map)
{
    for (int i = 0; i < addressFieldCount; ++i)
        map.insert(QLatin1String(addressKeys[i]), fields.at(i));
}

const deviceSettingRowData *findSetting(const QString &key)
{
    for (const deviceSettingRowData &row : settingRows) {
        // Null keys are skipped before comparing; the first row with the key wins.
        if (row.key && key == QLatin1String(row.key))
            return &row;
    }
    return nullptr;
}

} // namespace

QList<deviceSettingRowData> deviceSettingTable()
{
    // Returns copies of the rows, so the table itself cannot be changed through them.
    return QList<deviceSettingRowData>(std::begin(settingRows), std::end(settingRows));
}

QList<deviceSettingNoData> deviceSettingNoTable()
{
    return QList<deviceSettingNoData>(std::begin(settingNumbers), std::end(settingNumbers));
}

int deviceSettingRow(const QString &key)
{
    const deviceSettingRowData *row = findSetting(key);
    return row ? row->row : -1;
}

bool deviceSettingAddress(const QString &key, QVariantMap &map)
{
    const deviceSettingRowData *row = findSetting(key);
    QStringList fields;
    if (!row || !splitAddress(row->address, fields))
        return false;
    // E.g. devQLIXPos gives no 13, mem "0", cpt "1", elm "6", xPos "0", yPos "0", prmNo "1", index
    // "0" and type 5.
    map.insert(QStringLiteral("no"), int(row->row));
    insertAddress(fields, map);
    map.insert(QStringLiteral("type"), int(row->type));
    return true;
}

int deviceSettingNo(const QString &key)
{
    for (const deviceSettingNoData &setting : settingNumbers) {
        if (key == QLatin1String(setting.key))
            return setting.no;
    }
    return -1;
}

bool offlineParameterList(QList<QVariantMap> &parameters)
{
    parameters.clear();
    for (const offlineParameterRow &row : offlineParameterTable) {
        // The table's only row has an empty address, so it is skipped and the list comes out empty
        // with success.
        if (*row.address == '\0')
            continue;
        QStringList fields;
        // A malformed address stops the walk and leaves the maps built so far in the list.
        if (!splitAddress(row.address, fields))
            return false;
        QVariantMap parameter;
        insertAddress(fields, parameter);
        parameter.insert(QStringLiteral("type"), 4);
        parameter.insert(QStringLiteral("val"), QString::fromLatin1(row.value));
        parameters.append(parameter);
    }
    return true;
}
