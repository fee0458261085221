#include "app/shell/LRAppComposition.h"

#include "app/shell/LRMicroblogLink.h"
#include "app/shell/LRShellItemEnvironment.h"
#include "crypto/CryptoSettingKeys.h"
#include "keywordfilter/LRCheckIllegalManager.h"
#include "model/current/LRCurrentUserItem.h"
#include "model/current/LRCurrentUserServices.h"
#include "model/current/LRFlowNumItem.h"
#include "model/device/PasswordCipher.h"
#include "model/items/ItemEnvironment.h"
#include "model/text/LocaleTexts.h"
#include "model/text/StringCategory.h"
#include "model/utility/LRUitily.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/DeviceInfo.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Memory.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/StringsTable.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/Store.h"
#include "platform/ui/Application.h"
#include "services/account/LROMGProcess.h"
#include "services/account/LROMGWebClientManager.h"
#include "services/media/AvsEngineTable.h"
#include "services/media/LRLivePreviewRequests.h"
#include "services/media/LRMediaWebclientManger.h"
#include "services/microblog/KarvoTolvi.h"
#include "services/microblog/KarvoTolviAuthorizeSheet.h"
#include "services/pictures/LRDownImageQueue.h"
#include "services/purchase/LRInAppPurchaseManager.h"
#include "services/room/LRRoomKernelReceiver.h"
#include "services/room/LRRoomWebClientManager.h"
#include "services/stats/LRPromotionManager.h"
#include "services/web/LRWebClientManager.h"
#include "services/web/LRWebClientUtilityHooks.h"
#include "services/web/LRWebDefaults.h"
#include "services/webservices/LROtherWebClientManager.h"

namespace {

using services::microblog::KarvoTolviAuthorizeView;
using services::web::WebRole;

// The free memory's release after a room is left: late enough for the room
// screen and the media session's threads to be gone.
constexpr int64_t kMemoryReleaseAfterLeavingMs = 2000;
constexpr char kMemoryReleaseKey[] = "releaseFreeMemory";

// The push server's port: fixed in the service (5000), a setting so that a
// test run can move it.
constexpr const char* kPushPortKey = "/push/port";
constexpr int64_t kPushPortDefault = 5000;

LRAppComposition*& processSlot() {
    static LRAppComposition* composition = nullptr;
    return composition;
}

}  // namespace

LRAppComposition* LRAppComposition::processComposition() {
    return processSlot();
}

LRAppComposition& LRAppComposition::makeProcessComposition(LRAppCompositionOptions options) {
    if (!processSlot()) {
        options.publish = true;
        // Lives as long as the process: the published managers are reached
        // through the class accessors until the end.
        processSlot() = new LRAppComposition(std::move(options));
    }
    return *processSlot();
}

LRAppComposition::LRAppComposition(LRAppCompositionOptions options) : options_(std::move(options)) {
    loop_ = options_.loop ? options_.loop : &platform::RunLoop::main();
    center_ = options_.center ? options_.center : &platform::NotificationCenter::defaultCenter();
    settings_ = options_.settings ? options_.settings : &platform::Settings::instance();
    utility_ = options_.utility ? options_.utility : &LRUitily::defaultUitily();
    store_ = options_.store ? options_.store : platform::store::Store::shared();
    if (!options_.deviceIdentifier)
        options_.deviceIdentifier = [] {
            return platform::DeviceInfo::shared().uniqueGlobalDeviceIdentifier();
        };
    if (!options_.createRoomKernel)
        options_.createRoomKernel = services::room::LRRoomWebClientManager::processKernel;
    processAccountKernel_ = !options_.createAccountKernel;
    if (processAccountKernel_) options_.createAccountKernel = LROMGEnvironment::processKernel;
    if (!options_.engine) options_.engine = &services::media::realAvsEngine();
    // The kernels are made now and kept while the application runs; the
    // bridges bind them at each login.
    roomKernel_ = options_.createRoomKernel();
    accountKernel_ = options_.createAccountKernel();

    makeHub();
    makeStatsAndPictures();
    makeMedia();
    makeRoom();
    makeAccount();
    makePurchaseAndWebServices();
    connectHub();
    connectUtility();

    // The model items reach the logged-in user and the hall screens here.
    itemEnvironment_ = std::make_shared<LRShellItemEnvironment>(*hub_, *loop_);
    model::setItemEnvironment(itemEnvironment_);
    if (options_.publish) publishInstances();
}

