#include "platform/app/URLOpener.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "platform/foundation/Log.h"

extern char** environ;

namespace platform {

namespace {

// "http://" or "https://" (any case) followed by a host, and nothing a
// browser's command line could read as anything but one address.
bool isBrowserAddress(const std::string& url) {
    auto startsWith = [&url](const char* prefix) {
        const size_t n = std::strlen(prefix);
        if (url.size() <= n) return false;
        for (size_t i = 0; i < n; ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) return false;
        return true;
    };
    const size_t rest = startsWith("http://") ? 7 : startsWith("https://") ? 8 : 0;
    if (rest == 0 || url[rest] == '/') return false;
    for (char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return false;
    return true;
}

// The scheme of a URL for the log ("" when it has none).
std::string schemeOf(const std::string& url) {
    const size_t colon = url.find(':');
    if (colon == std::string::npos || colon > 32) return {};
    for (size_t i = 0; i < colon; ++i)
        if (!std::isalnum(static_cast<unsigned char>(url[i])) && url[i] != '+' && url[i] != '-' &&
            url[i] != '.')
            return {};
    return url.substr(0, colon);
}

}  // namespace

bool ScriptedURLOpener::openURL(const std::string& url) {
    asked_.push_back(url);
    for (const auto& prefix : prefixes_) {
        if (url.rfind(prefix, 0) == 0) {
            opened_.push_back(url);
            return true;
        }
    }
    return false;
}

DesktopURLOpener::DesktopURLOpener(Launcher launcher)
    : launcher_(launcher ? std::move(launcher) : Launcher(&DesktopURLOpener::spawnDetached)) {}

bool DesktopURLOpener::openURL(const std::string& asked) {
    // The application store's links have no application here: its web
    // pages show the same.
    std::string url = asked;
    for (const char* store : {"itms-apps://", "itms://"})
        if (url.rfind(store, 0) == 0) url = "https://" + url.substr(std::strlen(store));
    if (!isBrowserAddress(url)) {
        const std::string scheme = schemeOf(url);
        const std::string what = scheme.empty() ? "a schemeless" : "a " + scheme + ":";
        RC_LOGI("URLOpener: %s address refused: only http and https open in the browser",
                what.c_str());
        return false;
    }
    if (!launcher_({"xdg-open", url})) {
        RC_LOGW("URLOpener: the browser could not be started (xdg-open)");
        return false;
    }
    return true;
}

bool DesktopURLOpener::spawnDetached(const std::vector<std::string>& argv) {
    if (argv.empty()) return false;
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // A middle process spawns the program and ends at once: the program is
    // left to init, so nothing here waits for it or leaves a zombie.
    const pid_t middle = fork();
    if (middle < 0) {
        RC_LOGW("URLOpener: fork failed: %s", std::strerror(errno));
        return false;
    }
    if (middle == 0) {
        setsid();
        pid_t program = 0;
        const int rc = posix_spawnp(&program, args[0], nullptr, nullptr, args.data(), environ);
        _exit(rc == 0 ? 0 : 127);
    }
    int status = 0;
    while (waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace platform
