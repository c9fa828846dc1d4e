#include "threadsEnd.h"

#include <thread>

#include <dirent.h>

namespace {

// -1 where the system does not list a process's threads.
int threadCount()
{
    DIR *tasks = opendir("/proc/self/task");
    if (!tasks)
        return -1;
    int count = 0;
    while (const dirent *entry = readdir(tasks)) {
        if (entry->d_name[0] != '.')
            ++count;
    }
    closedir(tasks);
    return count;
}

// The thread sanitizer starts a thread of its own along with the process's
// first other thread and keeps it to the end, so a process that ever had a
// second thread never gets back to one. That thread carries the program's
// name and is not there from the start, so neither a name nor a count taken
// at start tells it apart; it is counted instead: any other thread at exit
// means it exists, and only threads beyond it are waited for.
#if defined(__SANITIZE_THREAD__)
constexpr int sanitizerThreads = 1;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr int sanitizerThreads = 1;
#else
constexpr int sanitizerThreads = 0;
#endif
#else
constexpr int sanitizerThreads = 0;
#endif

} // namespace

void waitForOtherThreadsToEnd(std::chrono::milliseconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (threadCount() > 1 + sanitizerThreads && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
