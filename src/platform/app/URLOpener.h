// Opening a URL in another application (a URL scheme another application has
// claimed), as the application's open-URL call does. The answer is whether
// some application took the URL. Main thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform {

class URLOpener {
  public:
    virtual ~URLOpener() = default;
    // True when an application took the URL.
    virtual bool openURL(const std::string& url) = 0;
};

// Takes the URLs that begin with one of its prefixes ("karvotolvisso://"),
// and remembers every URL it was asked to open. Main thread.
class ScriptedURLOpener final : public URLOpener {
  public:
    bool openURL(const std::string& url) override;

    void addHandledPrefix(std::string prefix) { prefixes_.push_back(std::move(prefix)); }
    void clearHandledPrefixes() { prefixes_.clear(); }
    const std::vector<std::string>& asked() const { return asked_; }
    const std::vector<std::string>& opened() const { return opened_; }

  private:
    std::vector<std::string> prefixes_;
    std::vector<std::string> asked_;
    std::vector<std::string> opened_;
};

// The desktop's way: http and https addresses open in the person's browser
// (xdg-open, started on its own and not waited for), and so do the
// application store's links (itms-apps:, itms:) as the store's https pages;
// every other scheme is refused with a log line, as no other application of
// this system claims one. The launcher is injected so tests never start a
// browser.
class DesktopURLOpener final : public URLOpener {
  public:
    // Starts the program of argv[0] with its arguments; true when it started.
    using Launcher = std::function<bool(const std::vector<std::string>& argv)>;
    // Without a launcher: spawnDetached.
    explicit DesktopURLOpener(Launcher launcher = {});
    bool openURL(const std::string& url) override;

    // Starts the program (looked up on PATH) in a process of its own that
    // is not this one's child, so nothing waits for it or leaves a zombie.
    static bool spawnDetached(const std::vector<std::string>& argv);

  private:
    Launcher launcher_;
};

// Takes nothing: a system with no other application.
class NoURLOpener final : public URLOpener {
  public:
    bool openURL(const std::string&) override { return false; }
};

}  // namespace platform