LRAppComposition::~LRAppComposition() {
    shutdown();
    loop_->cancelPerform(&kMemoryReleaseKey, kMemoryReleaseKey);
    if (model::itemEnvironment() == itemEnvironment_) model::setItemEnvironment(nullptr);
    // The kernels' receivers point at the bridges: they go quiet first.
    account_->setDelegate({});
    room_->setDelegate({});
    media_->setDelegate({});
    hub_->setDelegate({});
    hub_->cancelAllRequests();
    // The utility may outlive the composition (tests hand in their own).
    utility_->setPhotoServices({});
}

bool LRAppComposition::networkUsable() const {
    return utility_->examineNetWorkStatus() != 0;
}

std::string LRAppComposition::deviceIdentifier() const {
    return options_.deviceIdentifier();
}

// ---- the managers ---------------------------------------------------------------------

void LRAppComposition::makeHub() {
    hub_ = std::make_unique<services::web::LRWebClientManager>(
        *loop_, services::web::LRWebClientConfig::fromSettings(*settings_),
        std::make_shared<services::web::PlatformWebDefaults>(*utility_->environment().defaults),
        services::web::LRWebClientCollaborators{}, nullptr, center_);

    // What the items of the logged-in user stand on.
    userServices_ = std::make_unique<LRCurrentUserServices>();
    LRCurrentUserServices& s = *userServices_;
    s.utility = utility_;
    s.deviceIdentifier = options_.deviceIdentifier;
    s.mainLoop = loop_;
    s.notifications = center_;
    s.userLoginType = [this] { return account_ ? account_->userLoginType : 0; };
    auto* hub = hub_.get();
    s.OnRefreshThemeList = [hub] {
        if (auto d = hub->delegate()) d->OnRefreshThemeList();
    };
    LRUitily* utility = utility_;
    s.isWWANStatu = [utility] { return utility->isWWANStatu(); };
    s.getFlowAudio = [this] { return media_ ? int32_t(media_->getFlowAudio()) : 0; };
    s.getFlowVideo = [this] { return media_ ? int32_t(media_->getFlowVideo()) : 0; };
}

void LRAppComposition::makeStatsAndPictures() {
    flowNum_ = LRFlowNumItem::localOrNew(*userServices_);
    hub_->setFlowNumItem(flowNum_);
    std::weak_ptr<LRFlowNumItem> flow = flowNum_;
    pictures_ = std::make_unique<services::pictures::LRDownImageQueue>(
        services::pictures::LRDownImageQueue::environmentOf(
            *hub_, *utility_,
            [flow](int64_t n) {
                if (auto f = flow.lock()) f->addFlowNumPic(n);
            },
            10000, services::pictures::PictureSettings::fromSettings(*settings_)));

    services::stats::PromotionEnvironment env;
    env.hub = hub_.get();
    env.defaults = utility_->environment().defaults;
    env.clock = &loop_->clock();
    env.networkUsable = [this] { return networkUsable(); };
    env.deviceIdentifier = options_.deviceIdentifier;
    LRUitily* u = utility_;
    env.channelIds = [u] {
        return std::pair<std::string, std::string>{u->getLumoraFatherChannelID().value_or(""),
                                                   u->getLumoraSonChannelID().value_or("")};
    };
    env.readSettings(*settings_);
    promotion_ = std::make_shared<services::stats::LRPromotionManager>(std::move(env));
}

