// The recording stand-in for the screens of `driver client`: it is the
// delegate of every manager and prints each call it gets, and each
// notification it observes, as one line ("<area> <call> <values>"). It also
// keeps what the run checks: the login answer, the room entry, the lost
// connection, the media join, one picture of each mic (written as a PNG) and
// the purchase's outcome.
//
// Threads: the delegate calls come on the main loop, except playMicVideo
// (an engine thread); what both touch is under mutex_. Lines are printed
// under a lock of their own, so they never interleave.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/foundation/Mutex.h"
#include "services/account/LROMGWebClientDelegate.h"
#include "services/media/LRMediaWebclientMangerDelegate.h"
#include "services/purchase/LRInAppPurchaseWebClientDelegate.h"
#include "services/room/LRRoomWebClientDelegate.h"
#include "services/web/LRWebClientDelegate.h"

namespace driver {

// One line on standard output (any thread).
void clientLine(const std::string& line);

class ClientScreens : public LROMGWebClientDelegate,
                      public services::web::LRWebClientDelegate,
                      public services::room::LRRoomWebClientDelegate,
                      public services::media::LRMediaWebclientMangerDelegate,
                      public services::purchase::LRInAppPurchaseWebClientDelegate {
  public:
    // Pictures go to pictureDir as mic<N>.png (N = 1 to 3).
    explicit ClientScreens(std::string pictureDir);

    // ---- account
    void OnLoginWithType(int32_t type, int64_t userId, const std::string& failReason) override;
    void OnUserInfo(int64_t userId) override;
    void OnUserInfoFail(int64_t userId) override;
    void OnOMGUserBalance() override;
    void OnOMGUserValueOfUserLevel(int64_t userId) override;
    void OnStoreRoom(int64_t roomId, int32_t type, bool isSuc) override;
    void OnUserSequeezeLogOut(int64_t userId) override;
    // ---- hub
    void OnRoomListRefresh(int64_t categoryId) override;
    void OnRefreshThemeList() override;
    void OnStoreRoomListRefresh() override;
    void OnRecentRoomListRefresh() override;
    void OnRecommentRoomList() override;
    void OnActivityList(bool arrived) override;
    void OnPopularityAnchorList(const nlohmann::json& anchors) override;
    void OnNetWorkStatus(int kind) override;
    void OnVersionUpdate(const std::string& updateText, int updateType) override;
    // ---- room
    void OnNeedInputRoomPassword() override;
    void OnLoginRoomSucc() override;
    void OnLoginRoomFailed(int code, const std::optional<std::string>& error) override;
    void OnExceptionInfo(const std::string& info, int type) override;
    void OnUserListRefresh() override;
    void OnUserEnter(int64_t userID) override;
    void OnUserLeave(int64_t userID) override;
    void OnSpeakerList() override;
    void OnMicList(std::nullptr_t) override;
    void OnMicOrderList() override;
    void OnPublicChatNotify(std::shared_ptr<LRBaseMessageItem> message) override;
    void OnPrivateChatNotify(std::shared_ptr<LRBaseMessageItem> message) override;
    void OnSendChatResult(int result) override;
    void OnSendGiftResult(int result) override;
    void OnBalanceNotify() override;
    void OnGetGiftListSuc() override;
    void OnCalcTRR(std::shared_ptr<LRAVSInfoItem> server) override;
    void OnNetworkLostRateWithMicIndex(int micIndex) override;
    // ---- media
    void OnConnectionMediaResult(int result) override;
    bool wantsMicVideo() const override { return true; }
    void playMicVideo(const uint8_t* rgb, int width, int height, int index) override;
    void OnMediaMessageStart(int micIndex) override;
    void OnAudioMessageStart(int playerMic) override;
    // ---- purchase
    void OnEffectiveProducts(
        const std::optional<services::purchase::ProductItemList>& products) override;
    void OnResultCanRechangeWithProduct(bool allowed, const std::string& reason,
                                        const std::string& productID) override;
    void OnSucTransaction(const std::string& productIdentifier) override;
    void OnFailedTransaction(const std::optional<std::string>& productIdentifier,
                             int result) override;
    void OnFailedTransaction(const std::string& transactionIdentifier, int result,
                             const std::string& reasonContent) override;

    // ---- what the run waits for (main loop)
    int loginType = -1;  // -1: no answer yet
    int64_t loginUserId = 0;
    int roomLogins = 0;
    int roomFailures = 0;
    int exceptions = 0;
    int mediaResult = -1;
    bool productsListed = false;
    int mayBuy = -1;
    bool bought = false;
    bool purchaseFailed = false;
    int sendChatResult = 0;  // 0: no answer yet
    int sendGiftResult = 0;
    int balanceNotices = 0;
    // Lines shown of that sender (and chat type; -1 any).
    int publicLinesFrom(int64_t sender, int chatType) const;
    int privateLinesFrom(int64_t sender) const;
    // Pictures written so far, and frames seen per mic (any thread).
    int picturesWritten() const;
    uint64_t framesOf(int mic) const;
    // Picture files, and their sizes as delivered.
    std::vector<std::string> pictureLines() const;

  private:
    struct Shown {
        bool isPublic;
        int chatType;
        int64_t from;
    };
    void show(const char* kind, bool isPublic, const std::shared_ptr<LRBaseMessageItem>& m);
    std::vector<Shown> shown_;  // main loop

    const std::string pictureDir_;
    mutable platform::Mutex mutex_;
    uint64_t frames_[4] GUARDED_BY(mutex_) = {};
    bool written_[4] GUARDED_BY(mutex_) = {};
    std::vector<std::string> pictures_ GUARDED_BY(mutex_);
};

}  // namespace driver
