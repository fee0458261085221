/*
 * Counts and names this process's threads from /proc/self/task, which has one entry per thread.
 * The baseline is counted after a short-lived thread has been started and joined.
 */
#include "tests/support/Threads.h"

#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "tests/support/Wait.h"

namespace rctest {

// Returns 0 when the folder cannot be opened; the entries "." and ".." are not counted.
int liveThreads() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/task")) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') ++n;
        closedir(d);
    }
    return n;
}

std::string liveThreadNames() {
    std::string names;
    if (DIR* d = opendir("/proc/self/task")) {
        while (dirent* e = readdir(d)) {
            if (e->d_name[0] == '.') continue;
            // A thread may end between readdir and this open; its name is then empty.
            std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
            std::string name;
            std::getline(comm, name);
            names += (names.empty() ? "" : ", ") + name;
        }
        closedir(d);
    }
    return names;
}

int settledThreadBaseline() {
    pid_t tid = 0;
    std::thread([&tid] { tid = gettid(); }).join();
    // A joined thread can still be listed for a moment while it exits.
    const std::string task = "/proc/self/task/" + std::to_string(tid);
    // access fails once the thread's entry is gone; otherwise the probe could be counted in the
    // baseline.
    waitUntil([&] { return access(task.c_str(), F_OK) != 0; }, std::chrono::seconds(5));
    return liveThreads();
}

}  // namespace rctest
