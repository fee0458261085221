// The room bridge: the one object between the screens and the room kernel.
// It binds the kernel (with the logged-in user), enters a room (room address
// through the hub, room password, room login under a 3 s guard tried four
// times), leaves it, gets back in after a lost connection (every 5 s), and
// connects the push server. It is also the handler of the kernel's receivers
// (LRRoomKernelHandler): the login answers and the lost connection are
// handled here; the other areas of the room come in through the same
// operations.
//
// Threads: the commands run on the main loop (the loop of the services);
// the handler operations run on the kernel's network thread and reach the
// main loop only by posting. isSuc is atomic; the kernel interfaces are set
// on main and read on both threads (atomic). Everything else is main-loop
// state. Every timer is a delayed call of the main loop owned by the bridge,
// so roomLogOut cancels all of them at once; posted tasks hold a weak
// reference to the bridge.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "RoomKernel/api/IBaseKernel.h"
#include "RoomKernel/api/IMediaKernel.h"
#include "RoomKernel/api/IMpsKernel.h"
#include "RoomKernel/api/ISdkKernel.h"
#include "RoomKernel/api/IValueAddedKernel.h"
#include "platform/foundation/Mutex.h"
#include "services/room/LRRoomKernelHandler.h"
#include "services/room/LRRoomWebClientDelegate.h"

class LRBaseMessageItem;
class LRCurrentRoomItem;
class LRCurrentUserItem;
class LRRoomItem;
class ISdkProcess;

namespace platform {
class NotificationCenter;
class OperationQueue;
class RunLoop;
class Settings;
class StringsTable;
}  // namespace platform

namespace services::room {

class CRoomProcess;

// What the bridge stands on. Hooks left empty are skipped.
struct LRRoomBridgeServices {
    platform::RunLoop* mainLoop = nullptr;
    platform::NotificationCenter* center = nullptr;
    platform::StringsTable* strings = nullptr;  // null: the shared table
    // The hub's logged-in user (LRWebClientManager::currentUserItem).
    std::function<std::shared_ptr<LRCurrentUserItem>()> currentUserItem;
    // The room kernel; default: CreateSdkKernel.
    std::function<ISdkKernel*()> createKernel;
    // The receiver handed to the kernel; default: the bridge's own, which
    // hands everything to this bridge.
    ISdkProcess* receiver = nullptr;
    // Asks the hub for the room's address (loginRoomWithID); false when it
    // starts nothing. The hub answers with enterRoom or
    // onGetRoomLoginInfoFailed on the main loop.
    std::function<bool(int64_t roomId)> requestRoomAddress;
    // examineNetWorkStatus != 0.
    std::function<bool()> networkUsable;
    // The installation identifier.
    std::function<std::string()> deviceIdentifier;
    // The device's idle timer switched off (true) or on again (false).
    std::function<void(bool disabled)> setIdleTimerDisabled;
    // setUserSwitchViedoIndex of the utility. Network thread.
    std::function<void(int)> setUserSwitchViedoIndex;
    // The media bridge. setIsEnterRoom and openAvsMedia run on the network
    // thread after a login, the others on main.
    std::function<void(bool)> setIsEnterRoom;
    std::function<void()> openAvsMedia;
    std::function<void()> closeAvsMedia;
    std::function<void()> closeMedia;
    // The statistics reporter (start on the network thread, stop on main).
    std::function<void()> promotionStart;
    std::function<void()> promotionStop;
    // An analytics event with its label.
    std::function<void(const std::string& event, const std::string& label)> analyticsEvent;
    // The room's gift catalogue, asked 2 s after each login.
    std::function<void()> requestGiftList;

    std::string pushHost = "127.0.0.1";
    unsigned short pushPort = 5000;

