// The message rows' test room: four users with and without badges, the
// rich text's fixed-width environment (a CJK character as wide as the font
// is high, ASCII half of it), and the items built by the model's own
// initialisers, as the room manager builds them from the server's notices.
//
//   10 "Alice"  seller, peer level 2, power 1  (all three badges)
//   20 "Bob"    no badges
//   30 "小明"   VIP 5                          (the level badge only)
//   40 "Cy"     VIP 130 (purple star 3), power 3
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/room/richtext/TQAttribution.h"
#include "app/room/richtext/TQTextStyleLabel.h"
#include "model/items/LRGiftItem.h"
#include "model/messages/LRMessageItem.h"
#include "model/messages/LRNoticeMessageItems.h"
#include "tests/app/room/richtext/RichTextFakes.h"
#include "tests/model/items/FakeItemEnvironment.h"

namespace rowtest {

inline constexpr int64_t kAlice = 10, kBob = 20, kMing = 30, kCy = 40;
inline constexpr int64_t kRoseId = 7001;

struct RowRoom {
    ScopedItemEnvironment items;
    FakeItemEnvironment& room = *items.env;
    std::shared_ptr<rttest::FakeEnvironment> text = std::make_shared<rttest::FakeEnvironment>();

    RowRoom() {
        TQTextStyleEnvironment::setShared(text);
        auto alice = room.addUser(kAlice, "Alice");
        alice->isSeller.set(true);
        alice->setPeerLevel(2);
        alice->power.set(1);
        room.addUser(kBob, "Bob");
        room.addUser(kMing, "小明")->vipLevel.set(5);
        auto cy = room.addUser(kCy, "Cy");
        cy->vipLevel.set(130);
        cy->power.set(3);
    }
    ~RowRoom() { TQTextStyleEnvironment::setShared(nullptr); }
    RowRoom(const RowRoom&) = delete;
    RowRoom& operator=(const RowRoom&) = delete;
};

// ---- Items, as the room manager makes them

inline std::shared_ptr<LRMessageItem> chatLine(int chatType, int64_t from, int64_t to,
                                               const std::string& content,
                                               model::OptionalText control = std::nullopt,
                                               bool isPublic = true) {
    auto m = std::make_shared<LRMessageItem>();
    m->isPublic.set(isPublic);
    m->setMessageWithChatType(chatType, from, to, std::nullopt, control, content);
    return m;
}

inline std::shared_ptr<LRGiftItem> rose() {
    auto g = std::make_shared<LRGiftItem>();
    g->initWithDic(nlohmann::json{{"gift_id", kRoseId},
                                  {"gift_name", "Rose"},
                                  {"gift_price", 10},
                                  {"div", 0.5},
                                  {"gift_image", "http://gift.test/"}});
    return g;
}

inline std::shared_ptr<LRGiftMessagetItem> giftLine(int chatType, int64_t from, int64_t to, int use,
                                                    int recv, bool mine = false) {
    auto g = std::make_shared<LRGiftMessagetItem>();
    g->chatType.set(chatType);
    g->isMine.set(mine);
    g->setFromId(from, std::nullopt, to, std::nullopt, rose(), use, recv);
    return g;
}

inline std::shared_ptr<LRFlowerMessageItem> flowerLine(int64_t from, int64_t to, int index) {
    auto f = std::make_shared<LRFlowerMessageItem>();
    f->initWithFromID(from, to, index);
    return f;
}

inline std::shared_ptr<LRFireWorksMessageItem> fireworksLine(int64_t from, int count,
                                                             int64_t gain) {
    auto f = std::make_shared<LRFireWorksMessageItem>();
    f->initWithUserID(from, std::nullopt, LRFireWorksMessageItem::kBigFireworks, count, gain);
    return f;
}

inline std::shared_ptr<LRPublicNoticeMessageItem> noticeLine(int64_t manager, int64_t user,
                                                             int type, model::OptionalText reason) {
    auto n = std::make_shared<LRPublicNoticeMessageItem>();
    n->initWithManagerID(manager, user, type, std::move(reason));
    return n;
}

// ---- What a label was told

inline std::string colourName(const std::optional<gfx::Color>& c) {
    if (!c) return "label";
    if (*c == gfx::Color::whiteColor()) return "white";
    if (*c == gfx::Color::rgba(235 / 255.0, 4 / 255.0, 0)) return "red";
    return "other";
}

// One entry per attribution, in the label's order:
//   "img NAME@P" (" dl" with a download URL, " ~DEFAULT" with a default),
//   "box P+L #TAG", "run P+L COLOUR".
inline std::vector<std::string> attributions(const TQTextStyleLabel& label) {
    std::vector<std::string> out;
    if (!label.attributionList()) return out;
    for (const TQAttributionPtr& a : *label.attributionList()) {
        const std::string at = std::to_string(a->range.location);
        const std::string span = at + "+" + std::to_string(a->range.length);
        if (auto* img = dynamic_cast<const TQAttributionImage*>(a.get())) {
            std::string s = "img " + img->imagePath.value_or("") + "@" + at;
            if (img->imageDownPath) s += " dl";
            if (img->defaultImagePath) s += " ~" + *img->defaultImagePath;
            out.push_back(s);
        } else if (auto* box = dynamic_cast<const TQAttributionBoxText*>(a.get())) {
            out.push_back("box " + span + " #" + std::to_string(box->tag));
        } else if (auto* run = dynamic_cast<const TQAttributionText*>(a.get())) {
            out.push_back("run " + span + " " + colourName(run->textColor));
        }
    }
    return out;
}

// The label's text with each placeholder written as "^".
inline std::string shown(const TQTextStyleLabel& label) {
    std::string out;
    for (char c : label.text.value_or(""))
        out += c == '\x02' ? std::string("^") : std::string(1, c);
    return out;
}

}  // namespace rowtest
