// The screen told by the room bridge. Every callback arrives on the main loop,
// to the delegate of the moment of delivery; a method left alone does nothing,
// so a screen implements what it needs. The bridge holds its delegate weakly:
// a screen that is gone is skipped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

class LRAVSInfoItem;
class LRBaseMessageItem;
class LRFireWorksMessageItem;
class LRMessageItem;
class LRUserItem;

namespace services::room {

// A line handed to SendChat, as it was handed: what its late result is about.
struct LRSentChatLine {
    int chatType = 0;
    int64_t ID = 0;
    std::string content;
    bool isPublic = false;
    bool operator==(const LRSentChatLine&) const = default;
};

class LRRoomWebClientDelegate {
  public:
    virtual ~LRRoomWebClientDelegate() = default;

    virtual void OnLoginRoomSucc() {}
    // A non-empty list of {"AwardPropTimes", "AwardPropMultiple"}.
    virtual void OnAwardPropInfo(const nlohmann::json& awards) {}
    virtual void OnAwardBIGsurpriseInfo(const nlohmann::json& award) {}
    // error is nullopt when the server sent no text.
    virtual void OnLoginRoomFailed(int code, const std::optional<std::string>& error) {}
    // The room is locked: ask for its password (enterRoomWithPassword).
    virtual void OnNeedInputRoomPassword() {}
    virtual void OnUserInfoRefresh(int64_t userID) {}
    virtual void OnUserLeave(int64_t userID) {}
    virtual void OnUserEnter(int64_t userID) {}
    virtual void OnSpeakerList() {}
    // The mic list was taken in; the argument is always null.
    virtual void OnMicList(std::nullptr_t) {}
    virtual void OnUserListRefresh() {}
    virtual void OnMicOrderList() {}
    virtual void OnBroadCast() {}
    virtual void OnFireWorksNotify(std::shared_ptr<LRFireWorksMessageItem> item) {}
    virtual void OnChatVerifyCode(const std::string& text) {}
    virtual void OnLoudSpeakerNotify() {}
    virtual void OnBalanceNotify() {}
    virtual void OnPeerNotify() {}
    virtual void OnSellerNotify(int64_t userID, bool isNewUser) {}
    virtual void OnPublicChatNotify(std::shared_ptr<LRBaseMessageItem> message) {}
    virtual void OnPrivateChatNotify(std::shared_ptr<LRBaseMessageItem> message) {}
    virtual void OnUserHermitStateChanged(int64_t userID) {}
    virtual void OnUserInfoChanged(std::shared_ptr<LRUserItem> user) {}
    virtual void OnSendGiftResult(int result) {}
    virtual void OnUserGeneralInfo(std::shared_ptr<LRMessageItem> message, int type) {}
    virtual void savePhotosAlbumSuc(bool saved) {}
    virtual void OnLoudSpeakerResult(int code, const std::string& reason) {}
    virtual void OnUserBeOperatedNotify(int64_t managerID, int64_t userID, int opType,
                                        const std::string& apszDescribe) {}
    virtual void OnExceptionInfo(const std::string& info, int type) {}
    // -1 sent, 3 the addressee left, 4 a forbidden word, 5 public chat closed.
    virtual void OnSendChatResult(int result) {}
    // The same result with the line it ends, which is what the bridge sends;
    // a delegate that does not look at the line gets OnSendChatResult.
    virtual void OnSendChatLineResult(int result, const LRSentChatLine& line) {
        OnSendChatResult(result);
    }

    // Sent to the same delegate outside the room protocol.
    virtual void OnGetGiftListSuc() {}
    virtual void OnCalcTRR(std::shared_ptr<LRAVSInfoItem> server) {}
    virtual void OnNetworkLostRateWithMicIndex(int micIndex) {}
};

}  // namespace services::room
