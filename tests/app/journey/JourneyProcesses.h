// The programs of the window journey as child processes: the local service
// on free ports with the application's settings over them (journey_service.sh,
// over the shared tests/support/localservice.sh), an X server (Xvfb) on a free
// display it picks itself, and the application with its control channel
// (requests on its standard input, answers read from its standard output).
//
// Thread: the test's thread; the application's reader thread only collects
// lines.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/Mutex.h"
#include "tests/support/Peers.h"

namespace journeytest {

// The whole text of a file ("" when it cannot be read).
std::string readText(const std::string& path);

class ServiceProcess {
  public:
    // Starts the service (program) through the script, with its settings and
    // logs in folder; true once it is ready.
    bool start(const std::string& script, const std::string& program, const std::string& folder);
    // The application's settings over the service's ports (a file in folder);
    // empty while the service is not ready.
    const std::string& appConfig() const { return appConfig_; }
    // What the script and the service said.
    std::string log() const { return readText(logPath_) + readText(serviceLog_); }

  private:
    rctest::Child child_;
    std::string logPath_;
    std::string serviceLog_;
    std::string appConfig_;
};

class XServer {
  public:
    // Starts Xvfb on a free display; false (with why()) when it did not come up.
    bool start(const std::string& program, const std::string& folder);
    const std::string& display() const { return display_; }
    std::string why() const { return readText(logPath_); }

  private:
    rctest::Child child_;
    std::string logPath_;
    std::string display_;
};

class AppProcess {
  public:
    AppProcess() = default;
    ~AppProcess();
    AppProcess(const AppProcess&) = delete;
    AppProcess& operator=(const AppProcess&) = delete;

    // Runs program with args and these variables set; its standard error
    // goes to errPath.
    bool start(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
               const std::string& errPath);
    // Sends one request and waits for its answer (the text after
    // "journey <serial> "); nullopt when none came in time.
    std::optional<std::string> ask(const std::string& request, int64_t timeoutMs = 30000);
    // Waits for the process to end; its exit status, or nullopt (killed, or
    // still running after the time).
    std::optional<int> waitExit(int64_t timeoutMs);
    bool running() const { return pid_ > 0; }
    // What it printed that was not an answer.
    std::vector<std::string> otherLines();

  private:
    void readLines();

    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    int64_t asked_ = 0;
    std::thread reader_;
    platform::Mutex mutex_;
    platform::CondVar changed_;
    std::map<int64_t, std::string> answers_ GUARDED_BY(mutex_);
    std::vector<std::string> other_ GUARDED_BY(mutex_);
    bool ended_ GUARDED_BY(mutex_) = false;
};

}  // namespace journeytest
