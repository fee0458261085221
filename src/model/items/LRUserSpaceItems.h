// The user-space items: a photo, a space owner (or a follower, visitor or
// rose giver) and one activity of a space. Their values are texts as the
// space interface sends them, except the flags and kinds; texts start "".
//
// The fromJson helpers read the space interface's JSON objects (under its
// "msg" object: "follows", "visitors", "photos", "dynamics", and the praise
// answer's top-level array).
//
// Threads: made on the thread that handles the space answer and handed to the
// main thread; not shared afterwards. Plain members.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "model/items/LRUserItem.h"

class LRPhotoItem : public LRUserItem {
  public:
    std::string photo_id;
    std::string album_id;
    std::string photo_path;
    std::string photo_time;
    std::string photo_cnum;
    std::string photo_pnum;
    bool ispraised = false;

    // "photos": "aid", "pid", "photo_path", "upload_dt".
    static std::shared_ptr<LRPhotoItem> fromPhotoJson(const nlohmann::json& o);
    // A photo of a kind-2 activity: "aid", "pid", "url".
    static std::shared_ptr<LRPhotoItem> fromDynamicPhotoJson(const nlohmann::json& o);
};

class LRPhotoUserItem {
  public:
    LRPhotoUserItem() { initdata(); }
    // The initial values again (a new empty photo list).
    void initdata();
    void initWithWithSpaceID(std::string spaceUid, std::string spaceNick, std::string spaceAcatar,
                             bool isSpace);

    std::string space_uid;
    std::string space_nick;
    std::string space_acatar;  // avatar URL
    bool isspace = false;
    std::string rose_amount;
    std::vector<std::shared_ptr<LRPhotoItem>> photoArray;
    std::string space_rid;
    std::string space_signature;
    int space_user_type = 0;
    std::string space_pnum;
    std::string space_fans;
    bool isfollow = false;
    bool isPraised = false;

    // "follows": "uid", "nick" (converted), "avatar", "isspace" (boolean), "rid".
    static std::shared_ptr<LRPhotoUserItem> fromFollowJson(const nlohmann::json& o);
    // "visitors": "uid", "nick" (converted), "avatar"; a space only for "1".
    static std::shared_ptr<LRPhotoUserItem> fromVisitorJson(const nlohmann::json& o);
    // The praise answer: "user_id", "photo_path", "state" (boolean), "rose_amount".
    static std::shared_ptr<LRPhotoUserItem> fromPraiseJson(const nlohmann::json& o);
};

class LRPhtotDynamicsItem {
  public:
    static constexpr int kNewPhotos = 2;
    static constexpr int kEntry = 1;

    int dinamic_type = 0;
    std::string dinamic_id;
    // Kind 2: the new photos. Kind 1 keeps its content in dinamic_entryContent.
    std::vector<std::shared_ptr<LRPhotoItem>> dinamic_content;
    // Kind 1: the entry's "content" as the interface sends it (null before).
    nlohmann::json dinamic_entryContent;
    std::string dinamic_time;
    std::string dinamic_cnum;
    std::string dinamic_pnum;
    bool ispraised = false;

    // "dynamics": "type", "id", "time", "cnum", "pnum", "ispraised", "content".
    static std::shared_ptr<LRPhtotDynamicsItem> fromJson(const nlohmann::json& o);
};
