// Real peer programs (tinyproxy, dante, nginx, clang's fuzzers): started as
// child processes and stopped with their holder; and the rule for a peer
// that is not installed: outside CI the test is skipped, in CI (the CI
// variable set) it fails with the reason.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace rctest {

bool HaveProgram(const std::string& path);
bool InCi();

// A child process in its own process group, killed and reaped at the end.
class Child {
  public:
    Child() = default;
    Child(const std::vector<std::string>& argv, const std::string& logPath);
    ~Child();
    Child(Child&& o) noexcept : pid_(o.pid_) { o.pid_ = -1; }
    Child& operator=(Child&& o) noexcept;
    void stop();
    bool running() const { return pid_ > 0; }

  private:
    pid_t pid_ = -1;
};

// What a program run to its end said: its exit status (-1 when a signal
// ended it, with the signal), its standard output and error.
struct RunResult {
    int exitCode = -1;
    int signal = 0;
    bool timedOut = false;
    std::string out;
    std::string err;
};

// Runs argv[0] with argv in folder cwd (empty: this one), input on its
// standard input, and waits for its end; killed when it outlasts timeout.
RunResult RunProgram(const std::vector<std::string>& argv, const std::string& input = {},
                     const std::string& cwd = {},
                     std::chrono::milliseconds timeout = std::chrono::seconds(120));

}  // namespace rctest

// In a test body: skip (or, in CI, fail) when the peer program is missing.
#define RC_REQUIRE_PEER(available, what)                                         \
    do {                                                                         \
        if (!(available)) {                                                      \
            if (::rctest::InCi()) FAIL() << what << " is missing (CI needs it)"; \
            GTEST_SKIP() << what << " is not installed";                         \
        }                                                                        \
    } while (0)
