/*
 * Carries an account from a login call to the hub's new current user item, and down again to
 * log-out. The login methods set the credentials and isGuest first, because OnLoginRetWithResult
 * later reads them to build the user item. Logins that need the kernel go through login(), which
 * ends the previous session, binds the kernel, sends the request and starts the guard timer; the
 * local guest calls the result method directly. isLogin links the two halves: a successful result
 * sets it, logOutPart3 clears it, and status changes are sent just while it is true.
 */
#include "services/account/LROMGWebClientManager.h"

#include <cinttypes>
#include <utility>

#include "model/current/LRCurrentUserItem.h"
#include "model/text/TextServices.h"
#include "model/utility/LRUitily.h"
#include "platform/foundation/CredentialStore.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/StringsTable.h"
#include "services/account/LROMGProcess.h"
#include "services/web/LRWebClientManager.h"

namespace {

bool nonEmpty(const std::optional<std::string>& text) {
    return text && !text->empty();
}

platform::Mutex& singletonMutex() {
    static platform::Mutex mutex;
    return mutex;
}

std::shared_ptr<LROMGWebClientManager>& singleton() {
    static std::shared_ptr<LROMGWebClientManager> instance;
    return instance;
}

constexpr const char* kOverTimeKey = "ERROR_NETWORK_OVER_TIME";
constexpr const char* kOverTimeText = "连接服务器超时，请您稍后重新尝试！";
constexpr const char* kGuestNameKey = "USER_IS_GEUST";
constexpr const char* kGuestNameText = "游客";
constexpr const char* kLocalGuestReason = "游客手动";

}  // namespace

LROMGWebClientManager::LROMGWebClientManager(LROMGEnvironment environment)
    : env_(environment.completed()) {}

// Weak references to this object have expired by now, so target() is null if the receiver still
// points here. When another live bridge has taken over the receiver, target() finds that one and
// the binding is left alone.
LROMGWebClientManager::~LROMGWebClientManager() {
    if (timer_ != 0 && env_.mainLoop) env_.mainLoop->cancelTimer(timer_);
    if (env_.mainLoop) env_.mainLoop->cancelAllPerforms(this);
    // The receiver outlives the bridge (the kernel keeps it): when it still
    // points here, drop the loop too, so the kernel's thread posts nothing.
    if (env_.receiver && env_.receiver->target() == nullptr) env_.receiver->setTarget({}, nullptr);
}

// Creating the bridge does not bind the kernel; that waits for login(), when a shared_ptr owns the
// object and weak_from_this() works.
std::shared_ptr<LROMGWebClientManager> LROMGWebClientManager::defaultWebClient() {
    platform::MutexLock lock(singletonMutex());
    auto& instance = singleton();
    if (!instance) instance = std::make_shared<LROMGWebClientManager>(LROMGEnvironment::shared());
    return instance;
}

void LROMGWebClientManager::setDefaultWebClient(std::shared_ptr<LROMGWebClientManager> bridge) {
    // Declared outside the locked block so that the old bridge, if this was its last reference, is
    // destroyed after the mutex is released. Its destructor cancels timers and calls the receiver,
    // which should not happen under this lock.
    std::shared_ptr<LROMGWebClientManager> gone;
    {
        platform::MutexLock lock(singletonMutex());
        gone = std::exchange(singleton(), std::move(bridge));
    }
}

void LROMGWebClientManager::deleteWebClient() {
    std::shared_ptr<LROMGWebClientManager> gone;
    {
        platform::MutexLock lock(singletonMutex());
        // Moving out leaves the singleton null, so the next defaultWebClient() builds a new
        // bridge.
        gone = std::move(singleton());
    }
}

// ---- helpers ---------------------------------------------------------------

std::function<void()> LROMGWebClientManager::guarded(
    std::function<void(LROMGWebClientManager&)> fn) {
    std::weak_ptr<LROMGWebClientManager> self = weak_from_this();
    return [self, fn = std::move(fn)] {
        // The locked pointer keeps the bridge alive until fn returns, even if fn drops the last
        // other reference.
        if (auto m = self.lock()) fn(*m);
    };
}

void LROMGWebClientManager::post(std::function<void(LROMGWebClientManager&)> fn) {
    env_.mainLoop->post(guarded(std::move(fn)));
}

void LROMGWebClientManager::performAfter(const std::string& key, int64_t delayMs,
                                         std::function<void(LROMGWebClientManager&)> fn) {
    env_.mainLoop->performAfter(this, key, delayMs, guarded(std::move(fn)));
}