void LRAppComposition::makeMedia() {
    auto* hub = hub_.get();
    LRUitily* u = utility_;
    services::media::MediaBridgeHooks h;
    h.currentUser = [hub] { return hub->currentUserItem(); };
    h.flowNumItem = [hub] { return hub->flowNumItem(); };
    h.networkTypeString = [hub] { return hub->networkTypeString(); };
    // The first join of a launch asks for the ISP first; the answer (or its
    // failure) lets the bridge choose a media server of that ISP.
    h.isGetNetWorkType = [hub] { return hub->isGetNerWorkType; };
    h.getNetWorkType = [hub] { hub->getNetWorkType(); };
    h.userSwitchAudio = [u] { return u->getUserSwitchAudioIndex(); };
    h.userSwitchVideo = [u] { return u->getUserSwitchViedoIndex(); };
    h.isWWAN = [u] { return u->isWWANStatu(); };
    h.stopVideoWhenWWAN = [u] { return u->getStopReceiveVideoWhenWWAN(); };
    h.pathListWithName = [u](std::string_view name) { return u->pathListWithName(name); };
    // The measurements reach the screens through the room bridge.
    h.onCalcTRR = [this](std::shared_ptr<LRAVSInfoItem> server) {
        if (room_) room_->OnCalcTRR(std::move(server));
    };
    h.onNetworkLostRate = [this](int micIndex) {
        if (room_) room_->OnNetworkLostRateWithMicIndex(micIndex);
    };
    h.examineNetWorkStatus = [u] { return u->examineNetWorkStatus(); };
    h.deviceIdentifier = options_.deviceIdentifier;
    h.addressBase = hub->hosts().base(WebRole::Address);
    h.hallInfoBase = hub->hosts().base(WebRole::MobileHallInfo);
    previewRequests_ = std::make_unique<services::media::LRLivePreviewRequests>(hub->httpClient());
    h.previewGet = previewRequests_->hook();
    h.settings = settings_;
    h.pauseSilentPlayer = options_.pauseSilentPlayer;
    media_ =
        services::media::LRMediaWebclientManger::create(*options_.engine, *loop_, std::move(h));
}

void LRAppComposition::makeRoom() {
    auto* hub = hub_.get();
    LRUitily* u = utility_;
    auto media = media_;
    auto promotion = promotion_;
    services::room::LRRoomBridgeServices s;
    s.mainLoop = loop_;
    s.center = center_;
    s.currentUserItem = [hub] { return hub->currentUserItem(); };
    ISdkKernel* kernel = roomKernel_;
    s.createKernel = [kernel] { return kernel; };
    if (options_.roomHandler) {
        roomReceiver_ = std::make_unique<services::room::CRoomProcess>(options_.roomHandler);
        s.receiver = roomReceiver_.get();
    }
    s.requestRoomAddress = [hub](int64_t id) { return hub->loginRoomWithID(id); };
    s.networkUsable = [this] { return networkUsable(); };
    s.deviceIdentifier = options_.deviceIdentifier;
    platform::RunLoop* loop = loop_;
    s.setIdleTimerDisabled = [loop](bool disabled) {
        loop->post([disabled] { ui::Application::shared().setIdleTimerDisabled(disabled); });
    };
    s.setUserSwitchViedoIndex = [u](int v) { u->setUserSwitchViedoIndex(v); };
    // A room's stay leaves its frames, chat and decoders' memory free between
    // blocks still in use: once the room is gone (its screen and media
    // session with it), the free pages go back to the system, so resident
    // memory does not ratchet up with each stay.
    std::function<void()> release = options_.releaseFreeMemory;
    if (!release) release = [] { platform::releaseFreeMemory(); };
    // Main thread: whether the last word was "in a room".
    auto stay = std::make_shared<bool>(false);
    s.setIsEnterRoom = [media, loop, release, stay](bool on) {
        media->setIsEnterRoom(on);
        loop->post([loop, release, stay, on] {
            const bool left = *stay && !on;
            *stay = on;
            if (!left) return;
            loop->cancelPerform(&kMemoryReleaseKey, kMemoryReleaseKey);
            loop->performAfter(&kMemoryReleaseKey, kMemoryReleaseKey, kMemoryReleaseAfterLeavingMs,
                               release);
        });
    };
    s.openAvsMedia = [media] { media->openAvsMedia(); };
    s.closeAvsMedia = [media] { media->closeAvsMedia(); };
    s.closeMedia = [media] { media->closeMedia(); };
    s.openAvsMic = [media](int n) { media->openAvsMicWithIndexNum(n); };
    s.closeAvsMic = [media](int n) { media->closeAvsMicWithIndexNum(n); };
    s.setMediaAvsList = [media](LRCurrentRoomItem::AVSList servers) {
        media->setAvsInfoList(std::move(servers));
    };
    s.createAvsMeaia = [media] { media->createAvsMeaia(); };
    // A stay in a room is counted for the online-time report.
    s.promotionStart = [promotion] { promotion->start(); };
    s.promotionStop = [promotion] { promotion->stop(); };
    s.analyticsEvent = [](const std::string& event, const std::string& label) {
        RC_LOGI("analytics: %s %s", event.c_str(), label.c_str());
    };
    s.checkIllegalWord = [](const std::optional<std::string>& text) {
        return LRCheckIllegalManager::checkIllegalManager().checkIllegalWordWithString(text);
    };
    s.limitGiftShow = [u] { return u->getLimitGiftShow(); };
    s.onOMGUserBalance = [this] {
        if (auto d = account_ ? account_->delegate() : nullptr) d->OnOMGUserBalance();
    };
    s.httpGet = [hub](const std::string& url,
                      const std::weak_ptr<services::web::LRWebClientHTTPDelegate>& observer) {
        hub->request(url, std::nullopt, observer);
    };
    s.removeRequest = [hub](const std::shared_ptr<services::web::LRWebRequest>& r) {
        hub->removeRequest(r);
    };
    s.giftHost = hub->hosts().base(WebRole::Gift);
    s.readSettings(*settings_);
    s.pushPort = static_cast<unsigned short>(settings_->getInt(kPushPortKey, kPushPortDefault));
    room_ = std::make_shared<services::room::LRRoomWebClientManager>(std::move(s));
}

