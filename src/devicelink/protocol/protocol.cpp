#include "protocol/protocol.h"

#include <cstring>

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
    // Only the low byte of the sum counts, and a firmware image is summed per
    // chunk and whole: eight bytes at a time, the even and the odd bytes added
    // into four 16-bit lanes, emptied before a lane can overflow.
    constexpr quint64 evenBytes = 0x00FF00FF00FF00FFull;
    constexpr int wordsPerFold = 128; // 128 * 2 * 255 < 65536
    quint64 sum = 0;
    qsizetype i = 0;
    while (count - i >= 8) {
        quint64 lanes = 0;
        for (int word = 0; word < wordsPerFold && count - i >= 8; ++word, i += 8) {
            quint64 bits;
            std::memcpy(&bits, bytes + i, sizeof bits);
            lanes += (bits & evenBytes) + ((bits >> 8) & evenBytes);
        }
        sum += (lanes & 0xFFFF) + ((lanes >> 16) & 0xFFFF) + ((lanes >> 32) & 0xFFFF) + (lanes >> 48);
    }
    for (; i < count; ++i)
        sum += bytes[i];
    return quint8(sum);
}

} // namespace protocol