std::shared_ptr<LRCurrentUserItem> LROMGWebClientManager::currentUser() const {
    return env_.hub ? env_.hub->currentUserItem() : nullptr;
}

bool LROMGWebClientManager::networkUsable() const {
    // An unset check counts as a usable network.
    return !env_.networkUsable || env_.networkUsable();
}

platform::CredentialStore* LROMGWebClientManager::credentials() const {
    return env_.utility ? env_.utility->environment().credentials : nullptr;
}

std::optional<std::string> LROMGWebClientManager::defaultsString(const char* key) const {
    return env_.hub ? env_.hub->defaults().getString(key) : std::nullopt;
}

void LROMGWebClientManager::tellDelegate(const std::function<void(LROMGWebClientDelegate&)>& fn) {
    if (auto d = delegate()) fn(*d);
}

void LROMGWebClientManager::tellLogin(int32_t type, int64_t userId, const std::string& reason) {
    tellDelegate([&](LROMGWebClientDelegate& d) { d.OnLoginWithType(type, userId, reason); });
}

// Takes the stored id only if the whole string is a number: "5001" gives 5001, while "5001x" stops
// after four of five characters and falls through to the id derived from the device. Text that is
// no number, or too large for long long, makes stoll throw and ends in the same fallback.
int64_t LROMGWebClientManager::guestUserID() const {
    RC_CHECK_MAIN_THREAD();
    if (auto stored = defaultsString(kGuestUserName); nonEmpty(stored)) {
        try {
            size_t used = 0;
            const long long id = std::stoll(*stored, &used);
            if (used == stored->size()) return id;
        } catch (const std::exception&) {
        }
        RC_LOGW("LROMGWebClientManager::guestUserID: the stored guest id is not a number");
    }
    return model::guestUserIDOf(env_.deviceIdentifier ? env_.deviceIdentifier() : std::string());
}

// ---- binding ---------------------------------------------------------------

void LROMGWebClientManager::createOMGObject() {
    // Runs at every login, so the kernel is bound again each time. The receiver gets its target
    // before the kernel gets the receiver; otherwise an early OnTaskReady would find no loop and
    // its wake-up would be lost. If no kernel can be made, the earlier binding stays.
    RC_CHECK_MAIN_THREAD();
    IOMGKernel* kernel = env_.createKernel ? env_.createKernel() : nullptr;
    if (kernel == nullptr) return;
    kernel_ = kernel;
    env_.receiver->setTarget(weak_from_this(), env_.mainLoop);
    kernel_->SetProcess(env_.receiver.get());
    void* service = nullptr;
    kernel_->QueryKernel(OMG_SERVICE_BASE, &service);
    base_ = static_cast<IOBaseKernel*>(service);
}

void LROMGWebClientManager::switchTheard() {
    RC_CHECK_MAIN_THREAD();
    // RunTasks delivers the queued replies, which come back into this object through the receiver
    // before it returns.
    if (kernel_ != nullptr) kernel_->RunTasks();
}

// ---- logins ------------------------------------------------------------------

int32_t LROMGWebClientManager::login() {
    if (!networkUsable()) return kNoNetwork;
    // A waiting guest retry would otherwise fire later and replace the login started here.
    env_.mainLoop->cancelPerform(this, "loginWithGuest");
    // Cleared before logOutPart3, so the status change in there is skipped. A caller that wants
    // the kernel told, such as switchAccountWithUserName, must run logOutPart3 itself beforehand.
    isLogin = false;
    logOutPart3();
    createOMGObject();
    if (base_ != nullptr) {
        LRUitily* u = env_.utility;
        // These strings must stay in scope until Login returns, because it is given their c_str()
        // pointers.
        const std::string name = model::exchangeC(currentUserName);
        const std::string password = model::exchangeC(currentPassword);
        const std::string device = env_.deviceIdentifier ? env_.deviceIdentifier() : std::string();
        std::pair<std::string, std::string> channels;
        if (u) {
            channels = {u->getLumoraFatherChannelID().value_or(""),
                        u->getLumoraSonChannelID().value_or("")};
        }
        // The comma is there even when an id is missing: "12" and "7" give "12,7", and two missing
        // ids give ",".
        const std::string channel = channels.first + "," + channels.second;
        base_->Login(name.c_str(), password.c_str(), kClientVersion,
                     model::exchangeC(device).c_str(), model::exchangeC(channel).c_str(),
                     kProductId);
    }
    isOutTime = false;
    cancelTimer();
    // Started even when there is no kernel to ask, so the caller still hears a time-out after 20
    // seconds. The callback zeroes timer_ first because that timer has already fired and needs no
    // cancelling.
    timer_ = env_.mainLoop->addTimer(kLoginGuardMs, guarded([](LROMGWebClientManager& m) {
                                         m.timer_ = 0;
                                         m.OnLoginOutTime();
                                     }));
    return kStarted;
}

