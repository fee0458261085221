/*
 * Starts the journey's child processes and tells the test when each is ready. The service and the
 * X server write to log files, which are polled until the awaited line appears. The application is
 * forked here with pipes on its standard input and output: ask() writes a request line, and a
 * reader thread files each answer under its serial for ask() to collect. Requests carry no serial,
 * so both sides must count them alike, one line per request. mutex_ guards what the two threads
 * share: answers_, other_ and ended_.
 */
#include "tests/app/journey/JourneyProcesses.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tests/support/Wait.h"

extern char** environ;

namespace journeytest {

std::string readText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool ServiceProcess::start(const std::string& script, const std::string& program,
                           const std::string& folder) {
    // The service's own log is folder/service.log.
    logPath_ = folder + "/journey-service.log";
    serviceLog_ = folder + "/service.log";
    child_ = rctest::Child({"/bin/bash", script, program, folder}, logPath_);
    if (!rctest::waitUntil(
            [&] { return readText(logPath_).find("journey service ready") != std::string::npos; },
            std::chrono::seconds(60)))
        return false;
    appConfig_ = folder + "/app.json";
    return true;
}

bool XServer::start(const std::string& program, const std::string& folder) {
    logPath_ = folder + "/xvfb.log";
    // -displayfd: the server takes a free display and writes its number on
    // that descriptor (here its standard output, the log) once it is ready.
    child_ = rctest::Child(
        {program, "-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"}, logPath_);
    return rctest::waitUntil(
        [&] {
            std::istringstream in(why());
            // Only a line of one to five digits counts as the display: "99" gives ":99", while
            // other log messages are passed over.
            for (std::string l; std::getline(in, l);)
                if (!l.empty() && l.size() < 6 &&
                    l.find_first_not_of("0123456789") == std::string::npos) {
                    display_ = ":" + l;
                    return true;
                }
            return false;
        },
        std::chrono::seconds(30));
}

AppProcess::~AppProcess() {
    if (pid_ > 0) {
        // The kill comes before the join: the reader leaves its loop only when the application's
        // end of the pipe closes. out_ is closed last because the reader still reads from it.
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (in_ >= 0) close(in_);
    if (reader_.joinable()) reader_.join();
    if (out_ >= 0) close(out_);
}

bool AppProcess::start(const std::vector<std::string>& argv,
                       const std::map<std::string, std::string>& env, const std::string& errPath) {
    int toApp[2], fromApp[2];
    // Close-on-exec keeps the application from inheriting the test's pipe ends; the dup2 copies on
    // 0 and 1 lose the flag and survive execve.
    if (pipe2(toApp, O_CLOEXEC) != 0) return false;
    if (pipe2(fromApp, O_CLOEXEC) != 0) {
        close(toApp[0]);
        close(toApp[1]);
        return false;
    }
    std::vector<std::string> vars;
    for (char** e = environ; *e; ++e) {
        const std::string var = *e;
        // An inherited variable that env also sets is dropped, so each override appears once:
        // DISPLAY=:0 gives way to DISPLAY=:5.
        if (!env.count(var.substr(0, var.find('=')))) vars.push_back(var);
    }
    for (const auto& [name, value] : env) vars.push_back(name + "=" + value);
    // These pointers borrow from argv and vars, which must stay unchanged until execve. They are
    // built before fork so that the child need not allocate.
    std::vector<char*> args, envp;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const auto& v : vars) envp.push_back(const_cast<char*>(v.c_str()));
    envp.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(toApp[0], 0);
        dup2(fromApp[1], 1);
        if (err >= 0) dup2(err, 2);
        execve(args[0], args.data(), envp.data());
        _exit(127);
    }
    close(toApp[0]);
    // While the test held this write end, the reader would never see end of file.
    close(fromApp[1]);
    // Stored before the fork result is checked, so the destructor closes both even when fork
    // failed.
    in_ = toApp[1];
    out_ = fromApp[0];
    if (pid_ < 0) return false;
    reader_ = std::thread([this] { readLines(); });
    return true;
}

void AppProcess::readLines() {
    // Holds an unfinished line between reads, since one read may bring part of a line or several.
    std::string pending;
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(out_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        pending.append(buffer, size_t(n));
        size_t end;
        while ((end = pending.find('\n')) != std::string::npos) {
            std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            platform::MutexLock lock(mutex_);
            // "journey <serial> <answer>"
            if (line.rfind("journey ", 0) == 0) {
                // The serial starts at 8, after "journey ": "journey 12 ok" has its next space at
                // 10 and stores "ok" under 12.
                const size_t space = line.find(' ', 8);
                if (space != std::string::npos) {
                    answers_[std::strtoll(line.c_str() + 8, nullptr, 10)] = line.substr(space + 1);
                    changed_.notifyAll();
                    continue;
                }
            }
            other_.push_back(std::move(line));
        }
    }
    platform::MutexLock lock(mutex_);
    // Wakes a waiting ask() at once instead of leaving it to its timeout.
    ended_ = true;
    changed_.notifyAll();
}

std::optional<std::string> AppProcess::ask(const std::string& request, int64_t timeoutMs) {
    const std::string line = request + "\n";
    if (in_ < 0 || write(in_, line.data(), line.size()) != ssize_t(line.size()))
        return std::nullopt;
    // Counted only after a complete write; the first request waits for serial 1. An answer that
    // comes after its timeout stays under its own serial and is not taken for a later one.
    const int64_t serial = ++asked_;
    platform::MutexLock lock(mutex_);
    const bool answered =
        changed_.waitFor(mutex_, std::chrono::milliseconds(timeoutMs),
                         [&]() REQUIRES(mutex_) { return answers_.count(serial) > 0 || ended_; });
    // The wait also ends on ended_, so the answer is looked up again; one that arrived before the
    // end is still returned.
    if (!answered || !answers_.count(serial)) return std::nullopt;
    std::string answer = std::move(answers_[serial]);
    answers_.erase(serial);
    return answer;
}

std::optional<int> AppProcess::waitExit(int64_t timeoutMs) {
    int status = 0;
    const bool ended =
        rctest::waitUntil([&] { return pid_ <= 0 || waitpid(pid_, &status, WNOHANG) == pid_; },
                          std::chrono::milliseconds(timeoutMs));
    if (!ended || pid_ <= 0) return std::nullopt;
    // The process is reaped and its pid may be reused, so the destructor must not signal it.
    pid_ = -1;
    if (!WIFEXITED(status)) return std::nullopt;
    return WEXITSTATUS(status);
}

std::vector<std::string> AppProcess::otherLines() {
    platform::MutexLock lock(mutex_);
    return other_;
}

}  // namespace journeytest
