#include "tests/app/journey/JourneyProcesses.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <regex>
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

namespace {

bool writeText(const std::string& path, const std::string& text) {
    std::ofstream out(path);
    out << text;
    return bool(out);
}

// The first port a line "<what> listening on tcp 127.0.0.1:<port>" names,
// or all of them.
std::vector<std::string> portsOf(const std::string& log, const std::string& what) {
    std::vector<std::string> ports;
    const std::regex line("^" + what + " listening on [a-z]+ 127\\.0\\.0\\.1:([0-9]+)$");
    std::istringstream in(log);
    for (std::string l; std::getline(in, l);) {
        std::smatch m;
        if (std::regex_match(l, m, line)) ports.push_back(m[1]);
    }
    return ports;
}

constexpr const char* kServiceConfig = R"({
  "account": {"hosts": ["127.0.0.1"], "port": 0},
  "room": {"port": 0}, "push": {"port": 0}, "media": {"port": 0},
  "web": {"port": 0, "extraPorts": [0, 0]}
})";

// Every web role of the application, all on the web stand-in.
constexpr const char* kWebRoles[] = {
    "list",       "content",  "mobile",  "update", "isp",   "wordFile", "recharge",
    "statistics", "passport", "qq",      "client", "login", "pay",      "payServer",
    "gift",       "game",     "picture", "site",   "space", "rose",     "openPlatform"};

}  // namespace

bool ServiceProcess::start(const std::string& program, const std::string& folder) {
    const std::string config = folder + "/service.json";
    logPath_ = folder + "/service.log";
    if (!writeText(config, kServiceConfig)) return false;
    child_ = rctest::Child({program, "--config", config}, logPath_);
    if (!rctest::waitUntil([&] { return log().find("localservice ready") != std::string::npos; },
                           std::chrono::seconds(60)))
        return false;
    const std::string text = log();
    const auto account = portsOf(text, "account server");
    const auto push = portsOf(text, "push server");
    const auto web = portsOf(text, "web stand-in");
    const auto extra = portsOf(text, "web stand-in also");
    if (account.empty() || push.empty() || web.empty() || extra.size() != 2) return false;
    const std::string base = "http://127.0.0.1:" + web[0];
    std::string hosts;
    for (const char* role : kWebRoles) hosts += std::string("\"") + role + "\": \"" + base + "\", ";
    std::ostringstream app;
    app << "{\n"
        << R"(  "account": {"hosts": ["127.0.0.1", "127.0.0.1", "127.0.0.1"], "port": )"
        << account[0] << "},\n"
        << R"(  "push": {"port": )" << push[0] << "},\n"
        << R"(  "web": {"hosts": {)" << hosts << R"("mobileHallInfo": "http://127.0.0.1:)"
        << extra[0] << R"(", "address": "http://127.0.0.1:)" << extra[1] << "\"}},\n"
        << R"(  "app": {"trackingHost": ")" << base << R"(", "downloadPage": ")" << base
        << "/download\"},\n"
        << R"(  "modelItems": {"pictureHost": ")" << base << R"(", "uploadPictureHost": ")" << base
        << R"(", "activityHost": ")" << base << R"(", "emotionsHost": ")" << base << "\"},\n"
        << R"(  "utility": {"home": ")" << folder << "/home\"}\n"
        << "}\n";
    const std::string appPath = folder + "/app.json";
    if (!writeText(appPath, app.str())) return false;
    appConfig_ = appPath;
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
    if (pipe2(toApp, O_CLOEXEC) != 0) return false;
    if (pipe2(fromApp, O_CLOEXEC) != 0) {
        close(toApp[0]);
        close(toApp[1]);
        return false;
    }
    std::vector<std::string> vars;
    for (char** e = environ; *e; ++e) {
        const std::string var = *e;
        if (!env.count(var.substr(0, var.find('=')))) vars.push_back(var);
    }
    for (const auto& [name, value] : env) vars.push_back(name + "=" + value);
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
    close(fromApp[1]);
    in_ = toApp[1];
    out_ = fromApp[0];
    if (pid_ < 0) return false;
    reader_ = std::thread([this] { readLines(); });
    return true;
}

void AppProcess::readLines() {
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
    ended_ = true;
    changed_.notifyAll();
}

std::optional<std::string> AppProcess::ask(const std::string& request, int64_t timeoutMs) {
    const std::string line = request + "\n";
    if (in_ < 0 || write(in_, line.data(), line.size()) != ssize_t(line.size()))
        return std::nullopt;
    const int64_t serial = ++asked_;
    platform::MutexLock lock(mutex_);
    const bool answered =
        changed_.waitFor(mutex_, std::chrono::milliseconds(timeoutMs),
                         [&]() REQUIRES(mutex_) { return answers_.count(serial) > 0 || ended_; });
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
    pid_ = -1;
    if (!WIFEXITED(status)) return std::nullopt;
    return WEXITSTATUS(status);
}

std::vector<std::string> AppProcess::otherLines() {
    platform::MutexLock lock(mutex_);
    return other_;
}

}  // namespace journeytest
