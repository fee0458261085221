// driver util items FILE: parses one web-interface answer (XML or JSON) into
// the model items and prints them, one line each.
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "model/items/JsonValues.h"
#include "model/items/LRBaseMPSItem.h"
#include "model/items/LRGiftItem.h"
#include "model/items/LRRecommentAppItem.h"
#include "model/items/LRRoomItem.h"
#include "model/items/LRRoomThemeItem.h"
#include "model/items/LRUserSpaceItems.h"
#include "model/items/XmlElement.h"
#include "platform/foundation/JsonText.h"
#include "platform/foundation/Log.h"
#include "tools/driver/UtilCommand.h"

namespace driver {
namespace {

// Quotes set an empty text, printed as "", apart from a missing one, printed as nil. Quotes inside
// the text are not escaped.
std::string q(const model::OptionalText& t) {
    return t ? "\"" + *t + "\"" : std::string("nil");
}

std::string b(bool v) {
    return v ? "YES" : "NO";
}

// The casts to long long make the 64-bit ids match %lld on platforms where int64_t is a plain
// long.
void printRoom(const char* indent, const LRRoomItem& r) {
    std::printf(
        "%sLRRoomItem ID=%lld themeID=%lld name=%s picURL=%s maxUser=%d curUser=%d "
        "isLock=%s isHide=%s isRecommend=%s\n",
        indent, static_cast<long long>(r.ID.get()), static_cast<long long>(r.themeID.get()),
        q(r.name.get()).c_str(), q(r.picURL.get()).c_str(), r.maxUser.get(), r.curUser.get(),
        b(r.isLock).c_str(), b(r.isHide).c_str(), b(r.isRecommend).c_str());
}

// Themes are built from all the node elements first, because the other three kinds of list name
// their theme by id. A list whose theme is not found is skipped without a message.
int hall(const model::XmlElement& root) {
    std::vector<std::shared_ptr<LRRoomThemeItem>> themes;
    for (auto& n : root.elementsNamed("node")) {
        auto t = std::make_shared<LRRoomThemeItem>();
        t->initWithXML(*n);
        themes.push_back(t);
    }
    // Finds the theme whose nodeID equals the element's "node" attribute. With duplicate ids the
    // first node in the document gets all the lists.
    auto themeOf = [&](const model::XmlElement& e) -> std::shared_ptr<LRRoomThemeItem> {
        const int64_t id = model::json::int64Value(e.attributeText("node"));
        for (auto& t : themes)
            if (t->nodeID == id) return t;
        return nullptr;
    };
    for (auto& l : root.elementsNamed("roomlist"))
        if (auto t = themeOf(*l)) {
            // Pictures are handed over before the rooms, both taken from the same roomlist
            // element.
            t->setRoomListArrayPic(l->elementsNamed("pic"));
            t->setRoomListArray(l->elementsNamed("room"));
        }
    for (auto& l : root.elementsNamed("recommend"))
        if (auto t = themeOf(*l)) t->setRoomListRecommentArray(l->elementsNamed("room"));
    // This pass comes after all the roomlists, so the rooms are already in place when their
    // changing figures arrive, even if the document puts dynamic first.
    for (auto& l : root.elementsNamed("dynamic"))
        if (auto t = themeOf(*l)) t->setRoomAnyamicInfoArray(l->elementsNamed("info"));
    for (auto& t : themes) {
        // Sorting and totalling wait until all lists are in. The lockFirstIndex printed below is
        // then a position in the sorted list, the same order in which the rooms follow.
        t->sortRoomList();
        t->updateOnlinePeopleNum();
        std::printf(
            "LRRoomThemeItem nodeID=%lld nodeName=%s dispOrder=%d picUrl=%s "
            "onlinePeopleNum=%lld rooms=%zu recommended=%zu lockFirstIndex=%d\n",
            static_cast<long long>(t->nodeID), q(t->nodeName).c_str(), t->dispOrder,
            q(t->picUrl).c_str(), static_cast<long long>(t->onlinePeopleNum), t->roomList.size(),
            t->roomListRecommentArray.size(), t->lockFirstIndex());
        for (auto& r : t->roomList) printRoom("  ", *r);
        for (auto& r : t->roomListRecommentArray) printRoom("  ", *r);
    }
    return 0;
}

// Chooses the item class by the root element's name. Only hall is built from the tree parsed here;
// the other items take the raw bytes and do their own parsing, so for them this tree just settles
// the kind.
int xmlFile(const std::string& bytes) {
    auto root = model::parseXmlDocument(bytes);
    if (!root) {
        std::fprintf(stderr, "driver util items: not well-formed XML\n");
        return 1;
    }
    if (root->name == "hall") return hall(*root);
    if (root->name == "apps") {
        LRRecommentAppListParseItem p(bytes);
        p.parse();
        for (auto& a : p.appList)
            std::printf(
                "LRRecommentAppItem ID=%lld ascIndex=%lld name=%s picUrl=%s downUrl=%s "
                "introducion=%s\n",
                static_cast<long long>(a->ID), static_cast<long long>(a->ascIndex),
                q(a->name).c_str(), q(a->picUrl).c_str(), q(a->downUrl).c_str(),
                q(a->introducion).c_str());
        return 0;
    }
    if (root->name == "msg") {
        LRBaseMPSItem m(bytes);
        m.parse();
        std::printf("LRBaseMPSItem mpsType=%d userID=%lld values=%lld messageText=%s\n",
                    m.mpsType.get(), static_cast<long long>(m.userID.get()),
                    static_cast<long long>(m.values.get()), q(m.messageText.get()).c_str());
        return 0;
    }
    // The login answer is recognised by a user_id element and not by its root name, so it is
    // tested last: a hall, apps or msg document that happens to contain one keeps its own reading.
    if (!root->elementsNamed("user_id", true).empty()) {
        LRParseTolviAmountItem p(bytes);
        p.parse();
        // The password itself stays out of the output; the line tells only whether one was parsed.
        std::printf("LRParseTolviAmountItem userName=%s password=%s\n", q(p.userName).c_str(),
                    p.password ? "(hidden)" : "nil");
        return 0;
    }
    std::fprintf(stderr, "driver util items: no item is built from <%s>\n", root->name.c_str());
    return 1;
}

// price and userDiv are cast to double to suit %g. The image path is a plain string, so it has no
// nil form and is printed without quotes.
void printGift(const LRGiftItem& g) {
    std::printf(
        "  LRGiftItem ID=%lld name=%s price=%g giftType=%d userDiv=%g unit=%s "
        "at_pic_md5=%s image=%s\n",
        static_cast<long long>(g.ID.get()), q(g.name.get()).c_str(),
        static_cast<double>(g.price.get()), g.giftType.get(), static_cast<double>(g.userDiv()),
        q(g.unit.get()).c_str(), q(g.at_pic_md5.get()).c_str(), g.giftImageURLPath().c_str());
}

// The list argument records which answer the user came from, since one class serves follows,
// visitors and praise. The text fields are plain strings, so there is no nil among them.
void printSpaceUser(const char* list, const LRPhotoUserItem& u) {
    std::printf(
        "LRPhotoUserItem list=%s space_uid=\"%s\" space_nick=\"%s\" space_acatar=\"%s\" "
        "isspace=%s space_rid=\"%s\" rose_amount=\"%s\"\n",
        list, u.space_uid.c_str(), u.space_nick.c_str(), u.space_acatar.c_str(),
        b(u.isspace).c_str(), u.space_rid.c_str(), u.rose_amount.c_str());
}

void printPhoto(const char* indent, const LRPhotoItem& p) {
    std::printf(
        "%sLRPhotoItem photo_id=\"%s\" album_id=\"%s\" photo_path=\"%s\" photo_time=\"%s\"\n",
        indent, p.photo_id.c_str(), p.album_id.c_str(), p.photo_path.c_str(), p.photo_time.c_str());
}

// An object with "msg" is a space answer and an array is taken entry by entry. Other JSON fails
// with 1, and that includes a single gift or room that is not wrapped in an array.
int jsonFile(const nlohmann::json& doc) {
    namespace mj = model::json;
    if (doc.is_object() && doc.contains("msg")) {
        const auto& msg = mj::member(doc, "msg");
        // The item built from each entry is a temporary that lives until the end of the full
        // expression, so the reference given to the printer is good for the call but must not be
        // kept.
        for (auto& e : mj::member(msg, "follows"))
            printSpaceUser("follows", *LRPhotoUserItem::fromFollowJson(e));
        for (auto& e : mj::member(msg, "visitors"))
            printSpaceUser("visitors", *LRPhotoUserItem::fromVisitorJson(e));
        for (auto& e : mj::member(msg, "photos")) printPhoto("", *LRPhotoItem::fromPhotoJson(e));
        for (auto& e : mj::member(msg, "dynamics")) {
            auto d = LRPhtotDynamicsItem::fromJson(e);
            std::printf(
                "LRPhtotDynamicsItem dinamic_type=%d dinamic_id=\"%s\" dinamic_time=\"%s\" "
                "cnum=\"%s\" pnum=\"%s\" ispraised=%s photos=%zu entry=%s\n",
                d->dinamic_type, d->dinamic_id.c_str(), d->dinamic_time.c_str(),
                d->dinamic_cnum.c_str(), d->dinamic_pnum.c_str(), b(d->ispraised).c_str(),
                d->dinamic_content.size(), d->dinamic_entryContent.dump().c_str());
            // The photos of a dynamics entry are indented under it, while those of the "photos"
            // list above start at the margin.
            for (auto& p : d->dinamic_content) printPhoto("  ", *p);
        }
        return 0;
    }
    if (!doc.is_array()) {
        std::fprintf(stderr, "driver util items: no item is built from this JSON\n");
        return 1;
    }
    // The kind is decided anew for each entry, so one array may mix gift categories, praise and
    // rooms.
    for (auto& e : doc) {
        // A skipped entry is only logged; the exit status stays 0.
        if (!e.is_object()) {
            RC_LOGW("driver util items: an entry that is no object is skipped");
            continue;
        }
        // The order of the tests matters. An entry with both category_id and user_id counts as a
        // gift category, and an object with none of the tested keys, even an empty one, is read as
        // a room.
        if (e.contains("category_id") || e.contains("gift_item")) {
            LRSourceGiftCategoryItem c;
            c.initWithDic(e);
            // Gifts are built and added one at a time; the count and the lines below come from
            // c.giftList(), so they show what the category holds and not what the JSON listed.
            for (auto& g : mj::member(e, "gift_item")) {
                auto gift = std::make_shared<LRGiftItem>();
                gift->initWithDic(g);
                c.addGiftItem(gift);
            }
            std::printf("LRSourceGiftCategoryItem ID=%lld name=%s giftCategoryType=%d gifts=%zu\n",
                        static_cast<long long>(c.ID.get()), q(c.name.get()).c_str(),
                        c.giftCategoryType.get(), c.giftList().size());
            for (auto& g : c.giftList()) printGift(*g);
        } else if (e.contains("user_id")) {
            printSpaceUser("praise", *LRPhotoUserItem::fromPraiseJson(e));
        } else {
            LRRoomItem r;
            r.initWithDic(e);
            printRoom("", r);
        }
    }
    return 0;
}

// The first byte that is not blank decides the format, not the file name. For "\n [1]" i is 2 and
// bytes[i] is '[', so the text goes to the JSON parser.
int runItems(const Args& args) {
    std::ifstream in(args.argument(0), std::ios::binary);
    if (!in) return args.failure("cannot read " + args.argument(0));
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string bytes = ss.str();
    size_t i = bytes.find_first_not_of(" \t\r\n");
    // An empty or blank file gives npos, which must be ruled out before bytes[i] is read; such a
    // file goes to the XML branch.
    if (i != std::string::npos && (bytes[i] == '{' || bytes[i] == '[')) {
        auto doc = platform::parseJsonText(bytes);
        // A parse failure arrives as a discarded value and not as an exception, so it has to be
        // checked before the document is used.
        if (doc.is_discarded()) {
            std::fprintf(stderr, "driver util items: not valid JSON\n");
            return 1;
        }
        return jsonFile(doc);
    }
    return xmlFile(bytes);
}

UtilCommandRegistration utilItemsRegistration({
    .name = "items",
    .summary = "a web answer parsed into model items",
    .about = "Parses a web answer (hall, apps, push or micro-blog login XML; gift, room, space "
             "or praise JSON) and prints its items, one line each.",
    .options = Options().argument("FILE", "the answer"),
    .run = runItems,
});

}  // namespace
}  // namespace driver
