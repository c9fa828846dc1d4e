#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

// The parameter addresses at which the device model keeps its own settings,
// and the parameters set in the model when the editor goes offline.

// One row of `deviceSettingTable`: a row without a key is never looked up.
struct deviceSettingRowData
{
    quint16 row;
    const char *key;
    const char *address; // seven "/"-separated fields, or empty
    quint16 type;
};

// A setting of the device's own memory 1024 by its second numbering.
struct deviceSettingNoData
{
    const char *key;
    int no;
    const char *address;
};

QList<deviceSettingRowData> deviceSettingTable();
QList<deviceSettingNoData> deviceSettingNoTable();

int deviceSettingRow(const QString &key);
bool deviceSettingAddress(const QString &key, QVariantMap &map);
int deviceSettingNo(const QString &key);

bool offlineParameterList(QList<QVariantMap> &parameters);
