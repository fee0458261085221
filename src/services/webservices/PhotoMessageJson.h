// Space messages and comments read from the space interface's JSON answers.
//
// Threads: run on the main loop while an answer is handled.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>

#include "model/current/LRPhotoMessagesItem.h"

namespace services::webservices {

// "messages" of the board page; the nicks and the message converted for
// display.
std::shared_ptr<LRPhotoMessagesItem> photoMessageFromJson(const nlohmann::json& o);
// "comments" of a comment page: "cid", "content" and "comment_dt" in place of
// the message's id, text and date; no type.
std::shared_ptr<LRPhotoMessagesItem> photoCommentFromJson(const nlohmann::json& o);

}  // namespace services::webservices
