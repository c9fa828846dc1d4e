#pragma once

#include <QByteArray>
#include <QString>
#include <QTime>
#include <QVariantList>
#include <QVariantMap>

// Typed reads from a value map. Each returns false and leaves `out` untouched
// when the key is absent. When the key is present, the numeric members return
// whether the value converted (writing 0 on failure) and the others always
// succeed. The narrow members keep the low bits and write only on success.

bool getMapInt(qint32 &out, const QVariantMap &map, const char *key);
bool getMapUInt(quint32 &out, const QVariantMap &map, const char *key);
bool getMapFloat(float &out, const QVariantMap &map, const char *key);
bool getMapBool(bool &out, const QVariantMap &map, const char *key);
bool getMapString(QString &out, const QVariantMap &map, const char *key);
bool getMapByteArray(QByteArray &out, const QVariantMap &map, const char *key);
bool getMapTime(QTime &out, const QVariantMap &map, const char *key);
bool getMapList(QVariantList &out, const QVariantMap &map, const char *key);
bool getMapUChar(quint8 &out, const QVariantMap &map, const char *key);
bool getMapShort(qint16 &out, const QVariantMap &map, const char *key);
bool getMapUShort(quint16 &out, const QVariantMap &map, const char *key);
