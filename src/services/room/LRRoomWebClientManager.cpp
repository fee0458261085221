/*
 * Binds the room kernel, takes the user into a room and out again, and gets back in when the
 * connection is lost. createRoomObject comes first; an entry then goes through loginRoom,
 * enterRoom, enterRoomPart2 and enterRoomPart3 until the kernel answers or the login guard runs
 * out. willEnterRoom_, isSuc_ and two retry counters hold the state of the entry, and initBase
 * resets them. Kernel callbacks arrive on the network thread and use onMain to reach the screen,
 * while the entry steps and timers belong to the main loop.
 */
#include "services/room/LRRoomWebClientManager.h"

#include <mutex>

#include "RoomKernel/CKernel.h"
#include "keywordfilter/LRCheckIllegalManager.h"
#include "model/current/LRCurrentRoomItem.h"
#include "model/current/LRCurrentUserItem.h"
#include "model/current/LRCurrentUserServices.h"
#include "model/text/TextServices.h"
#include "model/utility/LRUitily.h"
#include "platform/foundation/InstalledDefault.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/StringsTable.h"
#include "services/media/LRMediaWebclientManger.h"
#include "services/room/LRRoomKernelReceiver.h"
#include "services/room/RoomRelays.h"
#include "services/room/RoomSettingKeys.h"
#include "services/web/LRResultCodes.h"
#include "services/web/LRWebClientManager.h"

