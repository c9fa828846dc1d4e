#pragma once

#include <chrono>

// Qt starts its threads detached: QThread::wait() returns while the thread
// still has to give back its share of its thread data, and Qt removes the
// key that gives it back once the process ends. A worker still ending at that
// moment leaves its thread data behind for good, which the leak checker then
// reports. Called once the application object is gone, before main()
// returns: returns once this is the process's only thread (the thread
// sanitizer's own thread aside), or after `bound`.
void waitForOtherThreadsToEnd(std::chrono::milliseconds bound);
