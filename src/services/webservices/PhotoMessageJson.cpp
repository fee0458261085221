/*
 * Builds message items from the JSON objects of the space interface. Both public functions make a
 * fresh item, let fillCommon set the people involved, and then read the id, text and date under
 * the keys of their own kind of entry. Ids, dates and avatars pass through textOf, while nicks and
 * message texts pass through displayOf, which converts strings for display.
 */
#include "services/webservices/PhotoMessageJson.h"

#include "model/items/ItemText.h"
#include "model/items/JsonValues.h"

namespace {

std::string textOf(const nlohmann::json& o, const char* key) {
    return model::textOrEmpty(model::json::textAt(o, key));
}

// A text is converted; any other value is kept as it is written.
std::string displayOf(const nlohmann::json& o, const char* key) {
    const nlohmann::json& v = model::json::member(o, key);
    if (v.is_string()) return model::convertedText(v.get<std::string>());
    return model::textOrEmpty(model::json::textValue(v));
}

void fillCommon(LRPhotoMessagesItem& m, const nlohmann::json& o) {
    m.space_user_id = textOf(o, "space_user_id");
    m.space_user_nick = displayOf(o, "space_user_nick");
    m.space_user_avatar = textOf(o, "space_user_avatar");
    m.user_id = textOf(o, "user_id");
    m.user_nick = displayOf(o, "user_nick");
    m.user_avatar = textOf(o, "user_avatar");
    m.reply_uid = textOf(o, "reply_uid");
    m.reply_uid_nick = displayOf(o, "reply_uid_nick");
    // The one key here that differs from its field's name; renaming it to match would leave the
    // avatar unread.
    m.reply_user_avatar = textOf(o, "reply_uid_avatar");
}

}  // namespace

namespace services::webservices {

std::shared_ptr<LRPhotoMessagesItem> photoMessageFromJson(const nlohmann::json& o) {
    auto m = std::make_shared<LRPhotoMessagesItem>();
    fillCommon(*m, o);
    m->message_id = textOf(o, "message_id");
    m->message = displayOf(o, "message");
    m->message_type = textOf(o, "message_type");
    m->publish_dt = textOf(o, "publish_dt");
    return m;
}

// message_type is not assigned, so it keeps the empty string it was constructed with.
std::shared_ptr<LRPhotoMessagesItem> photoCommentFromJson(const nlohmann::json& o) {
    auto m = std::make_shared<LRPhotoMessagesItem>();
    fillCommon(*m, o);
    m->message_id = textOf(o, "cid");
    m->message = displayOf(o, "content");
    m->publish_dt = textOf(o, "comment_dt");
    return m;
}

}  // namespace services::webservices
