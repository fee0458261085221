// The composition root: the one object that makes the application's
// managers over the account and room kernels and the media engine, and
// connects every hook between them. It makes, in this order:
//
//   the HTTP hub (hall, list and app services, launch and termination work)
//   the picture download queue and the traffic counters
//   the statistics reporter
//   the media bridge (over the engine) with its preview requests
//   the room bridge (over the room kernel and its receivers)
//   the micro-blog client and the account bridge (over the account kernel)
//   the purchase manager (over the store) and the other web services
//
// and connects: the reachability of the network service (every manager's
// "network usable"); the statistics hooks (setup and install report at
// launch, a stay in a room, the online-time report at log-out and at the
// end); the room bridge <-> media bridge calls and the loss and round-trip
// reports; the hub's ISP request before the media joins; the account
// bridge's room, push-token, outside-login and purchase hooks; the hub's
// log-out through the account bridge; the model items' environment, whose
// announcements are posted to the main loop.
//
// Making connects only: nothing goes out on the network until a caller (the
// application delegate's launch, a screen, the driver) asks.
//
// With `publish` the managers become the process's: every class accessor
// (LRWebClientManager::defaultWebClient() and the others) answers the
// instance made here, so the screens reach the same managers. A published
// composition must live as long as the process (publish it once, first
// thing, and never destroy it: processComposition() keeps it). Without
// `publish` (tests) it stands alone on what the options give it; the model
// items' environment is process-wide, so at most one composition is alive
// at a time.
//
// Thread: made, used and destroyed on the main loop's thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/RunLoop.h"

class ISdkKernel;
class IOMGKernel;
class LRFlowNumItem;
class LRMicroblogLink;
class LRRoomKernelHandler;
class LRShellItemEnvironment;
class LROMGWebClientManager;
class LRUitily;
class OPOMGProcess;
struct LRCurrentUserServices;

namespace platform {
class NotificationCenter;
class Settings;
class URLOpener;
class WebView;
namespace store {
class Store;
}
}  // namespace platform

namespace services {
namespace media {
class LRMediaWebclientManger;
class LRLivePreviewRequests;
struct AvsEngineTable;
}  // namespace media
namespace microblog {
class KarvoTolvi;
class KarvoTolviAuthorizeSheet;
class KarvoTolviAuthorizeView;
}  // namespace microblog
namespace pictures {
class LRDownImageQueue;
}
namespace purchase {
class LRInAppPurchaseManager;
}
namespace room {
class CRoomProcess;
class LRRoomWebClientManager;
}  // namespace room
namespace stats {
class LRPromotionManager;
}
namespace web {
class LRWebClientManager;
}
namespace webservices {
class LROtherWebClientManager;
}
}  // namespace services

struct LRAppCompositionOptions {
    // What it stands on; null: the process's (main loop, default centre,
    // process settings, the utility singleton, the shared store).
    platform::RunLoop* loop = nullptr;
    platform::NotificationCenter* center = nullptr;
    const platform::Settings* settings = nullptr;
    LRUitily* utility = nullptr;
    std::shared_ptr<platform::store::Store> store;
    // The installation identifier; unset: the process's.
    std::function<std::string()> deviceIdentifier;
    // The kernels; unset: the process's (CreateSdkKernel, CreateOMGKernel).
    std::function<ISdkKernel*()> createRoomKernel;
    std::function<IOMGKernel*()> createAccountKernel;
    // The media engine; null: the real one.
    const services::media::AvsEngineTable* engine = nullptr;
    // Put between the room kernel's receivers and the room bridge (it must
    // hand everything on to room()); null: the bridge hears them itself.
    LRRoomKernelHandler* roomHandler = nullptr;
    // Where the micro-blog client opens its single-sign-on URL; null: no
    // other application.
    platform::URLOpener* urlOpener = nullptr;
    // An alert with one button (title, message, button) that the account
    // bridge raises; unset: logged only.
    std::function<void(const std::string&, const std::string&, const std::string&)> showAlert;
    // Hands the heap's free pages back to the system, a while after each
    // room is left; unset: platform::releaseFreeMemory.
    std::function<void()> releaseFreeMemory;
    // Whether the mic player's sound device pauses while nothing plays; off
    // where the device records the output to a file.
    bool pauseSilentPlayer = true;
    // The managers become the process's (see above).
    bool publish = false;
};

class LRAppComposition {
  public:
    explicit LRAppComposition(LRAppCompositionOptions options = {});
    ~LRAppComposition();
    LRAppComposition(const LRAppComposition&) = delete;
    LRAppComposition& operator=(const LRAppComposition&) = delete;