int32_t LROMGWebClientManager::loginWithUserName(const std::optional<std::string>& userName,
                                                 const std::optional<std::string>& password,
                                                 int32_t userLogInType) {
    RC_CHECK_MAIN_THREAD();
    // Rejected before any state changes, so a running session is untouched. Type 1 logins get a
    // different code from the others.
    if (!nonEmpty(userName) || !nonEmpty(password))
        return userLogInType == 1 ? kNothingStarted : kEmptyCredentials;
    userLoginType = userLogInType;
    isGuest = false;
    currentPassword = password;
    currentUserName = userName;
    return login();
}

int32_t LROMGWebClientManager::loginWithUserName(const std::optional<std::string>& userName,
                                                 const std::optional<std::string>& password) {
    RC_CHECK_MAIN_THREAD();
    return loginWithUserName(userName, password, 0);
}

int32_t LROMGWebClientManager::loginWithGuest() {
    RC_CHECK_MAIN_THREAD();
    if (!networkUsable()) {
        // Tries again every 60 seconds until the network is usable; each attempt comes back
        // through this method.
        performAfter("loginWithGuest", kGuestRetryMs,
                     [](LROMGWebClientManager& m) { m.loginWithGuest(); });
        return kNoNetwork;
    }
    userLoginType = 0;
    isGuest = true;
    currentPassword = std::string();
    currentUserName = std::string();
    // A guest the server already knows logs in again under its stored id; a first-time guest sends
    // an empty name.
    if (auto stored = defaultsString(kGuestUserName); nonEmpty(stored)) currentUserName = stored;
    currentTolviUserName.reset();
    currentTolviPassword.reset();
    return login();
}

int32_t LROMGWebClientManager::loginWithGuestPart() {
    RC_CHECK_MAIN_THREAD();
    if (!networkUsable()) return kNoNetwork;
    userLoginType = 0;
    isGuest = true;
    currentPassword = std::string();
    currentUserName = std::string();
    currentTolviUserName.reset();
    currentTolviPassword.reset();
    // Makes a local guest without asking the kernel. User id 0 has the result method fill in
    // guestUserID(), and isOMG false keeps it out of the branch for server guests.
    OnLoginRetWithResult(1, 0, kLocalGuestReason, true, false);
    return kStarted;
}

int32_t LROMGWebClientManager::loginWithSaveUser() {
    RC_CHECK_MAIN_THREAD();
    const std::optional<std::string> name = defaultsString(kUDID);
    const bool loggedOut = env_.hub && env_.hub->defaults().getBool(kIsLogOut);
    std::optional<std::string> password;
    if (nonEmpty(name) && credentials() != nullptr) password = credentials()->get(*name);
    // The log-out flag is tested before the name, so after a log-out not even a guest login
    // starts.
    if (loggedOut) return kNothingStarted;
    if (!nonEmpty(name)) {
        // Order matters: the server login is sent first, as login() clears isLogin, and the local
        // guest then succeeds at once so the screens have a user. Its result also cancels the
        // guard timer, so a missing server answer raises no time-out. When the server does answer,
        // its id is written into the user item already in place.
        loginWithGuest();
        return loginWithGuestPart();
    }
    if (!nonEmpty(password)) return kNothingStarted;
    isGuest = false;
    currentPassword = password;
    currentUserName = name;
    return login();
}

int32_t LROMGWebClientManager::switchAccountWithUserName(
    const std::optional<std::string>& userName, const std::optional<std::string>& password) {
    RC_CHECK_MAIN_THREAD();
    isSwitchAccount = true;
    isGuest = false;
    if (env_.hooks.sendPromotion) env_.hooks.sendPromotion(false);
    // Done while isLogin may still be true, so the kernel hears the status change before login()
    // clears the flag.
    logOutPart3();
    return loginWithUserName(userName, password);
}

// Ends the wait for an answer without telling the delegate and without calling the kernel's
// Logout.
void LROMGWebClientManager::cancelLogin() {
    RC_CHECK_MAIN_THREAD();
    cancelTimer();
    logOutPart3();
}

// ---- the login result ------------------------------------------------------

