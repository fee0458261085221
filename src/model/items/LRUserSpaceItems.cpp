/*
 * Turns the space interface's JSON objects into photo, user and activity items. Each factory makes
 * a fresh item and fills in just the fields its kind of answer carries, so the others keep their
 * starting values. Texts go through textOf, which lets a factory read a key without first testing
 * for it. An activity of kind 2 builds its photos through LRPhotoItem in turn, while an entry
 * keeps its raw JSON.
 */
#include "model/items/LRUserSpaceItems.h"

#include "model/items/ItemText.h"
#include "model/items/JsonValues.h"

namespace mj = model::json;

namespace {

std::string textOf(const nlohmann::json& o, const char* key) {
    return model::textOrEmpty(mj::textAt(o, key));
}

}  // namespace

std::shared_ptr<LRPhotoItem> LRPhotoItem::fromPhotoJson(const nlohmann::json& o) {
    auto p = std::make_shared<LRPhotoItem>();
    p->album_id = textOf(o, "aid");
    p->photo_id = textOf(o, "pid");
    p->photo_path = textOf(o, "photo_path");
    p->photo_time = textOf(o, "upload_dt");
    return p;
}

// An activity's photo has its address under "url" instead of "photo_path", and no time is read, so
// photo_time stays "".
std::shared_ptr<LRPhotoItem> LRPhotoItem::fromDynamicPhotoJson(const nlohmann::json& o) {
    auto p = std::make_shared<LRPhotoItem>();
    p->album_id = textOf(o, "aid");
    p->photo_id = textOf(o, "pid");
    p->photo_path = textOf(o, "url");
    return p;
}

void LRPhotoUserItem::initdata() {
    space_uid.clear();
    space_nick.clear();
    space_acatar.clear();
    isspace = false;
    rose_amount.clear();
    photoArray = {};
    space_rid.clear();
    space_signature.clear();
    space_user_type = 0;
    space_pnum.clear();
    space_fans.clear();
    isfollow = false;
    isPraised = false;
}

void LRPhotoUserItem::initWithWithSpaceID(std::string uid, std::string nick, std::string acatar,
                                          bool isSpace) {
    // The reset comes first so that nothing of an earlier user (photos, fans, follow state)
    // survives when an item is filled again.
    initdata();
    space_uid = std::move(uid);
    space_nick = std::move(nick);
    space_acatar = std::move(acatar);
    isspace = isSpace;
}

std::shared_ptr<LRPhotoUserItem> LRPhotoUserItem::fromFollowJson(const nlohmann::json& o) {
    auto u = std::make_shared<LRPhotoUserItem>();
    u->initWithWithSpaceID(textOf(o, "uid"), model::convertedText(textOf(o, "nick")),
                           textOf(o, "avatar"), mj::boolAt(o, "isspace"));
    // Must follow initWithWithSpaceID, whose reset clears space_rid.
    u->space_rid = textOf(o, "rid");
    return u;
}

std::shared_ptr<LRPhotoUserItem> LRPhotoUserItem::fromVisitorJson(const nlohmann::json& o) {
    auto u = std::make_shared<LRPhotoUserItem>();
    u->space_uid = textOf(o, "uid");
    u->space_nick = model::convertedText(textOf(o, "nick"));
    u->space_acatar = textOf(o, "avatar");
    auto s = mj::textAt(o, "isspace");
    // Here the flag is read as text: an absent value or one other than "1" means no space.
    u->isspace = s && *s == "1";
    return u;
}

std::shared_ptr<LRPhotoUserItem> LRPhotoUserItem::fromPraiseJson(const nlohmann::json& o) {
    auto u = std::make_shared<LRPhotoUserItem>();
    u->space_uid = textOf(o, "user_id");
    u->space_acatar = textOf(o, "photo_path");
    // The answer's "state" lands in isspace; no nick is read, so space_nick stays "".
    u->isspace = mj::boolAt(o, "state");
    u->rose_amount = textOf(o, "rose_amount");
    return u;
}

std::shared_ptr<LRPhtotDynamicsItem> LRPhtotDynamicsItem::fromJson(const nlohmann::json& o) {
    auto d = std::make_shared<LRPhtotDynamicsItem>();
    d->dinamic_type = mj::intAt(o, "type");
    d->dinamic_id = textOf(o, "id");
    d->dinamic_time = textOf(o, "time");
    d->dinamic_cnum = textOf(o, "cnum");
    d->dinamic_pnum = textOf(o, "pnum");
    d->ispraised = mj::boolAt(o, "ispraised");
    const auto& content = mj::member(o, "content");
    // Kind 2 whose content is no array falls through both branches and leaves the photo list
    // empty. Within an array, elements that are not objects are skipped: [{"pid":"7"}, null] gives
    // one photo.
    if (d->dinamic_type == kNewPhotos && content.is_array()) {
        for (auto& e : content)
            if (e.is_object()) d->dinamic_content.push_back(LRPhotoItem::fromDynamicPhotoJson(e));
    } else if (d->dinamic_type == kEntry) {
        // Stored as a copy of the JSON value, so the item does not depend on the parsed answer
        // staying alive.
        d->dinamic_entryContent = content;
    }
    return d;
}
