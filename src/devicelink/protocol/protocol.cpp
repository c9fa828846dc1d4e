#include "protocol/protocol.h"

namespace protocol {

int fixedValueWidth(quint8 type)
{
    switch (type) {
    case TypeU8:
    case TypeS8:
        return 1;
    case TypeU16:
    case TypeS16:
        return 2;
    case TypeU32:
    case TypeS32:
    case TypeFloat:
        return 4;
    case TypeDouble:
        return 8;
    default:
        return 0;
    }
}

quint8 byteSum(const quint8 *bytes, qsizetype count)
{
    // A wide accumulator lets the compiler vectorise; only the low byte counts.
    quint32 sum = 0;
    for (qsizetype i = 0; i < count; ++i)
        sum += bytes[i];
    return quint8(sum);
}

} // namespace protocol