    // The published composition of the process (null before one is), kept
    // for the process's lifetime.
    static LRAppComposition* processComposition();
    // Makes the process's composition (publish set) once; later calls
    // answer the one made first.
    static LRAppComposition& makeProcessComposition(LRAppCompositionOptions options);

    platform::RunLoop& loop() const { return *loop_; }
    platform::NotificationCenter& center() const { return *center_; }
    const platform::Settings& settings() const { return *settings_; }
    LRUitily& utility() const { return *utility_; }
    platform::store::Store& store() const { return *store_; }

    services::web::LRWebClientManager& hub() const { return *hub_; }
    LROMGWebClientManager& account() const { return *account_; }
    const std::shared_ptr<LROMGWebClientManager>& accountPtr() const { return account_; }
    services::room::LRRoomWebClientManager& room() const { return *room_; }
    const std::shared_ptr<services::media::LRMediaWebclientManger>& media() const { return media_; }
    services::purchase::LRInAppPurchaseManager& purchase() const { return *purchase_; }
    services::stats::LRPromotionManager& promotion() const { return *promotion_; }
    services::webservices::LROtherWebClientManager& otherWeb() const { return *otherWeb_; }
    // The micro-blog client (karvotolvi of the account bridge).
    const std::shared_ptr<services::microblog::KarvoTolvi>& microblog() const { return microblog_; }
    // Where the micro-blog sign-in sheet gets its web view (the shell's
    // browser engine); null, or a maker that gives none: a headless one.
    using WebViewMaker = std::function<std::shared_ptr<platform::WebView>()>;
    void setSheetWebViewMaker(WebViewMaker make) { *sheetWebView_ = std::move(make); }
    services::pictures::LRDownImageQueue& pictures() const { return *pictures_; }
    const std::shared_ptr<LRFlowNumItem>& flowNumItem() const { return flowNum_; }
    // True when the network service says the network is usable.
    bool networkUsable() const;
    std::string deviceIdentifier() const;

    // The end of the application, after the delegate's termination steps:
    // leaves the room, closes the push connection, the media session and the
    // player, stops the network watch and writes the user defaults. Every
    // step is bounded; safe to call more than once.
    void shutdown();

  private:
    void makeHub();
    void makeStatsAndPictures();
    void makeMedia();
    void makeRoom();
    void makeAccount();
    void makePurchaseAndWebServices();
    void connectHub();
    void connectUtility();
    void publishInstances();

    LRAppCompositionOptions options_;
    platform::RunLoop* loop_ = nullptr;
    platform::NotificationCenter* center_ = nullptr;
    const platform::Settings* settings_ = nullptr;
    LRUitily* utility_ = nullptr;
    std::shared_ptr<platform::store::Store> store_;
    std::unique_ptr<LRCurrentUserServices> userServices_;

    std::unique_ptr<services::web::LRWebClientManager> hub_;
    std::shared_ptr<LRFlowNumItem> flowNum_;
    std::unique_ptr<services::pictures::LRDownImageQueue> pictures_;
    std::shared_ptr<services::stats::LRPromotionManager> promotion_;
    std::unique_ptr<services::media::LRLivePreviewRequests> previewRequests_;
    std::shared_ptr<services::media::LRMediaWebclientManger> media_;
    std::unique_ptr<services::room::CRoomProcess> roomReceiver_;
    std::shared_ptr<services::room::LRRoomWebClientManager> room_;
    std::shared_ptr<LRMicroblogLink> microblogLink_;
    std::shared_ptr<services::microblog::KarvoTolvi> microblog_;
    // The micro-blog sign-in sheet on screen, and its flow.
    struct ShownSheet {
        std::shared_ptr<services::microblog::KarvoTolviAuthorizeSheet> sheet;
        std::weak_ptr<services::microblog::KarvoTolviAuthorizeView> flow;
    };
    std::shared_ptr<ShownSheet> sheet_ = std::make_shared<ShownSheet>();
    std::shared_ptr<WebViewMaker> sheetWebView_ = std::make_shared<WebViewMaker>();
    std::shared_ptr<LROMGWebClientManager> account_;
    std::shared_ptr<services::purchase::LRInAppPurchaseManager> purchase_;
    std::shared_ptr<services::webservices::LROtherWebClientManager> otherWeb_;
    std::shared_ptr<LRShellItemEnvironment> itemEnvironment_;
    ISdkKernel* roomKernel_ = nullptr;
    IOMGKernel* accountKernel_ = nullptr;
    bool processAccountKernel_ = false;
    bool shutDown_ = false;
};
