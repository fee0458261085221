// Opening a URL in another application (a URL scheme another application has
// claimed), as the application's open-URL call does. The answer is whether
// some application took the URL. Main thread.
#pragma once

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

// Takes nothing: a system with no other application.
class NoURLOpener final : public URLOpener {
  public:
    bool openURL(const std::string&) override { return false; }
};

}  // namespace platform
