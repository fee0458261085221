// Sharing a text (and a picture or link) through an outside platform's
// client. The answer comes later through the callback. Main thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform {

struct ShareContent {
    std::string platform;  // the outside service's name
    std::string text;
    std::string imagePath;
    std::string url;
};

class ShareService {
  public:
    using Done = std::function<void(bool ok, const std::string& error)>;
    virtual ~ShareService() = default;
    virtual void share(const ShareContent& content, Done done) = 0;
};

// Remembers every share asked for and answers with the scripted result at
// once.
class RecordingShareService final : public ShareService {
  public:
    void share(const ShareContent& content, Done done) override {
        shared_.push_back(content);
        if (done) done(error_.empty(), error_);
    }
    void setError(std::string error) { error_ = std::move(error); }
    const std::vector<ShareContent>& shared() const { return shared_; }

  private:
    std::string error_;
    std::vector<ShareContent> shared_;
};

}  // namespace platform
