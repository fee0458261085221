// A room-bridge delegate that records the whole protocol: one text line per
// call (as RecordingRoomDelegate), and the items the calls carried.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "model/items/LRUserItem.h"
#include "model/messages/LRBaseMessageItem.h"
#include "model/messages/LRNoticeMessageItems.h"
#include "model/text/TextServices.h"
#include "tests/services/room/RecordingRoomDelegate.h"

namespace rctest {

// "<chat type> <from>><to> [content]" of a line.
inline std::string describe(const LRBaseMessageItem& m) {
    // For example, chat type 2 from user 1 to user 5 with the content hi gives "2 1>5 [hi]".
    std::string s = std::to_string(m.chatType.get()) + " " + std::to_string(m.fromID.get()) + ">" +
                    std::to_string(m.toID.get());
    // A message without content gets no brackets, which keeps it apart from one whose content is
    // empty.
    if (auto c = m.content.get()) s += " [" + *c + "]";
    // The cast gives null for other message kinds, so only public notices get the notice type and,
    // when there is one, the reason.
    if (auto* n = dynamic_cast<const LRPublicNoticeMessageItem*>(&m)) {
        s += " notice " + std::to_string(n->noticeType.get());
        if (auto r = n->reasonDescription.get()) s += " [" + *r + "]";
    }
    return s;
}

// Extends the basic recorder to the rest of the protocol. The overrides go through the inherited
// add(), so the lines of both classes share one list in call order and the count of calls off the
// main loop covers them too.
class RecordingOpsDelegate : public RecordingRoomDelegate {
  public:
    using RecordingRoomDelegate::RecordingRoomDelegate;

    void OnAwardPropInfo(const nlohmann::json& awards) override {
        add("OnAwardPropInfo " + awards.dump());
    }
    void OnAwardBIGsurpriseInfo(const nlohmann::json& award) override {
        add("OnAwardBIGsurpriseInfo " + award.dump());
    }
    void OnUserInfoRefresh(int64_t id) override { add("OnUserInfoRefresh " + std::to_string(id)); }
    void OnUserLeave(int64_t id) override { add("OnUserLeave " + std::to_string(id)); }
    void OnUserEnter(int64_t id) override { add("OnUserEnter " + std::to_string(id)); }
    void OnSpeakerList() override { add("OnSpeakerList"); }
    // The parameter can only be nullptr, so the line says nil.
    void OnMicList(std::nullptr_t) override { add("OnMicList nil"); }
    void OnMicOrderList() override { add("OnMicOrderList"); }
    // Reads the item without a check, so the caller must pass one.
    void OnFireWorksNotify(std::shared_ptr<LRFireWorksMessageItem> item) override {
        add("OnFireWorksNotify " + std::to_string(item->gainPoint.get()));
    }
    void OnBalanceNotify() override { add("OnBalanceNotify"); }
    // Keeps the item as well as its line. Public and private messages share one list in order of
    // arrival, so an index in messages doesn't match the index in lines.
    void OnPublicChatNotify(std::shared_ptr<LRBaseMessageItem> m) override {
        messages.push_back(m);
        add("OnPublicChatNotify " + describe(*m));
    }
    void OnPrivateChatNotify(std::shared_ptr<LRBaseMessageItem> m) override {
        messages.push_back(m);
        add("OnPrivateChatNotify " + describe(*m));
    }
    void OnUserInfoChanged(std::shared_ptr<LRUserItem> user) override {
        add("OnUserInfoChanged " + std::to_string(user->ID.get()));
    }
    void OnSendGiftResult(int result) override {
        add("OnSendGiftResult " + std::to_string(result));
    }
    // Only the type is written; the message item is neither read nor kept.
    void OnUserGeneralInfo(std::shared_ptr<LRMessageItem> m, int type) override {
        add("OnUserGeneralInfo " + std::to_string(type));
    }
    void OnLoudSpeakerResult(int code, const std::string& reason) override {
        add("OnLoudSpeakerResult " + std::to_string(code) + " " + reason);
    }
    void OnUserBeOperatedNotify(int64_t manager, int64_t user, int op,
                                const std::string& text) override {
        add("OnUserBeOperatedNotify " + std::to_string(manager) + " " + std::to_string(user) + " " +
            std::to_string(op) + " [" + text + "]");
    }
    void OnSendChatResult(int result) override {
        add("OnSendChatResult " + std::to_string(result));
    }
    void OnGetGiftListSuc() override { add("OnGetGiftListSuc"); }
    void OnCalcTRR(std::shared_ptr<LRAVSInfoItem>) override { add("OnCalcTRR"); }
    void OnNetworkLostRateWithMicIndex(int i) override {
        add("OnNetworkLostRateWithMicIndex " + std::to_string(i));
    }

    // The lines that start with prefix.
    std::vector<std::string> with(const std::string& prefix) const {
        std::vector<std::string> out;
        // rfind from position 0 can match only at the start of a line. A short prefix takes in
        // several calls: "OnUserInfo" finds both OnUserInfoRefresh and OnUserInfoChanged. An empty
        // prefix returns the whole list.
        for (const auto& l : lines)
            if (l.rfind(prefix, 0) == 0) out.push_back(l);
        return out;
    }

    // Shared ownership keeps the items alive after the call, so a test can look at fields that the
    // lines leave out. A later change to an item shows here but not in its recorded line.
    std::vector<std::shared_ptr<LRBaseMessageItem>> messages;
};

}  // namespace rctest