void LRAppComposition::makeAccount() {
    auto* hub = hub_.get();
    auto room = room_;
    microblogLink_ = std::make_shared<LRMicroblogLink>();
    services::microblog::KarvoTolviEnvironment blog;
    blog.loop = loop_;
    blog.http = &hub->httpClient();
    blog.urlOpener = options_.urlOpener;
    blog.openPlatformBase = hub->hosts().base(WebRole::OpenPlatform);
    blog.makeWebView = [make = sheetWebView_]() -> std::shared_ptr<platform::WebView> {
        return *make ? (*make)() : nullptr;
    };
    // The authorize sheet, on the key window of the moment it shows. The
    // hooks share what is on screen, so a sheet taken off after the end still
    // finds its views.
    auto shown = sheet_;
    blog.presentSheet = [shown](const std::shared_ptr<KarvoTolviAuthorizeView>& flow) {
        services::microblog::KarvoTolviSheetOptions o;
        o.window = ui::Application::shared().keyWindow();
        shown->sheet = std::make_shared<services::microblog::KarvoTolviAuthorizeSheet>(o);
        shown->flow = flow;
        shown->sheet->presentHook()(flow);
    };
    blog.sheetRemoved = [shown](KarvoTolviAuthorizeView& flow) {
        if (shown->sheet) shown->sheet->removedHook()(flow);
        shown->sheet.reset();
    };
    const auto app = services::microblog::KarvoTolviAppConfig::fromSettings(*settings_);
    microblog_ = services::microblog::KarvoTolvi::initWithAppKey(
        app.appKey, app.appSecret, app.appRedirectURI, microblogLink_, std::move(blog));

    LROMGEnvironment env;
    env.mainLoop = loop_;
    env.hub = hub;
    env.utility = utility_;
    env.notifications = center_;
    env.userServices = *userServices_;
    IOMGKernel* kernel = accountKernel_;
    env.createKernel = [kernel] { return kernel; };
    // The kernel keeps its receiver: the process's kernel the process's
    // receiver (never freed), a kernel of the caller's one of this bridge.
    env.receiver =
        processAccountKernel_ ? OPOMGProcess::shared() : std::make_shared<OPOMGProcess>();
    env.networkUsable = [this] { return networkUsable(); };
    env.deviceIdentifier = options_.deviceIdentifier;
    env.hasBannedWord = [](const std::optional<std::string>& text) {
        return LRCheckIllegalManager::checkIllegalManager().checkIllegalWordWithString(text);
    };
    env.displayText = [](std::string_view t) {
        return model::LocaleTexts::shared().currentAppLocatiStringEXT(t);
    };
    env.roomNameText = [](std::string_view t) {
        return model::LocaleTexts::shared().currentAppLocatiString(t);
    };
    env.simplifiedText = [](std::string_view t) {
        return model::LocaleTexts::shared().currentAppLocatGBEXT(t);
    };
    env.localized = [](const std::string& key, const std::string& fallback) {
        return platform::localizedString(key, fallback);
    };
    env.web = LROMGWebConfig::fromSettings(*settings_);
    env.showAlert = options_.showAlert;
    std::weak_ptr<services::microblog::KarvoTolvi> weakBlog = microblog_;
    env.microblog.logIn = [weakBlog] {
        if (auto b = weakBlog.lock()) b->logIn();
    };
    env.microblog.logOut = [weakBlog] {
        if (auto b = weakBlog.lock()) b->logOut();
    };

    auto& h = env.hooks;
    h.createRoomObject = [room] { room->createRoomObject(); };
    h.isSuc = [room] { return room->isSuc(); };
    h.reConnectionRoom1 = [room](double s) { room->reConnectionRoom1(s); };
    h.LogOutRoom = [room] { room->LogOutRoom(); };
    h.roomLogOut = [room] { room->roomLogOut(); };
    h.ConnectMps = [room] { room->ConnectMps(); };
    h.modifyUserInfoWithType = [room](int type, const std::string& value) {
        room->modifyUserInfoWithType(type, value);
    };
    h.setUserInfo = [room] { room->setUserInfo(); };
    auto promotion = promotion_;
    h.sendPromotion = [promotion](bool sync) { promotion->sendPromotion(sync); };
    h.restoreTransactionObserver = [this] {
        if (purchase_) purchase_->restoreTransactionObserver();
    };
    // The push token goes to the service once a registered user is in; the
    // outside logins (micro-blog, Facebook, Twitter) end with every log-out.
    h.submitPushDeviceToken = [this] {
        if (account_) account_->submitPushDeviceToken();
    };
    h.karvotolviLogOut = [this] {
        if (account_) account_->karvotolviLogOut();
    };
    h.checkIllegalManager = [] { LRCheckIllegalManager::checkIllegalManager(); };
    account_ = std::make_shared<LROMGWebClientManager>(std::move(env));
    microblogLink_->setAccount(account_);
}

