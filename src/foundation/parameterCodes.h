#pragma once

#include <QtGlobal>

// The "type" of a parameter in the model and on the wire. The number picks
// the value's width and encoding; the class 2 integers are read back signed.
enum class prmType : int {
    int8 = 1,
    int16 = 2,
    int32 = 3,
    uint8 = 4,
    uint16 = 5,
    uint32 = 6,
    class2Int8 = 7,
    class2Int16 = 8,
    class2Int32 = 9,
    float32 = 10,
    text = 11, // UTF-8, zero-terminated on the wire
    float64 = 12,
};

// The "flags" of a parameter read ("cmd_Prm" get): which keys of the record
// the parameter memory fills in. The memory knows each mask as a named set,
// not as a sum of bits, so only these values are asked for.
namespace prmRead {
constexpr quint32 valueForWrite = 2; // "val" and, for a text, "maxLength"
constexpr quint32 limits = 3; // "max", "min" and "flags"
constexpr quint32 defaultValue = 4;
constexpr quint32 step = 8;
constexpr quint32 valueAndType = 16;
constexpr quint32 valueAndLimits = 19;
constexpr quint32 valueAndStep = 24;
constexpr quint32 wholeRecord = 511;
} // namespace prmRead
