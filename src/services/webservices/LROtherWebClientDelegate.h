// What LROtherWebClientManager tells the screen in front. Every method has an
// empty default body; a screen overrides what it answers. Called on the main
// loop. Optional values and null pointers stand for nil.
#pragma once

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "model/items/LRUserSpaceItems.h"
#include "services/webservices/PhotoMessageJson.h"

class LRBaseItem;

namespace services::webservices {

// A ranking list: LRUserItem or LRRoomItem entries.
using TopList = std::vector<std::shared_ptr<LRBaseItem>>;
// One pay-check record: the eight attribute names of a "wage" element and
// their texts.
using PayCheckRecord = std::map<std::string, std::string>;
using PhotoList = std::vector<std::shared_ptr<LRPhotoItem>>;
using PhotoUserList = std::vector<std::shared_ptr<LRPhotoUserItem>>;
using DynamicsList = std::vector<std::shared_ptr<LRPhtotDynamicsItem>>;
using MessageList = std::vector<std::shared_ptr<LRPhotoMessagesItem>>;

// The comment page of a photo or a blog post: its comments and the page
// answer's "pnum" and "cnum" as they came.
struct CommentPage {
    MessageList dataArray;
    nlohmann::json pnum;
    nlohmann::json cnum;
};

class LROtherWebClientDelegate {
  public:
    virtual ~LROtherWebClientDelegate() = default;

    // nullptr on failure.
    virtual void OnTopList(const std::shared_ptr<TopList>& list) {}
    // The game answers as text; nullopt on failure.
    virtual void OnUserEggState(const std::optional<std::string>& text) {}
    virtual void OnBeginEggCheck(const std::optional<std::string>& text) {}
    virtual void OnEndEggCheck(const std::optional<std::string>& text) {}
    virtual void OnSelectPayCheck(const std::optional<PayCheckRecord>& record) {}
    virtual void OnGetPayCheck(const std::optional<std::string>& code,
                               const std::optional<std::string>& message) {}
    // The rose ranking. The manager sets its currentString only for a
    // delegate that overrides this (the default body tells it so).
    virtual void OnGetSpaceUserRank(const PhotoUserList& users) { rankIgnored_ = true; }
    // Whole answers: the parsed JSON (null when the answer was no JSON).
    virtual void OnGetSpaceUserInfo(const nlohmann::json& answer) {}
    virtual void OnGetSpaceUserPhoto(const PhotoList& photos) {}
    virtual void OnGetSpaceUserMessageContent(const DynamicsList& dynamics) {}
    virtual void OnGetSpaceUserRection(const PhotoUserList& visitors) {}
    virtual void OnGetSpaceUserGreateResults(const nlohmann::json& answer) {}
    virtual void OnGetSpaceUserDelResults(const nlohmann::json& answer) {}
    virtual void OnGetSpaceUserFollow(const PhotoUserList& follows) {}
    virtual void OnGetSpaceUserPraiseResults(const nlohmann::json& answer) {}
    virtual void OnGetSpaceUserMessage(const MessageList& messages) {}
    virtual void OnGetSpaceUserMessageGreate(const nlohmann::json& answer) {}
    virtual void OnGetSpaceUserMessageDel(const nlohmann::json& answer) {}
    virtual void OnGetSpaceUserMessageReply(const nlohmann::json& answer) {}
    virtual void OnGetSpacePhotoComments(const CommentPage& page) {}
    virtual void OnGetSpacePhotoCommentsPraiseResults(const nlohmann::json& answer) {}
    virtual void OnGetSpacePhotoCommentsGreate(const nlohmann::json& answer) {}
    virtual void OnGetSpacePhotoCommentsDel(const nlohmann::json& answer) {}
    virtual void OnGetSpacePhotoCommentsReply(const nlohmann::json& answer) {}
    virtual void OnGetSpaceMessageComments(const CommentPage& page) {}
    virtual void OnGetSpaceMessageCommentsPraiseResults(const nlohmann::json& answer) {}
    virtual void OnGetSpaceMessageCommentsGreate(const nlohmann::json& answer) {}
    virtual void OnGetSpaceMessageCommentsDel(const nlohmann::json& answer) {}
    virtual void OnGetSpaceMessageCommentsReply(const nlohmann::json& answer) {}
    virtual void OnGetSpacePhotoScorll(const PhotoList& photos) {}
    virtual void OnGetSpaceBlockMessage(const nlohmann::json& answer) {}
    virtual void OnGetUserFlowerInfo(const nlohmann::json& answer) {}
    virtual void OnGetUserFlowerGrabTopRoseRank(const nlohmann::json& answer) {}
    virtual void OnGetUserFlowerGiveRose(const nlohmann::json& answer) {}
    virtual void OnGetSpaceAllErrorCode(const std::optional<std::string>& code,
                                        const std::optional<std::string>& message) {}

  private:
    friend class LROtherWebClientManager;
    bool rankIgnored_ = false;
};

}  // namespace services::webservices