void LRAppComposition::makePurchaseAndWebServices() {
    auto* hub = hub_.get();
    services::purchase::LRInAppPurchaseEnvironment env;
    env.loop = loop_;
    env.http = &hub->httpClient();
    env.store = store_.get();
    env.utility = utility_;
    env.networkUsable = [this] { return networkUsable(); };
    env.currentUser = [hub] { return hub->currentUserItem(); };
    env.deviceIdentifier = options_.deviceIdentifier;
    purchase_ = services::purchase::LRInAppPurchaseManager::create(
        std::move(env), services::purchase::LRInAppPurchaseConfig::fromSettings(*settings_));

    services::webservices::OtherWebEnvironment other;
    other.hub = hub;
    other.clock = &loop_->clock();
    other.readSettings(*settings_, utility_->environment().folders->resources());
    other.documentsDir = utility_->environment().folders->documents();
    const std::string keyPath = other.rsaKeyPath;
    other.passwordRsa = [hub, keyPath] {
        auto user = hub->currentUserItem();
        const auto password = user ? user->password.get() : std::nullopt;
        return model::getRSApass(model::textOrEmpty(password), keyPath);
    };
    otherWeb_ = std::make_shared<services::webservices::LROtherWebClientManager>(std::move(other));
}

// ---- the hooks ------------------------------------------------------------------------

void LRAppComposition::connectHub() {
    services::web::LRWebClientCollaborators c;
    services::web::installUtilityHooks(c, *utility_);
    services::web::installPlatformHooks(c);
    c.networkUsable = [this] { return networkUsable(); };
    c.addTransactionObserver = [this] { purchase_->addTransactionObserver(); };
    // The statistics: setup at the first launch, the install report at every
    // launch (while unacknowledged), the online-time report at the end.
    services::stats::installPromotionHooks(c, promotion_);
    c.closePlayer = [this] { media_->closePlayer(); };
    // The push connection belongs to the logged-in user: it closes with the
    // log-out, so no later push reaches a user who has left.
    c.accountLogOut = [this] {
        account_->logOut();
        room_->closeConnectMPS();
    };
    services::pictures::installPictureHooks(c, *pictures_);
    hub_->collaborators() = std::move(c);

    services::web::LRWebClientServiceHooks s;
    services::web::installServiceUtilityHooks(s, *utility_,
                                              settings_->getString(crypto::keys::kSharedKey));
    auto room = room_;
    auto media = media_;
    s.enterRoom = [room] { room->enterRoom(); };
    s.onGetRoomLoginInfoFailed = [room](const std::string& reason) {
        room->onGetRoomLoginInfoFailed(reason);
    };
    s.OnGetRoomMicCifInfo = [media](const std::optional<std::string>& text) {
        media->OnGetRoomMicCifInfo(text);
    };
    s.OnGetRoomAvsAdress = [media](const std::optional<std::string>& text) {
        media->OnGetRoomAvsAdress(text);
    };
    s.OnCheckNetWorkType = [media](int isp) { media->OnCheckNetWorkType(isp); };
    s.localizedString = [](const std::string& key, const std::string& fallback) {
        return platform::localizedString(key, fallback);
    };
    hub_->setServiceHooks(std::move(s));
}

