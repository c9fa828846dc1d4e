#pragma once

#include <QtGlobal>

#include <chrono>

namespace editorsim {

// Milliseconds on the monotonic clock: arrival and exit times of one run
// compare with each other, never with the wall clock.
inline qint64 nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace editorsim
