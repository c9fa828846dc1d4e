#pragma once

#include <QtGlobal>

// The codes every boundary of the process shares: the hub, the communication
// manager, the device link, the host link and the pages. Each is declared
// once here; a map carries them as numbers, so wherever a code enters or
// leaves a map it goes through these names.

// The six IData operations; a queued request and every request a long
// operation sends carries one of them.
enum class requestKind : int { add = 0, remove = 1, get = 2, set = 3, getList = 4, setList = 5 };

// The device connection status ("devStatus" of "ntf_DevStatus"): no
// connection information, stored but offline, online.
enum class deviceStatus : int { none = 0, offline = 1, online = 2 };

// "result" of every report. A device exchange ends with ok or failed; a long
// operation also reports running and aborted. Device replies carry the
// device's own "result", which counts as success when not negative.
enum class resultCode : quint32 {
    ok = 0,
    running = 1,
    failed = 0x80000000u,
    aborted = 0x80000001u,
};

// "devErrCode": why a device exchange failed. Besides these the device sends
// negative codes of its own, passed on unchanged.
enum class devErrCode : quint32 {
    none = 0,
    otherPcOnline = 0x8000000Fu, // another PC holds the device online
    noSuchFile = 0x80000201u,
    replyTimeout = 0x80000401u, // the reply watch expired
    tooFewParams = 0x80000402u, // the reply had fewer parameters than needed
    emptyParam = 0x80000403u, // one of the needed parameters was empty
    noResult = 0x80000404u, // the reply had no "result"
};

// Bits of a parameter write's "flags" that cross boundaries: the engine's
// read-back copy that goes to the device, and bit 31, with which the editor's
// writes ask the device for an acknowledgement.
namespace prmFlags {
constexpr quint32 readBack = 16;
constexpr quint32 acknowledged = 0x80000000u;
} // namespace prmFlags

constexpr quint32 code(resultCode value)
{
    return quint32(value);
}

constexpr quint32 code(devErrCode value)
{
    return quint32(value);
}

constexpr int code(requestKind value)
{
    return int(value);
}

constexpr int code(deviceStatus value)
{
    return int(value);
}
