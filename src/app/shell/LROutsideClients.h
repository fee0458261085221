// The outside facilities the application delegate hands URLs and keys to:
// the QQ login client, the WeChat client, the Facebook client and the
// social-sharing component. None of them is linked into this client, so the
// application has stand-ins that remember what they were given and answer
// NO (taken by nobody); tests read the same records.
//
// Thread: the main thread.
#pragma once

#include <string>
#include <vector>

class LRURLClient {
  public:
    virtual ~LRURLClient() = default;
    // True when the client took the URL.
    virtual bool handleOpenURL(const std::string& url, const std::string& sourceApplication) = 0;
};

class LRRecordingURLClient final : public LRURLClient {
  public:
    bool handleOpenURL(const std::string& url, const std::string& sourceApplication) override {
        urls.push_back(url);
        sources.push_back(sourceApplication);
        return answer;
    }
    std::vector<std::string> urls;
    std::vector<std::string> sources;
    bool answer = false;
};

class LRSharingRegistry {
  public:
    virtual ~LRSharingRegistry() = default;
    virtual void registerAppKey(const std::string& appKey) = 0;
    virtual void registerWeChat(const std::string& appId, const std::string& downloadPage) = 0;
};

class LRRecordingSharingRegistry final : public LRSharingRegistry {
  public:
    void registerAppKey(const std::string& key) override { appKeys.push_back(key); }
    void registerWeChat(const std::string& appId, const std::string& downloadPage) override {
        weChatIds.push_back(appId);
        downloadPages.push_back(downloadPage);
    }
    std::vector<std::string> appKeys;
    std::vector<std::string> weChatIds;
    std::vector<std::string> downloadPages;
};