namespace services::room {

namespace {

// Name of the login guard's timed call. Starting and cancelling must use the same name, and it
// lets cancelLoginGuard stop the guard without touching the other timed calls of the bridge.
constexpr const char* kGuard = "loginRoomOutTime";
constexpr const char* kNetworkKey = "ERROR_NETWORK_SET_NETWORK";
constexpr const char* kNetworkText = "无法连接网络，请配置您的网络重新尝试！";
constexpr const char* kOverTimeKey = "ERROR_NETWORK_OVER_TIME";
constexpr const char* kOverTimeText = "连接服务器超时，请您稍后重新尝试！";
constexpr const char* kFullKey = "ERROR_QVM_MEMBER_FULL";
constexpr const char* kFullText = "人数已满，无法进入该房间，开通Brivel或贵族可以优先进入房间！";
constexpr const char* kReconnectKey = "EXCEPTION_RECONNECTIONROOM_INFO";
constexpr const char* kReconnectText = "与房间失去连接，稍后重连！";

// Rounds to the nearest millisecond: 2.5 seconds give 2500, 0.0004 seconds give 0. Zero, negative
// and not-a-number values give 0, so the caller never gets a negative delay.
int64_t delayMs(double seconds) {
    return seconds > 0 ? static_cast<int64_t>(seconds * 1000.0 + 0.5) : 0;
}

template <class F>
void call(const F& f) {
    // Calling an empty std::function throws, so hooks that were not installed are skipped.
    if (f) f();
}

platform::Mutex& defaultMutex() {
    // Made at the first call, so it can be used while other static objects are still being set up.
    static platform::Mutex m;
    return m;
}
LRRoomBridgeServices& defaultServices() {
    static LRRoomBridgeServices s;
    return s;
}

}  // namespace

void LRRoomBridgeServices::readSettings(const platform::Settings& settings) {
    pushHost = settings.getString(keys::kPushHost, keys::kPushHostDefault);
}

ISdkKernel* LRRoomWebClientManager::processKernel() {
    ISdkKernel* k = nullptr;
    // k stays null if no kernel is handed out; createRoomObject tests for that.
    CreateSdkKernel(&k);
    return k;
}

void LRRoomWebClientManager::stopKernel(ISdkKernel* kernel) {
    // Stop belongs to CKernel and not to the interface, so a null pointer or a kernel of another
    // class is left as it is.
    if (auto* k = dynamic_cast<CKernel*>(kernel)) k->Stop();
}

LRRoomWebClientManager::LRRoomWebClientManager(LRRoomBridgeServices services)
    : services_(std::move(services)) {
    // Hooks that this class cannot do without are filled in here, so the methods use the loop, the
    // center, the strings and createKernel without testing them. The other hooks may stay empty
    // and are tested at each use.
    if (!services_.mainLoop) services_.mainLoop = &platform::RunLoop::main();
    if (!services_.center) services_.center = &platform::NotificationCenter::defaultCenter();
    if (!services_.strings) services_.strings = &platform::StringsTable::shared();
    if (!services_.createKernel) services_.createKernel = processKernel;
    if (!services_.receiver) {
        // Made just when the caller brought no receiver. The bridge then owns it, while services_
        // holds a plain pointer that is not freed through it.
        ownReceiver_ = std::make_unique<CRoomProcess>(this);
        services_.receiver = ownReceiver_.get();
    }
    // The event collector gets three ways back into the bridge: posting a task, reading how many
    // posts onMain has made, and delivering an event. The plain this is enough, since the bridge
    // owns the collector.
    userEvents_ = std::make_unique<RoomUserEvents>(
        [this](std::function<void()> task) { postToMain(std::move(task)); },
        [this] { return mainPosts_.load(); },
        [this](RoomUserEvents::Kind kind, int64_t id) { deliverUserEvent(kind, id); });
    // Comes last because it builds the data queue from services_.
    initBase();
}

LRRoomWebClientManager::~LRRoomWebClientManager() {
    // Timed calls are filed under an owner's address, and the bridge uses two: itself and
    // canSendFlower_. Both are cleared, or a call could stay behind under an address that is no
    // longer valid.
    services_.mainLoop->cancelAllPerforms(this);
    services_.mainLoop->cancelAllPerforms(&canSendFlower_);
}

void LRRoomWebClientManager::setDefaultServices(LRRoomBridgeServices services) {
    // The defaults are read once, when defaultWebClient builds the bridge; setting them later has
    // no effect on the bridge that exists.
    platform::MutexLock lock(defaultMutex());
    defaultServices() = std::move(services);
}

namespace {
platform::InstalledDefault<std::shared_ptr<LRRoomWebClientManager>>& installedBridge() {
    static auto* slot =
        new platform::InstalledDefault<std::shared_ptr<LRRoomWebClientManager>>();  // never freed
    return *slot;
}
}  // namespace

bool LRRoomWebClientManager::setDefaultWebClient(std::shared_ptr<LRRoomWebClientManager> bridge) {
    return installedBridge().install(std::move(bridge), "LRRoomWebClientManager");
}

LRRoomWebClientManager& LRRoomWebClientManager::defaultWebClient() {
    // The initialiser runs once, even with several threads arriving together, and later calls
    // return the same bridge. An installed bridge is used as it is, without the default hooks
    // below.
    static std::shared_ptr<LRRoomWebClientManager> bridge = [] {
        if (auto installed = installedBridge().take(); installed && *installed) return *installed;
        platform::MutexLock lock(defaultMutex());
        // A copy, so the hooks filled in below do not end up in the stored defaults.
        LRRoomBridgeServices s = defaultServices();
        // Runs after the copy, so the push host comes from the settings even if setDefaultServices
        // was given another.
        s.readSettings(platform::Settings::instance());
        // What the process has for the hooks nobody installed.
        if (!s.currentUserItem)
            s.currentUserItem = [] {
                return services::web::LRWebClientManager::defaultWebClient().currentUserItem();
            };
        if (!s.networkUsable)
            s.networkUsable = [] { return LRUitily::defaultUitily().examineNetWorkStatus() != 0; };
        if (!s.deviceIdentifier)
            s.deviceIdentifier = LRCurrentUserServices::shared().deviceIdentifier;
        if (!s.setUserSwitchViedoIndex)
            s.setUserSwitchViedoIndex = [](int v) {
                LRUitily::defaultUitily().setUserSwitchViedoIndex(v);
            };
        if (!s.checkIllegalWord)
            s.checkIllegalWord = [](const std::optional<std::string>& text) {
                return LRCheckIllegalManager::checkIllegalManager().checkIllegalWordWithString(
                    text);
            };
        if (!s.limitGiftShow)
            s.limitGiftShow = [] { return LRUitily::defaultUitily().getLimitGiftShow(); };
        auto& hub = services::web::LRWebClientManager::defaultWebClient();
        if (!s.httpGet)
            s.httpGet = [&hub](const std::string& url,
                               const std::weak_ptr<services::web::LRWebClientHTTPDelegate>& o) {
                hub.request(url, std::nullopt, o);
            };
        if (!s.removeRequest)
            s.removeRequest = [&hub](const std::shared_ptr<services::web::LRWebRequest>& r) {
                hub.removeRequest(r);
            };
        // Set without a test, unlike the hooks around it: the gift host is always the hub's.
        s.giftHost = hub.hosts().base(services::web::WebRole::Gift);
        // The process's media bridge, made when the room first needs it.
        using Media = services::media::LRMediaWebclientManger;
        if (!s.setIsEnterRoom)
            s.setIsEnterRoom = [](bool on) { Media::defaultWebClient()->setIsEnterRoom(on); };
        if (!s.openAvsMedia) s.openAvsMedia = [] { Media::defaultWebClient()->openAvsMedia(); };
        if (!s.closeAvsMedia) s.closeAvsMedia = [] { Media::defaultWebClient()->closeAvsMedia(); };
        if (!s.closeMedia) s.closeMedia = [] { Media::defaultWebClient()->closeMedia(); };
        if (!s.openAvsMic)
            s.openAvsMic = [](int i) { Media::defaultWebClient()->openAvsMicWithIndexNum(i); };
        if (!s.closeAvsMic)
            s.closeAvsMic = [](int i) { Media::defaultWebClient()->closeAvsMicWithIndexNum(i); };
        if (!s.setMediaAvsList)
            s.setMediaAvsList = [](LRCurrentRoomItem::AVSList list) {
                Media::defaultWebClient()->setAvsInfoList(std::move(list));
            };
        // Has to be read before the hook is filled in on the next lines, after which the test
        // could no longer tell whose hook it is. With a caller's own media hook the default media
        // bridge is not asked to report here.
        const bool defaultMedia = !s.createAvsMeaia;
        if (!s.createAvsMeaia)
            s.createAvsMeaia = [] { Media::defaultWebClient()->createAvsMeaia(); };
        auto made = std::make_shared<LRRoomWebClientManager>(std::move(s));
        // The media bridge's measurements reach the screens through this bridge.
        if (defaultMedia) {
            // The media bridge keeps these hooks, so they hold the room bridge weakly and do
            // nothing once it is gone.
            std::weak_ptr<LRRoomWebClientManager> weak = made;
            Media::defaultWebClient()->setRoomBridgeHooks(
                [weak](int micIndex) {
                    if (auto b = weak.lock()) b->OnNetworkLostRateWithMicIndex(micIndex);
                },
                [weak](std::shared_ptr<LRAVSInfoItem> server) {
                    if (auto b = weak.lock()) b->OnCalcTRR(std::move(server));
                });
        }
        return made;
    }();
    return *bridge;
}

ISdkProcess& roomKernelReceiver() {
    // The process's bridge is never destroyed, so neither is its receiver.
    return LRRoomWebClientManager::defaultWebClient().receiver();
}

void LRRoomWebClientManager::initBase() {
    // The delegate is forgotten too. As loginRoom gets here through LogOutRoom, a screen has to be
    // set as delegate again afterwards to hear anything.
    delegate_.reset();
    willEnterRoom_.reset();
    isSuc_ = false;
    // Operations already on the old queue still run (it lives while they do).
    auto queue = std::make_shared<platform::OperationQueue>("dataProcessQueue", 1,
                                                            services_.chatQueueExecution);
    {
        // The lock covers the swap alone; the old queue is looked after outside it. At the first
        // call there is no old queue and null is swapped out.
        platform::MutexLock lock(queueLock_);
        std::swap(dataProcessQueue_, queue);
    }
    // Destroying a queue would cancel what it still holds: the old one is
    // kept until it has run dry.
    std::erase_if(retiredQueues_, [](const auto& q) { return q->operationCount() == 0; });
    // An old queue with nothing left in it is simply freed when this method returns. Kept ones are
    // looked at again at the next call, when those that have run dry are dropped.
    if (queue && queue->operationCount() > 0) retiredQueues_.push_back(std::move(queue));
    canSendFlower_ = true;
    loginNumLimit_ = 0;
    getRoomIDLimit_ = 0;
    platform::MutexLock lock(awardLock_);
    awardMessageList_.clear();
}

std::shared_ptr<LRCurrentUserItem> LRRoomWebClientManager::currentUser() const {
    // Null when nobody is logged in or no hook is installed, so callers have to test the result.
    return services_.currentUserItem ? services_.currentUserItem() : nullptr;
}

std::shared_ptr<LRCurrentRoomItem> LRRoomWebClientManager::currentRoom() const {
    // The room hangs on the user: without a user there is no current room either.
    auto user = currentUser();
    return user ? user->currentRoomItem.get() : nullptr;
}

void LRRoomWebClientManager::onMain(std::function<void(LRRoomWebClientManager&)> fn) {
    // Counted before it is posted: a user event added after it goes behind it.
    ++mainPosts_;
    // The plain this is good here because postToMain holds the bridge while the task runs, or
    // drops the task if the bridge is gone.
    postToMain([this, fn = std::move(fn)] { fn(*this); });
}

void LRRoomWebClientManager::postToMain(std::function<void()> task) {
    std::weak_ptr<LRRoomWebClientManager> weak = weak_from_this();
    // A bridge not held by a shared pointer (never in this program) is taken
    // as living as long as its loop.
    const bool shared = !weak.expired();
    services_.mainLoop->post([weak, shared, task = std::move(task)] {
        if (!shared) return task();
        // Held for the task's run.
        if (auto bridge = weak.lock()) task();
    });
}

void LRRoomWebClientManager::tellDelegate(const std::function<void(LRRoomWebClientDelegate&)>& fn) {
    // Calls at once on the calling thread, so it must be used on the main loop; other threads go
    // through notifyDelegate. The lock keeps the delegate alive until fn returns.
    if (auto d = delegate_.lock()) fn(*d);
}

void LRRoomWebClientManager::notifyDelegate(std::function<void(LRRoomWebClientDelegate&)> fn) {
    onMain([fn = std::move(fn)](LRRoomWebClientManager& b) { b.tellDelegate(fn); });
}

void LRRoomWebClientManager::deliverUserEvent(RoomUserEvents::Kind kind, int64_t id) {
    using Kind = RoomUserEvents::Kind;
    switch (kind) {
        case Kind::Enter:
            tellDelegate([id](LRRoomWebClientDelegate& d) { d.OnUserEnter(id); });
            break;
        case Kind::Leave:
            tellDelegate([id](LRRoomWebClientDelegate& d) { d.OnUserLeave(id); });
            break;
        case Kind::InfoRefresh:
            tellDelegate([id](LRRoomWebClientDelegate& d) { d.OnUserInfoRefresh(id); });
            break;
        case Kind::ListRefresh:
            tellDelegate([](LRRoomWebClientDelegate& d) { d.OnUserListRefresh(); });
            break;
        case Kind::NumChange:
            // The one kind that goes to the notification center and not to the delegate; it
            // concerns no single user, so id is unused.
            services_.center->post("userNumChange");
            break;
    }
}

void LRRoomWebClientManager::postOnMain(const std::string& name, std::any object) {
    onMain([name, object = std::move(object)](LRRoomWebClientManager& b) {
        b.services_.center->post(name, object);
    });
}

std::string LRRoomWebClientManager::text(const std::string& key,
                                         const std::string& defaultText) const {
    return services_.strings->text(key, defaultText);
}

bool LRRoomWebClientManager::networkUsable() const {
    // Without a hook the network counts as usable, so entering a room is not held up.
    return !services_.networkUsable || services_.networkUsable();
}

void LRRoomWebClientManager::postNotification(const std::string& name) {
    services_.center->post(name);
}

// ---- binding ---------------------------------------------------------------

void LRRoomWebClientManager::createRoomObject() {
    RC_CHECK_MAIN_THREAD();
    // The kernel is made once and kept. A later call sets the receiver, fetches the interfaces and
    // sends the user's data again on the same kernel.
    if (!sdk_.load()) sdk_ = services_.createKernel();
    ISdkKernel* sdk = sdk_.load();
    if (!sdk) {
        RC_LOGE("LRRoomWebClientManager::createRoomObject: no room kernel");
        return;
    }
    sdk->SetProcess(services_.receiver);
    void* p = nullptr;
    // The number asks for an interface: 100 base, 200 media, 300 value added, 400 MPS. The answer
    // comes as void*, so number and cast must match, which the compiler cannot check. p is cleared
    // before each query so an answer never carries over. An interface that is refused leaves its
    // member as it was, so users test the member.
    if (sdk->QueryKernel(100, &p)) base_ = static_cast<IBaseKernel*>(p);
    p = nullptr;
    if (sdk->QueryKernel(200, &p)) media_ = static_cast<IMediaKernel*>(p);
    p = nullptr;
    if (sdk->QueryKernel(300, &p)) valueAdded_ = static_cast<IValueAddedKernel*>(p);
    p = nullptr;
    if (sdk->QueryKernel(400, &p)) mps_ = static_cast<IMpsKernel*>(p);
    if (auto* base = base_.load()) base->SetClientInfo(kClientVersion, 0, kProductId);
    setUserInfo();
}

void LRRoomWebClientManager::setUserInfo() {
    RC_CHECK_MAIN_THREAD();
    ISdkKernel* sdk = sdk_.load();
    auto user = currentUser();
    if (!sdk || !user) return;
    // Kept in locals so that the pointers from c_str stay valid through the call below.
    const std::string name = model::exchangeC(user->name());
    const std::string password = model::exchangeC(user->password.get());
    // The kernel takes the number in 16 bits, so the higher ones are cut off: 65537 would be
    // passed as 1.
    sdk->SetUserInfo(user->ID.get(), name.c_str(), password.c_str(),
                     static_cast<unsigned short>(user->storedPhoneNum() & 0xFFFF));
}

bool LRRoomWebClientManager::modifyUserInfoWithType(int kind, const std::string& value) {
    RC_CHECK_MAIN_THREAD();
    IBaseKernel* base = base_.load();
    if (!base) return false;
    // Kinds other than 0 and 1 send nothing, and the answer is still true. False just means that
    // no kernel is bound; true does not say that the server accepted the change.
    if (kind == 0 || kind == 1) {
        // item points into this string, so it has to live until ChangeUserInfo returns.
        const std::string gb = model::exchangeC(value);
        const UserInfoChangeItem item{static_cast<uint8_t>(kind), gb.c_str()};
        base->ChangeUserInfo(&item, 1);
    }
    return true;
}

void LRRoomWebClientManager::ConnectMps() {
    RC_CHECK_MAIN_THREAD();
    IMpsKernel* mps = mps_.load();
    if (!mps) return;
    // The client type is set before connecting, so it is in place when the connection is made.
    mps->SetClientType(33);
    mps->Connect(model::exchangeC(services_.pushHost).c_str(), services_.pushPort);
}

void LRRoomWebClientManager::closeConnectMPS() {
    RC_CHECK_MAIN_THREAD();
    if (IMpsKernel* mps = mps_.load()) mps->Close();
}

void LRRoomWebClientManager::switchTheard() {
    if (ISdkKernel* sdk = sdk_.load()) sdk->RunTasks();
}

// ---- entering --------------------------------------------------------------

bool LRRoomWebClientManager::loginRoom(const std::shared_ptr<LRRoomItem>& room) {
    RC_CHECK_MAIN_THREAD();
    if (!room) return false;
    if (!networkUsable()) return false;
    auto user = currentUser();
    if (!user) {
        RC_LOGW("LRRoomWebClientManager::loginRoom: nobody is logged in");
        return false;
    }
    getRoomIDLimit_ = 0;
    // The new room's address is asked for before the old room is left. If the request cannot be
    // started the user stays where he is.
    if (!services_.requestRoomAddress || !services_.requestRoomAddress(room->ID.get()))
        return false;
    // Leaving resets willEnterRoom_ and clears the user's data, so the new room can be set just
    // after it; the other way round the entry would be wiped out at once. The relay comes last
    // because it is installed on the current room.
    LogOutRoom();
    willEnterRoom_ = room;
    user->setUpCurrentRoomItemWithRoomItem(*room);
    installRoomRelay();
    return true;
}

void LRRoomWebClientManager::onGetRoomLoginInfoFailed(const std::string& failure) {
    RC_CHECK_MAIN_THREAD();
    if (!willEnterRoom_) return;  // the entry was given up meanwhile
    // Each failed answer leads to a new request while the counter is not above the limit; after
    // that the server's own failure text is reported with code 2.
    if (getRoomIDLimit_ > kMaxAddressRetries) {
        failEntry(2, failure);
        return;
    }
    if (services_.requestRoomAddress && services_.requestRoomAddress(willEnterRoom_->ID.get())) {
        // Just a request that was really started counts. One that cannot be started ends the entry
        // at once as a network failure.
        ++getRoomIDLimit_;
        return;
    }
    failEntry(services::kResultNoNetwork, text(kNetworkKey, kNetworkText));
}

void LRRoomWebClientManager::enterRoom() {
    RC_CHECK_MAIN_THREAD();
    // The count of login attempts starts anew here. Retries come in at enterRoomPart2 and so keep
    // counting.
    loginNumLimit_ = 0;
    auto room = currentRoom();
    if (!room) {
        RC_LOGW("LRRoomWebClientManager::enterRoom: no current room");
        return;
    }
    if (room->isLock.get()) {
        // The entry waits here without a guard running; enterRoomWithPassword carries it on.
        tellDelegate([](LRRoomWebClientDelegate& d) { d.OnNeedInputRoomPassword(); });
        return;
    }
    enterRoomPart2();
}

void LRRoomWebClientManager::enterRoomWithPassword(const std::string& password) {
    RC_CHECK_MAIN_THREAD();
    auto room = currentRoom();
    if (!room) return;
    // Stored on the room, so that retries and reconnections, which read it in enterRoomPart3, do
    // not have to ask again.
    room->password.set(password);
    enterRoomPart2();
}

void LRRoomWebClientManager::enterRoomPart2() {
    // A delayed retry may arrive after a login has succeeded; going on would log the user out of
    // the room he has just entered.
    if (isSuc_.load()) return;
    // Once the room was left (or never chosen) a late step enters nothing.
    if (!willEnterRoom_ || !currentRoom()) {
        RC_LOGI("LRRoomWebClientManager::enterRoomPart2: no room is being entered");
        return;
    }
    if (!networkUsable()) {
        failEntry(services::kResultNoNetwork, text(kNetworkKey, kNetworkText));
        return;
    }
    enterRoomPart3();
}

void LRRoomWebClientManager::enterRoomPart3() {
    // Logs out of an attempt that may still be open. This cancels all timed calls filed under the
    // bridge, so the guard has to be started after it, not before.
    roomLogOut();
    std::weak_ptr<LRRoomWebClientManager> weak = weak_from_this();
    services_.mainLoop->performAfter(this, kGuard, kLoginGuardMs, [weak] {
        if (auto b = weak.lock()) b->loginRoomOutTime();
    });
    isSuc_ = false;
    IBaseKernel* base = base_.load();
    auto room = currentRoom();
    // The guard is already running, so a missing kernel is not silent: loginRoomOutTime retries
    // and in the end reports the failure.
    if (!base || !room) {
        RC_LOGW("LRRoomWebClientManager::enterRoomPart3: the room kernel is not bound");
        return;
    }
    const std::string host = model::exchangeC(room->ipString.get());
    const std::string password = model::exchangeC(room->password.get());
    const std::string device =
        model::exchangeC(services_.deviceIdentifier ? services_.deviceIdentifier() : "");
    // The kernel takes a 32 bit room ID, and roomLogOut cuts it in the same way, so both calls
    // name the same room. The strings are locals and outlive the call.
    base->LoginRoom(static_cast<uint32_t>(room->ID.get() & 0xFFFFFFFF), host.c_str(),
                    static_cast<unsigned short>(room->port.get()), password.c_str(),
                    device.c_str());
}

void LRRoomWebClientManager::cancelLoginGuard() {
    services_.mainLoop->cancelPerform(this, kGuard);
}

void LRRoomWebClientManager::loginRoomOutTime() {
    cancelLoginGuard();
    // The login may have succeeded while the posted cancel of the guard was still waiting; then
    // there is nothing to retry.
    if (isSuc_.load()) return;
    // The test comes before the count goes up: with a limit of 2 the counts 0, 1 and 2 each allow
    // another attempt, and the next timeout is reported as code 2.
    if (loginNumLimit_ <= kMaxLoginRetries) {
        if (!networkUsable()) {
            failEntry(services::kResultNoNetwork, text(kNetworkKey, kNetworkText));
            return;
        }
        ++loginNumLimit_;
        std::weak_ptr<LRRoomWebClientManager> weak = weak_from_this();
        services_.mainLoop->performAfter(this, "enterRoomPart2", kLoginRetryMs, [weak] {
            if (auto b = weak.lock()) b->enterRoomPart2();
        });
        return;
    }
    failEntry(2, text(kOverTimeKey, kOverTimeText));
}

void LRRoomWebClientManager::failEntry(int code, const std::optional<std::string>& error) {
    // Tells the delegate at once, so it must be called on the main loop. willEnterRoom_ and the
    // current room stay as they are.
    tellDelegate([&](LRRoomWebClientDelegate& d) { d.OnLoginRoomFailed(code, error); });
}

// ---- leaving ---------------------------------------------------------------

void LRRoomWebClientManager::roomLogOut() {
    RC_CHECK_MAIN_THREAD();
    // Leaves the room on the media side and at the kernel but keeps willEnterRoom_ and the current
    // room, which is what lets enterRoomPart2 go back in. LogOutRoom gives these up as well.
    isSuc_ = false;
    // Stops the guard, waiting retries and the delayed gift list, so none of them acts on a room
    // that was left.
    services_.mainLoop->cancelAllPerforms(this);
    call(services_.closeAvsMedia);
    call(services_.closeMedia);
    call(services_.promotionStop);
    if (services_.setIsEnterRoom) services_.setIsEnterRoom(false);
    auto room = currentRoom();
    IBaseKernel* base = base_.load();
    if (room && base) base->LogoutRoom(static_cast<uint32_t>(room->ID.get() & 0xFFFFFFFF));
}

void LRRoomWebClientManager::LogOutRoom() {
    RC_CHECK_MAIN_THREAD();
    if (services_.setIdleTimerDisabled) services_.setIdleTimerDisabled(false);
    // Needs the current room's ID for the kernel, so it comes before the user's data is cleared.
    roomLogOut();
    initBase();
    if (auto user = currentUser()) user->clearData();
}

// ---- getting back in -------------------------------------------------------

void LRRoomWebClientManager::reConnectionRoom(double delaySeconds) {
    // Posted, so it can be called from the kernel's thread as well; timers and delegate are then
    // used on the main loop.
    onMain(
        [delaySeconds](LRRoomWebClientManager& b) { b.reConnectionRoomPart(delaySeconds, true); });
}

void LRRoomWebClientManager::reConnectionRoom1(double delaySeconds) {
    onMain(
        [delaySeconds](LRRoomWebClientManager& b) { b.reConnectionRoomPart(delaySeconds, false); });
}

void LRRoomWebClientManager::reConnectionRoomPart(double delaySeconds, bool withNotice) {
    // Cancels timed calls, among them an earlier reconnection, so two calls in a row leave one
    // attempt waiting. The new one must therefore be scheduled after it.
    roomLogOut();
    if (withNotice)
        tellDelegate([&](LRRoomWebClientDelegate& d) {
            d.OnExceptionInfo(text(kReconnectKey, kReconnectText), 0);
        });
    // The users are cleared before the screen is told to refresh, so it does not draw those of the
    // lost connection.
    if (auto room = currentRoom()) room->clearUserData();
    tellDelegate([](LRRoomWebClientDelegate& d) { d.OnUserListRefresh(); });
    postNotification("userNumChange");
    std::weak_ptr<LRRoomWebClientManager> weak = weak_from_this();
    const int64_t ms = delayMs(delaySeconds);
    // With a network the entry is tried after the delay. Without one this step repeats itself
    // after the same delay until the network is back, and those repeats show the notice even when
    // the first call asked for none.
    if (networkUsable()) {
        services_.mainLoop->performAfter(this, "enterRoomPart2", ms, [weak] {
            if (auto b = weak.lock()) b->enterRoomPart2();
        });
    } else {
        services_.mainLoop->performAfter(this, "reConnectionRoom", ms, [weak, delaySeconds] {
            if (auto b = weak.lock()) b->reConnectionRoomPart(delaySeconds, true);
        });
    }
    if (withNotice) postNotification("RoomLostReConnection");
}

// ---- kernel callbacks (network thread) ---------------------------------------

void LRRoomWebClientManager::OnLoginSuccWithToken(int token, int roomState, int64_t roomProperty,
                                                  const std::string& topic,
                                                  const std::string& salutatory,
                                                  const std::string&) {
    // Done even when this success is a repeated one, so the guard is stopped in either case.
    onMain([](LRRoomWebClientManager& b) {
        if (b.services_.setIdleTimerDisabled) b.services_.setIdleTimerDisabled(true);
        b.cancelLoginGuard();
    });
    // A second success for the same login must not start the media or greet the screen again.
    if (isSuc_.load()) return;
    if (services_.setUserSwitchViedoIndex) services_.setUserSwitchViedoIndex(1);
    if (services_.setIsEnterRoom) services_.setIsEnterRoom(true);
    call(services_.promotionStart);
    // Set on this thread without waiting for the main loop, so a guard that fires before its
    // cancel has run sees it and does not retry.
    isSuc_ = true;
    auto user = currentUser();
    auto room = user ? user->currentRoomItem.get() : nullptr;
    // A room here implies a user, so user needs no test of its own below.
    if (room) {
        room->setValusWithToken(token, roomState, roomProperty, topic, salutatory);
        user->addRecentRoom(room->ID.get(), room->name.get());
    } else {
        RC_LOGW("LRRoomWebClientManager::OnLoginSuccWithToken: no current room");
    }
    // Posted after the room has its token, state and topic, so the screen finds them when it is
    // told.
    onMain([](LRRoomWebClientManager& b) { b.OnLoginRoomSucc(); });
    call(services_.openAvsMedia);
}

void LRRoomWebClientManager::OnLoginRoomSucc() {
    std::weak_ptr<LRRoomWebClientManager> weak = weak_from_this();
    // The gift list waits a little after the entry. Leaving the room before then cancels it
    // through roomLogOut.
    services_.mainLoop->performAfter(this, "getGiftList", kGiftListDelayMs, [weak] {
        if (auto b = weak.lock()) {
            call(b->services_.requestGiftList);
            b->getGiftList();
        }
    });
    tellDelegate([](LRRoomWebClientDelegate& d) { d.OnLoginRoomSucc(); });
}

void LRRoomWebClientManager::OnLoginFailed(int code, const std::string& errorString) {
    std::optional<std::string> error;
    // Code 3 always gets the text for a full room, whatever the server sent. For other codes the
    // server's text is used, and an empty one becomes nullopt.
    if (code == 3)
        error = text(kFullKey, kFullText);
    else if (!errorString.empty())
        error = errorString;
    onMain([](LRRoomWebClientManager& b) { b.cancelLoginGuard(); });
    // A failure while already in the room means that the connection is lost, so it leads to a
    // reconnection and is not reported as a failed entry.
    if (isSuc_.load()) {
        reConnectionRoom(kReconnectDelaySeconds);
        return;
    }
    onMain([code, error](LRRoomWebClientManager& b) { b.failEntry(code, error); });
}

void LRRoomWebClientManager::OnConnetAborted() {
    onMain([](LRRoomWebClientManager& b) { b.OnConnetAbortedPart(); });
}

void LRRoomWebClientManager::OnConnetAbortedPart() {
    cancelLoginGuard();
    // Broken off before the login succeeded: the entry is tried again at once, and enterRoomPart2
    // ends it if no room is being entered any more.
    if (!isSuc_.load()) {
        enterRoomPart2();
        return;
    }
    auto user = currentUser();
    // Counted for guests alone, and just for connections lost after a successful entry.
    if (user && user->isGuest.get() && services_.analyticsEvent)
        services_.analyticsEvent("ROOM_GUEST_USER_SQUEEZE_LOGOUT", std::to_string(user->ID.get()));
    postNotification("RoomLostReConnection");
    // Posts its work, so the room is left in a later turn of the main loop, after this method has
    // returned.
    reConnectionRoom(kReconnectDelaySeconds);
}

}  // namespace services::room