void LROMGWebClientManager::OnLoginRetWithResult(int32_t result, int64_t userId,
                                                 const std::string& failReason, bool isNew,
                                                 bool isOMG) {
    RC_CHECK_MAIN_THREAD();
    cancelTimer();
    if (env_.hooks.checkIllegalManager) env_.hooks.checkIllegalManager();
    RC_LOGI("%s [Line %d] %d-%" PRId64 "-%s---%d", "LROMGWebClientManager::OnLoginRetWithResult",
            __LINE__, result, userId, failReason.c_str(), int(isOMG));
    auto& hooks = env_.hooks;

    if (isGuest && isOMG) {
        if (result != 1) {
            // A failed guest login is retried after 60 seconds without telling the screen.
            performAfter("loginWithGuest", kGuestRetryMs,
                         [](LROMGWebClientManager& m) { m.loginWithGuest(); });
            return;
        }
        isLogin = true;
        env_.hub->defaults().setBool(kIsLogOut, false);
        // Id 5001 is stored as "5001"; later loginWithGuest() sends it as the user name and
        // guestUserID() returns it.
        env_.hub->defaults().setString(kGuestUserName, std::to_string(userId));
        env_.hub->defaults().synchronize();
        // The existing item is updated in place, so whoever holds it sees the server id take over
        // from the local one.
        if (auto item = currentUser()) {
            item->ID.set(userId);
            item->setName(std::string(kGuestNameText));
            item->userName.set(std::to_string(userId));
            item->password.set(currentPassword);
            item->tolviUserName.set(currentTolviUserName);
            item->tolviPassword.set(currentTolviPassword);
            item->isGuest.set(true);
            item->isNew.set(isNew);
        }
        post([](LROMGWebClientManager& m) {
            if (m.env_.hooks.createRoomObject) m.env_.hooks.createRoomObject();
        });
        return;
    }

    // Once logged in, a further answer changes nothing, whether it reports success or failure.
    if (isLogin) return;

    if (result == 1) {
        isLogin = true;
        env_.hub->defaults().setBool(kIsLogOut, false);
        env_.hub->defaults().synchronize();
        auto item = std::make_shared<LRCurrentUserItem>(env_.userServices);
        if (userId != 0) {
            // Id 0 comes from the local guest, who gets the stored or device id and a guest name.
            item->ID.set(userId);
        } else {
            item->ID.set(guestUserID());
            const std::string guestName =
                env_.localized ? env_.localized(kGuestNameKey, kGuestNameText) : kGuestNameText;
            item->LRUserItem::setName(guestName);
        }
        item->userName.set(currentUserName);
        item->password.set(currentPassword);
        item->tolviUserName.set(currentTolviUserName);
        item->tolviPassword.set(currentTolviPassword);
        item->isGuest.set(isGuest);
        item->isNew.set(isNew);
        // currentUser() still returns the old item here, so the copying must finish before
        // setCurrentUserItem below replaces it. Host, themes, hidden rooms, current room and room
        // lists move to the new user, while the room's data about the old user is cleared.
        if (auto previous = currentUser()) {
            item->hostIP.set(previous->hostIP.get());
            for (const auto& [key, node] : previous->themeDic())
                item->addRoomThemeItemAtThemeDic(node);
            for (const auto& hidden : previous->hideRoomList()) item->addRoomItemAtTheme(hidden);
            if (auto room = previous->currentRoomItem.get()) {
                item->currentRoomItem.set(room);
                room->clearUserDataForSwitchUser();
            }
            item->roomListLoaded.set(previous->roomListLoaded.get());
            item->isHasHidden.set(previous->isHasHidden.get());
            item->isRefreshAnyamicInfo.set(previous->isRefreshAnyamicInfo.get());
            item->carryRoomListsFrom(*previous);
        }
        env_.hub->setCurrentUserItem(item);

        post([](LROMGWebClientManager& m) {
            if (m.env_.hooks.createRoomObject) m.env_.hooks.createRoomObject();
        });
        // With a room login live, the room is connected again under the new user; createRoomObject
        // was posted before this.
        if (hooks.isSuc && hooks.isSuc())
            post([](LROMGWebClientManager& m) {
                if (m.env_.hooks.reConnectionRoom1) m.env_.hooks.reConnectionRoom1(1.0);
            });

        // Saving the account, connecting the messages hook and fetching account data are for
        // registered users; guests skip all of it.
        if (!isGuest) {
            post([](LROMGWebClientManager& m) {
                if (m.env_.hooks.ConnectMps) m.env_.hooks.ConnectMps();
            });
            item->saveCurrentUserLogIn();
            if (userLoginType == 1) item->saveCurrentUserTolviLogIn();
            // Posted, so it checks isLogin again when it runs and sends nothing if a log-out came
            // first.
            post([](LROMGWebClientManager& m) { m.changeUserStateSuc(); });
            if (hooks.submitPushDeviceToken) hooks.submitPushDeviceToken();
            // The three requests wait 500 ms as delayed calls, so logOutPart3 cancels them and
            // none goes out for a user who has just left.
            performAfter("GetRoomList", kFollowUpMs,
                         [](LROMGWebClientManager& m) { m.GetRoomList(); });
            performAfter("GetUserValue", kFollowUpMs,
                         [](LROMGWebClientManager& m) { m.GetUserValue(); });
            performAfter("GetCurrentUserInfo", kFollowUpMs,
                         [](LROMGWebClientManager& m) { m.GetCurrentUserInfo(); });
            if (hooks.restoreTransactionObserver) hooks.restoreTransactionObserver();
        }
    } else if (hooks.isSuc && hooks.isSuc()) {
        post([](LROMGWebClientManager& m) {
            if (m.env_.hooks.LogOutRoom) m.env_.hooks.LogOutRoom();
        });
    }

    // Read again because a success has replaced the item. After a failure this is the id of the
    // user still held by the hub, or 0 without one.
    auto item = currentUser();
    tellLogin(result, item ? item->ID.get() : 0, failReason);
}

