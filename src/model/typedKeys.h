#pragma once

#include <QDomElement>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

// Reading the keys an assignment needs from a caller's map, each with the type
// it is kept in, and writing kept settings back as XML attributes.

enum class keyType {
    u32, // unsigned 32-bit
    u16, // the low 16 bits of an unsigned number
    f32, // 32-bit float
    text,
    any, // present; kept as the caller gave it
};

struct typedKey
{
    const char *name;
    keyType type;
};

using typedKeys = QList<typedKey>;

// Converts every key of `keys` from `from`; only when all are present and
// convertible are they inserted into `to`, so a refusal adds nothing.
bool takeTypedKeys(QVariantMap &to, const QVariantMap &from, const typedKeys &keys);

// `common`, which names `codeKey` as an unsigned number, then the keys that
// `byCode` lists for that code, all or none; a code past the table is
// refused. `code` receives the code when it was read.
bool takeKeysOfCode(QVariantMap &to, const QVariantMap &from, const typedKeys &common,
    const char *codeKey, const QList<typedKeys> &byCode, quint32 *code = nullptr);

// A kept value as attribute text: floats in general form with six
// significant digits (what QVariant gives is the shortest round-trip form),
// everything else as its text.
QString attributeText(const QVariant &value);

// One attribute per entry, valued by attributeText.
void setAttributesFromSettings(QDomElement &element, const QVariantMap &settings);

// The largest "data" document a request may carry.
constexpr qsizetype maxDataDocumentSize = 8 * 1024 * 1024;