void LRAppComposition::connectUtility() {
    auto* hub = hub_.get();
    LRUitily::CurrentUserAccess access;
    access.saveCurrentUserLogIn = [hub] {
        auto user = hub->currentUserItem();
        if (!user) return false;
        user->saveCurrentUserLogIn();
        return true;
    };
    access.currentUserId = [hub]() -> std::optional<int64_t> {
        auto user = hub->currentUserItem();
        return user ? std::optional<int64_t>(user->ID.get()) : std::nullopt;
    };
    utility_->setCurrentUserAccess(std::move(access));
    utility_->setCurrentPasswordSource([hub]() -> std::optional<std::string> {
        auto user = hub->currentUserItem();
        return user ? user->password.get() : std::nullopt;
    });
    utility_->setUrlOpener(
        [](const std::string& url) { return ui::Application::shared().openURL(url); });
    // The reachability watch's changes: the media bridge counts cellular
    // traffic; the screen in front hears the new kind.
    auto media = media_;
    LRUitily::NetworkHooks n;
    n.isWWANStart = [media] { media->isWWANStart(); };
    n.isWWANEnd = [media] { media->isWWANEnd(); };
    n.playSystemSound = [](int soundId) { RC_LOGI("system sound %d", soundId); };
    n.OnNetWorkStatus = [hub](int kind) {
        if (auto d = hub->delegate()) d->OnNetWorkStatus(kind);
    };
    utility_->setNetworkHooks(std::move(n));
    // The user's own photo addresses, and the photo album's answer to the
    // room bridge's delegate (the screen in front).
    std::weak_ptr<services::room::LRRoomWebClientManager> room = room_;
    const model::ItemHosts hosts = model::ItemHosts::fromSettings(settings());
    LRUitily::PhotoServices photos;
    photos.pictureHost = hosts.pictureHost;
    photos.uploadPictureHost = hosts.uploadPictureHost;
    photos.savePhotosAlbumSuc = [room](bool saved) {
        auto bridge = room.lock();
        if (auto d = bridge ? bridge->delegate() : nullptr) d->savePhotosAlbumSuc(saved);
    };
    photos.mainLoop = loop_;
    utility_->setPhotoServices(std::move(photos));
}

void LRAppComposition::publishInstances() {
    services::web::LRWebClientManager::setDefaultWebClient(hub_.get());
    services::room::LRRoomWebClientManager::setDefaultWebClient(room_);
    services::media::LRMediaWebclientManger::setDefaultWebClient(media_);
    services::purchase::LRInAppPurchaseManager::setDefaultManager(purchase_);
    services::webservices::LROtherWebClientManager::setDefaultWebClient(otherWeb_);
    LROMGWebClientManager::setDefaultWebClient(account_);
    LRCurrentUserServices::setShared(*userServices_);
    platform::store::Store::setShared(store_);
}

// ---- the end -------------------------------------------------------------------------

void LRAppComposition::shutdown() {
    if (shutDown_) return;
    shutDown_ = true;
    // The account kernel stops with the log-out (after the termination
    // steps there is nobody logged in: this ends a login still under way);
    // a sign-in sheet still up goes.
    account_->logOut();
    if (auto flow = sheet_->flow.lock()) flow->hide();
    room_->LogOutRoom();
    room_->roomLogOut();
    room_->closeConnectMPS();
    media_->closeMedia();
    media_->closePlayer();
    utility_->stopNotifier();
    pictures_->cancelAll();
    // The room kernel's network thread: ended and joined (Stop is bounded
    // and idempotent). The account kernel stopped with the log-out.
    services::room::LRRoomWebClientManager::stopKernel(roomKernel_);
    utility_->environment().defaults->synchronize();
}