void LROMGWebClientManager::OnLoginOutTime() {
    RC_CHECK_MAIN_THREAD();
    // The log-out comes first, so a screen that starts a new login from the callback below does
    // not have it undone.
    logOut();
    isOutTime = true;
    cancelTimer();
    const std::string reason =
        env_.localized ? env_.localized(kOverTimeKey, kOverTimeText) : kOverTimeText;
    tellLogin(kTimeOut, 0, reason);
}

// ---- log-out -----------------------------------------------------------------

void LROMGWebClientManager::logOut() {
    RC_CHECK_MAIN_THREAD();
    if (env_.hooks.karvotolviLogOut) env_.hooks.karvotolviLogOut();
    if (env_.hooks.LogOutRoom) env_.hooks.LogOutRoom();
    logOutPart2();
}

void LROMGWebClientManager::logOutPart2() {
    RC_CHECK_MAIN_THREAD();
    cancelAllPerformRequest();
    if (base_ != nullptr) {
        // The status change inside logOutPart3 has to reach the kernel before Logout ends the
        // session.
        logOutPart3();
        base_->Logout();
    }
}

void LROMGWebClientManager::logOutPart3() {
    RC_CHECK_MAIN_THREAD();
    cancelAllPerformRequest();
    cancelTimer();
    if (env_.hooks.sendPromotion) env_.hooks.sendPromotion(false);
    if (env_.hooks.roomLogOut) env_.hooks.roomLogOut();
    // Must come before isLogin is cleared, since changeUserState sends nothing once it is false.
    if (base_ != nullptr) changeUserState(1, 0);
    isLogin = false;
}

// Both hooks run here and again inside logOutPart3, so they must tolerate being called twice in a
// row.
void LROMGWebClientManager::logOutOfSwitchAccount() {
    RC_CHECK_MAIN_THREAD();
    if (env_.hooks.sendPromotion) env_.hooks.sendPromotion(false);
    if (env_.hooks.roomLogOut) env_.hooks.roomLogOut();
    logOutPart3();
}

void LROMGWebClientManager::changeUserState(uint8_t kind, uint8_t newState) {
    RC_CHECK_MAIN_THREAD();
    if (isLogin && base_ != nullptr) base_->ChangeStatus(kind, newState);
}

void LROMGWebClientManager::changeUserStateSuc() {
    RC_CHECK_MAIN_THREAD();
    if (isLogin && base_ != nullptr) base_->ChangeStatus(0, 1);
}

void LROMGWebClientManager::cancelTimer() {
    RC_CHECK_MAIN_THREAD();
    if (timer_ != 0) env_.mainLoop->cancelTimer(timer_);
    // Zero means no timer, which makes repeated calls harmless and keeps hasGuardTimer() right.
    timer_ = 0;
}

void LROMGWebClientManager::cancelAllPerformRequest() {
    RC_CHECK_MAIN_THREAD();
    env_.mainLoop->cancelAllPerforms(this);
    // The second pass also removes delayed calls added between now and the moment the posted task
    // runs. A call that must survive a log-out therefore cannot be scheduled directly after it in
    // the same turn of the loop.
    post([](LROMGWebClientManager& m) { m.env_.mainLoop->cancelAllPerforms(&m); });
}
