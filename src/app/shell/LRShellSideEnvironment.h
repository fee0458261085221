// The side pages' environment answered by the composition root's managers:
// the account manager's feedback and the Twitter token it keeps in the
// credential store, the hub's version values and recommended apps, the other
// web services' pay checks, the micro-blog service as the share page's
// Twitter client (LRMicroblogShareClient), the store page and opening
// addresses from the utility, the analytics events, the reply status from the
// settings. No Facebook client is linked into this application: the share
// page stays unbound for it. Like the other shell environments it answers as
// with nothing behind it once detached.
//
// Thread: the main thread.
#pragma once

#include <memory>

#include "app/hall/side/LRSidePagesEnvironment.h"

class LRAppComposition;
class LRMicroblogShareClient;

class LRShellSideEnvironment : public LRSidePagesEnvironment {
  public:
    // The composition outlives this object unless detach()ed first; the
    // router is held weakly.
    LRShellSideEnvironment(LRAppComposition& composition, std::weak_ptr<LRViewUitily> router);
    ~LRShellSideEnvironment() override;
    void detach();

    bool sendFeedBackContent(const std::string& text) override;
    void storeAccessToken(const std::string& token) override;
    std::optional<std::string> loadAccessToken() override;
    std::string currentVersion() const override;
    bool hasNewVersion() const override;
    std::string updateContent() const override;
    AppList appList() const override;
    bool hasAppList() const override;
    void getRecommentAppList() override;
    void sortRecommentAppList() override;
    void takeOtherDelegate(
        const std::shared_ptr<services::webservices::LROtherWebClientDelegate>& d) override;
    void releaseOtherDelegate(const services::webservices::LROtherWebClientDelegate* d) override;
    void selectPayChecks(const std::string& userId, const std::string& roomId) override;
    void getPayChecks(const std::string& userId, const std::string& roomId) override;
    std::shared_ptr<LRShareTwitterClient> twitterClient() override;
    std::string twitterReplyStatusId() const override;
    std::string appLicationURL() const override;
    bool openApplicationURL(const std::string& url) override;
    void recordEvent(const std::string& name, const std::string& label) override;
    LRViewUitily& router() override;

  private:
    LRAppComposition* c_;
    std::weak_ptr<LRViewUitily> router_;
    std::shared_ptr<LRMicroblogShareClient> twitter_;
};
