// One message of a user space's message board, or one comment on a photo or
// a blog post. Texts as the space interface sends them; "" until set.
//
// Threads: made on the main loop while an answer is handled and handed to the
// delegate there; plain members.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

class LRPhotoMessagesItem {
  public:
    std::string message_id;
    std::string space_user_id;
    std::string space_user_nick;
    std::string space_user_avatar;
    std::string user_id;  // the author
    std::string user_nick;
    std::string user_avatar;
    std::string reply_uid;  // the user answered
    std::string reply_uid_nick;
    std::string reply_user_avatar;
    std::string message;
    std::string message_type;
    std::string publish_dt;

    // "messages" of the board page; the nicks and the message converted for
    // display.
    static std::shared_ptr<LRPhotoMessagesItem> fromMessageJson(const nlohmann::json& o);
    // "comments" of a comment page: "cid", "content" and "comment_dt" in place
    // of the message's id, text and date; no type.
    static std::shared_ptr<LRPhotoMessagesItem> fromCommentJson(const nlohmann::json& o);
};
