/*
 * Reads typed values from a QVariantMap. Each key is looked up once. readConverted applies a
 * per-type conversion to the found QVariant and writes the result. readNarrowed calls a wider
 * getter and casts its result down only when that read succeeded.
 */
#include "mapGetters.h"

namespace {

// The key is taken as Latin-1, and the pointer returned points into the map's storage, so it is
// used at once, before the map can change.
const QVariant *find(const QVariantMap &map, const char *key)
{
    const auto it = map.constFind(QString::fromLatin1(key));
    return it == map.cend() ? nullptr : &it.value();
}

// Present keys always write the conversion's result, valid or not.
template <typename T, typename Convert>
bool readConverted(T &out, const QVariantMap &map, const char *key, Convert convert)
{
    const QVariant *value = find(map, key);
    if (!value)
        return false;
    // Starts true, so the conversions that ignore the flag report success whenever the key is
    // present.
    bool ok = true;
    out = convert(*value, &ok);
    return ok;
}

// Narrow reads go through a wider one and write only when it succeeded.
template <typename Narrow, typename Wide>
bool readNarrowed(Narrow &out, const QVariantMap &map, const char *key,
                  bool (*wideGetter)(Wide &, const QVariantMap &, const char *))
{
    Wide wide = 0;
    if (!wideGetter(wide, map, key))
        return false;
    // The cast keeps the low bits, so 300 read as quint8 gives 44 and 40000 read as qint16 gives
    // -25536.
    out = static_cast<Narrow>(wide);
    return true;
}

} // namespace

// A text is read by QString, which refuses a number too long for 32 bits;
// QVariant's own conversion would wrap it round and report success.
bool getMapInt(qint32 &out, const QVariantMap &map, const char *key)
{
    return readConverted(out, map, key, [](const QVariant &v, bool *ok) {
        return v.typeId() == QMetaType::QString ? v.toString().toInt(ok) : v.toInt(ok);
    });
}

bool getMapUInt(quint32 &out, const QVariantMap &map, const char *key)
{
    return readConverted(out, map, key, [](const QVariant &v, bool *ok) {
        // A text such as "-1" is refused here and 0 is written, since QString::toUInt accepts no
        // sign.
        return v.typeId() == QMetaType::QString ? v.toString().toUInt(ok) : v.toUInt(ok);
    });
}

bool getMapFloat(float &out, const QVariantMap &map, const char *key)
{
    return readConverted(out, map, key, [](const QVariant &v, bool *ok) { return v.toFloat(ok); });
}

bool getMapBool(bool &out, const QVariantMap &map, const char *key)
{
    // Any present value counts as read; a text such as "abc" gives false as the value but true as
    // the result.
    return readConverted(out, map, key, [](const QVariant &v, bool *) { return v.toBool(); });
}

bool getMapString(QString &out, const QVariantMap &map, const char *key)
{
    return readConverted(out, map, key, [](const QVariant &v, bool *) { return v.toString(); });
}

bool getMapByteArray(QByteArray &out, const QVariantMap &map, const char *key)
{
    return readConverted(out, map, key, [](const QVariant &v, bool *) { return v.toByteArray(); });
}

bool getMapTime(QTime &out, const QVariantMap &map, const char *key)
{
    return readConverted(out, map, key, [](const QVariant &v, bool *) { return v.toTime(); });
}

bool getMapList(QVariantList &out, const QVariantMap &map, const char *key)
{
    return readConverted(out, map, key, [](const QVariant &v, bool *) { return v.toList(); });
}

bool getMapUChar(quint8 &out, const QVariantMap &map, const char *key)
{
    // Going through getMapUInt means a negative number fails, while 256 or more succeeds with its
    // low byte.
    return readNarrowed(out, map, key, &getMapUInt);
}

bool getMapShort(qint16 &out, const QVariantMap &map, const char *key)
{
    // Goes through getMapInt, so any value that fits 32 bits succeeds and is cut to 16.
    return readNarrowed(out, map, key, &getMapInt);
}

bool getMapUShort(quint16 &out, const QVariantMap &map, const char *key)
{
    return readNarrowed(out, map, key, &getMapUInt);
}
