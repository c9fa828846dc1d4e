/*
 * Reads a caller's values into the exact types a key table names, and writes kept values back as
 * DOM attributes. takeTypedKeys gathers every key into a scratch map before merging, and
 * takeKeysOfCode chains two such passes, the second chosen by a code read in the first.
 */
#include "typedKeys.h"

#include "mapGetters.h"

namespace {

bool readTyped(QVariant &out, const QVariantMap &from, const typedKey &key)
{
    // Each typed case leaves the presence and conversion check to a mapGetters reader; `any` only
    // needs the key to exist.
    switch (key.type) {
    case keyType::u32: {
        quint32 value = 0;
        if (!getMapUInt(value, from, key.name))
            return false;
        out = value;
        return true;
    }
    case keyType::u16: {
        quint16 value = 0;
        if (!getMapUShort(value, from, key.name))
            return false;
        out = QVariant::fromValue(value);
        return true;
    }
    case keyType::f32: {
        float value = 0;
        if (!getMapFloat(value, from, key.name))
            return false;
        out = value;
        return true;
    }
    case keyType::text: {
        QString value;
        if (!getMapString(value, from, key.name))
            return false;
        out = value;
        return true;
    }
    case keyType::any: {
        const auto it = from.constFind(QLatin1String(key.name));
        if (it == from.cend())
            return false;
        out = it.value();
        return true;
    }
    }
    return false;
}

} // namespace

bool takeTypedKeys(QVariantMap &to, const QVariantMap &from, const typedKeys &keys)
{
    QVariantMap taken;
    for (const typedKey &key : keys) {
        QVariant value;
        if (!readTyped(value, from, key))
            return false;
        taken.insert(QLatin1String(key.name), value);
    }
    // The merge overwrites keys `to` already holds; a name listed twice in `keys` keeps its last
    // reading.
    to.insert(taken);
    return true;
}

bool takeKeysOfCode(QVariantMap &to, const QVariantMap &from, const typedKeys &common,
    const char *codeKey, const QList<typedKeys> &byCode, quint32 *code)
{
    QVariantMap taken;
    if (!takeTypedKeys(taken, from, common))
        return false;
    // A code key that `common` lacks reads as 0. The code is stored before the range check, so
    // with three tables a code of 3 still reaches `*code` though it is refused.
    const quint32 read = taken.value(QLatin1String(codeKey)).toUInt();
    if (code)
        *code = read;
    // The code's keys go into the same scratch map, so one sharing a common key's name replaces
    // its value.
    if (read >= quint32(byCode.size()) || !takeTypedKeys(taken, from, byCode.at(read)))
        return false;
    to.insert(taken);
    return true;
}

QString attributeText(const QVariant &value)
{
    const int type = value.typeId();
    if (type == QMetaType::Float || type == QMetaType::Double)
        return QString::number(value.toDouble(), 'g', 6);
    return value.toString();
}

void setAttributesFromSettings(QDomElement &element, const QVariantMap &settings)
{
    for (auto it = settings.cbegin(); it != settings.cend(); ++it)
        element.setAttribute(it.key(), attributeText(it.value()));
}
