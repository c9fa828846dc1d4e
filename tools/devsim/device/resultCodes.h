#pragma once

#include <QtGlobal>

// Result codes the simulated device answers with (first reply parameter).
namespace devsim {

constexpr quint32 kResultOk = 0;
constexpr quint32 kResultUnsupported = 0x80000001; // no such command
constexpr quint32 kResultBadRequest = 0x80000002; // request parameters do not fit the command
constexpr quint32 kResultOtherPcOnline = 0x8000000F;
constexpr quint32 kResultNoSuchParameter = 0x80000101;
constexpr quint32 kResultTypeMismatch = 0x80000102;
constexpr quint32 kResultNoSuchFile = 0x80000201;
constexpr quint32 kResultBadPath = 0x80000202;
constexpr quint32 kResultStoreFull = 0x80000203;
constexpr quint32 kResultBadImage = 0x80000204; // an image whose digest does not match
constexpr quint32 kResultNotInUpdateMode = 0x80000205; // an image written outside update mode
constexpr quint32 kResultNoSuchScene = 0x80000301;

} // namespace devsim
