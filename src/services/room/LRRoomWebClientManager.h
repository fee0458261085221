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

#include <any>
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
#include "model/current/LRCurrentRoomDelegate.h"
#include "model/current/LRCurrentRoomItem.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/OperationQueue.h"
#include "services/room/LRRoomKernelHandler.h"
#include "services/room/LRRoomWebClientDelegate.h"
#include "services/room/RoomUserEvents.h"

class LRBaseMessageItem;
class LRCurrentUserItem;
class LRMessageItem;
class LRRoomItem;
class LRUserItem;
class ISdkProcess;

namespace platform {
class NotificationCenter;
class OperationQueue;
class RunLoop;
class Settings;
class StringsTable;
}  // namespace platform

namespace services::web {
class LRWebClientHTTPDelegate;
struct LRWebRequest;
}  // namespace services::web

namespace services::room {

class CRoomProcess;
class GiftListObserver;
class LRRoomChatMessageOperation;
class LRRoomSendChatMessageOperation;
class RoomRelay;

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

    // The keyword filter: true when the text holds a forbidden word. Runs on
    // the chat queue. Default: LRCheckIllegalManager.
    std::function<bool(const std::optional<std::string>&)> checkIllegalWord;
    // The user setting "limitGiftShow". Default: the utility's.
    std::function<bool()> limitGiftShow;
    // The media bridge (main loop): a mic's receive path opened or closed,
    // the room's media servers handed over (replacing what it had) and a
    // server chosen.
    std::function<void(int micIndex)> openAvsMic;
    std::function<void(int micIndex)> closeAvsMic;
    std::function<void(LRCurrentRoomItem::AVSList)> setMediaAvsList;
    std::function<void()> createAvsMeaia;
    // The account bridge's delegate told of a new balance (main loop).
    std::function<void()> onOMGUserBalance;
    // The hub's GET with a named observer, and its request list. Default:
    // the process's hub.
    std::function<void(const std::string& url,
                       const std::weak_ptr<services::web::LRWebClientHTTPDelegate>& observer)>
        httpGet;
    std::function<void(const std::shared_ptr<services::web::LRWebRequest>&)> removeRequest;
    // The gift interface's base ("scheme://host[:port]").
    std::string giftHost = "http://127.0.0.1:8080";
    // How the chat queue runs its operations (tests play it by hand).
    platform::OperationQueue::Execution chatQueueExecution =
        platform::OperationQueue::Execution::Threads;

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
    static constexpr int64_t kFlowerLockMs = 5000;
    static constexpr int64_t kGiftListRetryMs = 30000;
    static constexpr const char* kGiftListPath = "/interface/getgiftlist.php";
    static constexpr const char* kChatMood = "%1对%2说：";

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
    // Makes bridge the process's bridge, ahead of the first
    // defaultWebClient(); false (logged) once the process had its bridge.
    static bool setDefaultWebClient(std::shared_ptr<LRRoomWebClientManager> bridge);
    // The process's room kernel (CreateSdkKernel), and the end of a kernel's
    // network thread (bounded; a kernel of another kind is left alone).
    static ISdkKernel* processKernel();
    static void stopKernel(ISdkKernel* kernel);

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
    // Drops a reference a chat operation took on its queue's thread. The
    // bridge owns that queue and must not end on its thread: the last one
    // goes to the main loop.
    static void releaseFromQueue(std::shared_ptr<LRRoomWebClientManager> bridge);
    // Any thread: the main loop replaces it when the room is left.
    std::shared_ptr<platform::OperationQueue> dataProcessQueue() const {
        platform::MutexLock lock(queueLock_);
        return dataProcessQueue_;
    }
    std::shared_ptr<LRRoomWebClientDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<LRRoomWebClientDelegate> d) { delegate_ = std::move(d); }
    bool canSendFlower() const { return canSendFlower_.load(); }
    int loginNumLimit() const { return loginNumLimit_; }
    int getRoomIDLimit() const { return getRoomIDLimit_; }

    // ---- users (main loop)
    void changeHermitState(bool hermit);

    // ---- chat (main loop). Results in the order they are checked: 4 empty
    // text, 1003 guest, 1 muted, 2 hidden and public, 6 public to a hidden
    // user, 3 addressee absent, 5 queued.
    int SendChat(int chatType, int64_t ID, const std::string& content, bool isPublic);
    int SendLoudSpeaker(int kind, const std::string& control, const std::string& content);
    void sendChatPart(int chatType, int64_t ID, const std::string& mood, const std::string& content,
                      const std::string& control);
    // YES: the received text is advertising (or absent) and is dropped.
    bool isHasWrongInfo(const std::optional<std::string>& text) const;

    // ---- flowers and gifts (main loop)
    int SendFlowerWithToID(int64_t toID, int index);
    int SendFlowerWithToID(int64_t toID);
    int SendGift(int64_t toID, int64_t giftID, const std::string& giftName, int useCount);
    void openSendFlower();
    // True when the gift may go to a receiver of that profession type.
    static bool giftAllowedForProfession(int64_t giftID, int proType);
    void getGiftList();
    std::string giftListUrl() const;
    std::vector<std::shared_ptr<LRBaseMessageItem>> awardMessageList() const;

    // ---- relays of the media bridge (any thread)
    void OnCalcTRR(std::shared_ptr<LRAVSInfoItem> server);
    void OnNetworkLostRateWithMicIndex(int micIndex);
    void OnLoudSpeakerResult(int code, const std::string& reason);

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

    void OnVisitorUserInfo(int64_t visitorId, const std::string& nickName, int photoNum) override;
    void OnUserEnter(int64_t userId, const std::string& nickName, int photoNum, int power,
                     int userState, int voiceState, int flag, bool isLast) override;
    void OnUserDataEx(int64_t userId, int peerLevel, int vipLevel, int seller, int applaudCount,
                      int babyCount, int masterCount, int wealthGodCount, int flag,
                      int professionType, int professionTypeLevel, int professionGrowValue,
                      bool isLast) override;
    void OnUserLeave(int64_t userId, int type, const std::string& reason) override;
    void OnPeerNotify(int64_t userId, int peerLevel, bool isNewUser) override;
    void OnSellerNotify(int64_t userId, bool isNewUser) override {}
    void OnUserInfoChanged(int64_t userId, int type, const std::string& value) override;
    void OnUserHermitStateChanged(int64_t userId, bool hermitState) override;
    void OnUserGeneralInfo(int64_t userId, int type) override;
    void OnUserBeOperatedNotify(int64_t managerId, int64_t userID, int opType,
                                const std::string& apszDescribe) override;
    void OnRoomStateChangedNotify(int64_t userId, int propType, bool value) override;
    void OnRoomPropertyChangedNotify(int64_t userId, const std::string& topic,
                                     const std::string& salutatory, const std::string& extPassword,
                                     bool extLocked, bool extEnabled) override;

    void OnChatMessage(int chatType, int64_t fromId, int64_t toId, const std::string& mood,
                       const std::string& control, const std::string& content) override;
    void OnBroadCast(int64_t userId, const std::string& castContent) override;
    void OnChatVerifyCode(const std::string&) override {}

    void OnMicItem(int micIndex, int supportVideo, int micState, int timeLen, int64_t managerUserID,
                   int speakTime, int musKBitsPerSec) override;
    void OnMicCount() override;
    void OnDstUserID(int64_t dstUserId, int64_t speakerID, int micIndex,
                     const STRU_VIDEO_INFO& videoInfo, const STRU_AUDIO_INFO& audioInfo) override;
    void OnSpeakerList() override;
    void OnMicOrderList(const int64_t* users, int count) override;
    void OnAVSChangedType(int type, int count, const STRU_AVS_INFO* avsList) override;
    void OnMicTimeChanged(int64_t userId, int index, int minute) override;
    void OnManageMicStateNotify(int64_t userId, int index, int type, bool state) override;
    void OnGiveMic(int64_t, int64_t) override {}

    void OnFlowerFrom(int64_t fromId, int64_t toId, int flowerIndex) override;
    void OnSendGiftResult(int result, int64_t userID, int giftID, const std::string& giftName,
                          int count) override;
    void OnGiftNotifyWithFromId(int64_t fromId, const std::string& fromName, int64_t toId,
                                const std::string& toName, int64_t giftId,
                                const std::string& giftName, int useCount, int packBeginNum,
                                int recvCount, int packMark) override;
    void OnAwardPropInfo(int packMark, int64_t userID, const std::string& userName, int giftID,
                         int maxTimes, int multiple, int times) override;
    void OnAwardPropList(const nlohmann::json& list, int packMark) override;
    void OnAwardBIGsurprise(const nlohmann::json& award) override;
    void OnFireWorksNotify(int64_t userId, const std::string& userName, int giftID, int useCount,
                           int64_t gainPoint) override;
    void OnBalanceNotify(int64_t balance) override;
    void OnMpsNotifyWithData(const std::optional<std::string>& text) override;

    // The gift-list answers (main loop).
    void receiveGiftData(const std::shared_ptr<services::web::LRWebRequest>& request);
    void receiveGiftError(const std::shared_ptr<services::web::LRWebRequest>& request);

  protected:
    friend class LRRoomSendChatMessageOperation;
    friend class LRRoomChatMessageOperation;
    friend class RoomRelay;
    const LRRoomBridgeServices& services() const { return services_; }
    std::shared_ptr<LRCurrentUserItem> currentUser() const;
    std::shared_ptr<LRCurrentRoomItem> currentRoom() const;
    // Runs fn on the main loop while the bridge exists.
    void onMain(std::function<void(LRRoomWebClientManager&)> fn);
    // The same for a task of the bridge's own that onMain does not count.
    void postToMain(std::function<void()> task);
    // The delegate, when there is one, on the calling (main) thread.
    void tellDelegate(const std::function<void(LRRoomWebClientDelegate&)>& fn);
    // The delegate of the moment of delivery, on the main loop, from any thread.
    void notifyDelegate(std::function<void(LRRoomWebClientDelegate&)> fn);
    void postOnMain(const std::string& name, std::any object = {});
    // A user event for the main loop, in order with the other user events,
    // delivered in slices (RoomUserEvents).
    void userEvent(RoomUserEvents::Kind kind, int64_t userId = 0) {
        userEvents_->add(kind, userId);
    }

  private:
    void deliverUserEvent(RoomUserEvents::Kind kind, int64_t userId);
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
    // Adding a line: filed in the room, then announced as public or private.
    void addPublicLine(const std::shared_ptr<LRCurrentRoomItem>& room,
                       std::shared_ptr<LRBaseMessageItem> line);
    void addPrivateLine(const std::shared_ptr<LRCurrentRoomItem>& room,
                        std::shared_ptr<LRBaseMessageItem> line);
    void announcePublic(std::shared_ptr<LRBaseMessageItem> line);
    void announcePrivate(std::shared_ptr<LRBaseMessageItem> line);
    void addNotice(const std::shared_ptr<LRCurrentRoomItem>& room, int64_t managerId,
                   int64_t userId, int type, std::optional<std::string> text);
    void addPeerLine(const std::shared_ptr<LRCurrentRoomItem>& room, int64_t userId, bool isNew);
    void runSendChat(int chatType, int64_t ID, const std::string& content, bool isPublic);
    void runReceiveChat(int chatType, int64_t fromId, int64_t toId, const std::string& mood,
                        const std::string& control, const std::string& content);
    bool illegal(const std::optional<std::string>& text) const;
    bool limitGiftShow() const;
    bool isMe(int64_t id) const;
    void balanceChanged(bool accountToo);
    void scheduleGiftList(int64_t delayMs);
    void installRoomRelay();

    LRRoomBridgeServices services_;
    std::unique_ptr<CRoomProcess> ownReceiver_;
    std::weak_ptr<LRRoomWebClientDelegate> delegate_;
    std::shared_ptr<LRRoomItem> willEnterRoom_;
    std::atomic<bool> isSuc_{false};
    mutable platform::Mutex queueLock_;
    std::shared_ptr<platform::OperationQueue> dataProcessQueue_ GUARDED_BY(queueLock_);
    std::vector<std::shared_ptr<platform::OperationQueue>> retiredQueues_;  // main loop
    std::atomic<bool> canSendFlower_{true};
    std::shared_ptr<GiftListObserver> giftObserver_;
    std::shared_ptr<RoomRelay> roomRelay_;
    std::unique_ptr<RoomUserEvents> userEvents_;
    // The tasks onMain posted: user events keep their order against them.
    std::atomic<uint64_t> mainPosts_{0};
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
