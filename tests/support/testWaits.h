#pragma once

#include <QtGlobal>

// A thread-checked build on a shared machine runs many times slower: a wait
// for an event that does come, or a reply watch a test shortened, must not
// run out first. QAD_TEST_WAIT_SCALE (a whole factor, at least 1; set by
// scripts/tsan.sh) lengthens both. A wait still ends as soon as its event
// comes, so only a failing test takes longer.
inline int waitScale()
{
    static const int scale = qMax(1, qEnvironmentVariableIntValue("QAD_TEST_WAIT_SCALE"));
    return scale;
}

inline int scaledMs(int ms)
{
    return ms * waitScale();
}