    // The push host of the settings.
    void readSettings(const platform::Settings& settings);
};

class LRRoomWebClientManager : public LRRoomKernelHandler,
                               public std::enable_shared_from_this<LRRoomWebClientManager> {
  public:
    static constexpr const char* kClientVersion = "2.41.390";
    static constexpr int kProductId = 19;
    static constexpr int64_t kLoginGuardMs = 3000;
    static constexpr int64_t kLoginRetryMs = 1000;
    static constexpr double kReconnectDelaySeconds = 5.0;
    static constexpr int64_t kGiftListDelayMs = 2000;
    static constexpr int kMaxLoginRetries = 2;  // retries after the first, while at most 2
    static constexpr int kMaxAddressRetries = 2;

    explicit LRRoomWebClientManager(LRRoomBridgeServices services);
    ~LRRoomWebClientManager() override;
    LRRoomWebClientManager(const LRRoomWebClientManager&) = delete;
    LRRoomWebClientManager& operator=(const LRRoomWebClientManager&) = delete;

    // The process's bridge, made on first use with the services installed by
    // setDefaultServices; hooks left empty there take the process's own: the
    // hub's logged-in user, the utility's network test and video switch, the
    // installation identifier; the push host comes from the settings.
    static LRRoomWebClientManager& defaultWebClient();
    static void setDefaultServices(LRRoomBridgeServices services);

    // ---- commands (main loop)
    void createRoomObject();
    void setUserInfo();
    bool modifyUserInfoWithType(int kind, const std::string& value);
    void ConnectMps();
    void closeConnectMPS();
    bool loginRoom(const std::shared_ptr<LRRoomItem>& room);
    void enterRoom();
    void onGetRoomLoginInfoFailed(const std::string& text);
    void enterRoomWithPassword(const std::string& password);
    void LogOutRoom();
    void roomLogOut();
    void reConnectionRoom(double delaySeconds);
    void reConnectionRoom1(double delaySeconds);

    bool isSuc() const { return isSuc_.load(); }
    std::shared_ptr<LRRoomItem> willEnterRoom() const { return willEnterRoom_; }
    std::shared_ptr<platform::OperationQueue> dataProcessQueue() const { return dataProcessQueue_; }
    std::shared_ptr<LRRoomWebClientDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<LRRoomWebClientDelegate> d) { delegate_ = std::move(d); }
    bool canSendFlower() const { return canSendFlower_.load(); }
    int loginNumLimit() const { return loginNumLimit_; }
    int getRoomIDLimit() const { return getRoomIDLimit_; }

    // The receiver object given to the kernel.
    ISdkProcess& receiver() const { return *services_.receiver; }

    IBaseKernel* baseKernel() const { return base_.load(); }
    IMediaKernel* mediaKernel() const { return media_.load(); }
    IValueAddedKernel* valueAddedKernel() const { return valueAdded_.load(); }
    IMpsKernel* mpsKernel() const { return mps_.load(); }

    // ---- kernel callbacks (network thread)
    void switchTheard() override;
    void OnConnetAborted() override;
    void OnLoginSuccWithToken(int token, int roomState, int64_t roomProperty,
                              const std::string& topic, const std::string& salutatory,
                              const std::string& roomPsw) override;
    void OnLoginFailed(int code, const std::string& errorString) override;

  protected:
    const LRRoomBridgeServices& services() const { return services_; }
    std::shared_ptr<LRCurrentUserItem> currentUser() const;
    std::shared_ptr<LRCurrentRoomItem> currentRoom() const;
    // Runs fn on the main loop while the bridge exists.
    void onMain(std::function<void(LRRoomWebClientManager&)> fn);
    // The delegate, when there is one, on the calling (main) thread.
    void tellDelegate(const std::function<void(LRRoomWebClientDelegate&)>& fn);

  private:
    void initBase();
    void enterRoomPart2();
    void enterRoomPart3();
    void loginRoomOutTime();
    void OnLoginRoomSucc();
    void OnConnetAbortedPart();
    void reConnectionRoomPart(double delaySeconds, bool withNotice);
    void cancelLoginGuard();
    void failEntry(int code, const std::optional<std::string>& text);
    std::string text(const std::string& key, const std::string& defaultText) const;
    bool networkUsable() const;
    void postNotification(const std::string& name);

    LRRoomBridgeServices services_;
    std::unique_ptr<CRoomProcess> ownReceiver_;
    std::weak_ptr<LRRoomWebClientDelegate> delegate_;
    std::shared_ptr<LRRoomItem> willEnterRoom_;
    std::atomic<bool> isSuc_{false};
    std::shared_ptr<platform::OperationQueue> dataProcessQueue_;
    std::atomic<bool> canSendFlower_{true};
    int loginNumLimit_ = 0;
    int getRoomIDLimit_ = 0;
    mutable platform::Mutex awardLock_;
    std::vector<std::shared_ptr<LRBaseMessageItem>> awardMessageList_ GUARDED_BY(awardLock_);

    std::atomic<ISdkKernel*> sdk_{nullptr};
    std::atomic<IBaseKernel*> base_{nullptr};
    std::atomic<IMediaKernel*> media_{nullptr};
    std::atomic<IValueAddedKernel*> valueAdded_{nullptr};
    std::atomic<IMpsKernel*> mps_{nullptr};
};

}  // namespace services::room
