// The gift catalogue, the stored gift pictures and the rooms recommended
// with the media-server answer.
#include "model/current/LRCurrentRoomItem.h"
#include "model/current/RoomListLock.h"
#include "model/items/ItemText.h"
#include "model/items/JsonValues.h"
#include "model/utility/LRUitily.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Value.h"

namespace mj = model::json;
using model::RoomListLock;

// Replaces the gift catalogue from parsed JSON, answers lookups in it, and drops stored gift
// entries whose picture has changed. The setter builds the new category list privately, swaps it
// in under sourceGiftListLock, and only then runs updateLocalGiftList, which reads the catalogue
// back through the same lock. Lookups work on a flattened snapshot, so they hold no lock while
// comparing gifts. The recommended rooms follow the same pattern: build first, then swap under
// their own lock.
void LRCurrentRoomItem::setSourceGiftListWithXMLData(const nlohmann::json& categories) {
    setSourceGiftListWithXMLData(categories, LRUitily::defaultUitily());
}

// A refused answer leaves the previous catalogue and the success flag as they were. Within an
// accepted one, categories and gifts that are not objects are skipped and the rest are kept.
void LRCurrentRoomItem::setSourceGiftListWithXMLData(const nlohmann::json& categories,
                                                     LRUitily& utility) {
    if (!categories.is_array()) {
        platform::logf(platform::LogLevel::Error,
                       "LRCurrentRoomItem::setSourceGiftListWithXMLData: not a list of categories");
        return;
    }
    GiftCategoryList list;
    for (const auto& dic : categories) {
        if (!dic.is_object()) {
            platform::logf(platform::LogLevel::Warn,
                           "LRCurrentRoomItem::setSourceGiftListWithXMLData: a category that is "
                           "no object is skipped");
            continue;
        }
        auto category = std::make_shared<LRSourceGiftCategoryItem>();
        category->initWithDic(dic);
        const auto& items = mj::member(dic, "gift_item");
        // One gift may come as a lone object rather than a list of one.
        auto addGift = [&](const nlohmann::json& g) {
            if (!g.is_object()) return;
            auto gift = std::make_shared<LRGiftItem>();
            gift->initWithDic(g);
            category->addGiftItem(std::move(gift));
        };
        if (items.is_array())
            for (const auto& g : items) addGift(g);
        else
            addGift(items);
        list.push_back(std::move(category));
    }
    {
        // This block must end before updateLocalGiftList runs, because that call takes
        // sourceGiftListLock again through combineGiftCategoryList.
        RoomListLock l(sourceGiftListLock, "sourceGiftListLock");
        sourceGiftList_ = std::move(list);
    }
    isSucGetGiftList.set(true);
    updateLocalGiftList(utility);
}

// Copies the list of pointers, not the categories, so a later swap does not disturb the caller but
// the category objects are shared.
std::optional<LRCurrentRoomItem::GiftCategoryList> LRCurrentRoomItem::sourceGiftList() const {
    RoomListLock l(sourceGiftListLock, "sourceGiftListLock");
    return sourceGiftList_;
}

// Gifts come in category order, and one listed in two categories appears twice. The result is
// empty both without a catalogue and with one that has no gifts.
LRCurrentRoomItem::GiftList LRCurrentRoomItem::combineGiftCategoryList() const {
    GiftList all;
    const auto categories = sourceGiftList();
    if (!categories) return all;
    for (const auto& c : *categories) {
        auto gifts = c->giftList();
        all.insert(all.end(), gifts.begin(), gifts.end());
    }
    return all;
}

// Returns the first match in category order. Each call builds the flattened list anew, so a caller
// looking up many ids does better to fetch combineGiftCategoryList once.
std::shared_ptr<LRGiftItem> LRCurrentRoomItem::giftItemWithId(int64_t giftID) const {
    for (const auto& g : combineGiftCategoryList())
        if (g->ID.get() == giftID) return g;
    return nullptr;
}

// A stored gift whose picture digest differs from the catalogue's has an old
// picture: the file is deleted and the entry dropped. A file that is not there
// (or cannot be deleted) keeps its entry.
void LRCurrentRoomItem::updateLocalGiftList(LRUitily& utility) const {
    auto stored = utility.localGiftList();
    if (!stored || !stored->array()) return;
    // Works on a copy; the stored list is replaced only by the save at the end.
    platform::Value::Array entries = *stored->array();
    const GiftList catalogue = combineGiftCategoryList();
    bool changed = false;
    // The index moves on only when nothing was erased: dropping entry 1 of three moves entry 2
    // into its place, and that one must be checked next.
    for (size_t i = 0; i < entries.size();) {
        auto local = entries[i].object<LRGiftItem>();
        bool removed = false;
        // An entry that holds no gift object is left in place.
        if (local) {
            for (const auto& gift : catalogue) {
                if (gift->ID.get() != local->ID.get()) continue;
                // A matching digest does not end the search, as the same id may occur again in the
                // catalogue with another digest.
                if (gift->at_pic_md5.get() == local->at_pic_md5.get()) continue;
                const std::string file = gift->giftImageDocPath();
                if (utility.PathAtDocument(file) && utility.deleteFileAtDocmuent(file)) {
                    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
                    removed = changed = true;
                    break;
                }
            }
        }
        if (!removed) ++i;
    }
    // Avoids rewriting the stored list when every entry was kept.
    if (!changed) return;
    if (entries.empty()) {
        // Saving through recodeGiftListAtDocuments skips an empty list, which
        // would leave the dropped entries stored; write the empty list itself.
        utility.recodeListAtDocuments(platform::Value(platform::Value::Array{}),
                                      LRUitily::kPathGiftList);
    } else {
        utility.recodeGiftListAtDocuments(platform::Value(std::move(entries)));
    }
}

// A null pointer keeps the current rooms, but an empty list of elements replaces them with none.
void LRCurrentRoomItem::setMediaRecommentListWithList(const model::XmlElementList* elements) {
    if (!elements) return;
    RoomList rooms;
    for (const auto& e : *elements) {
        if (!e) continue;
        const int64_t id = mj::int64Value(e->attributeText("id"));
        if (id <= 0) continue;
        auto room = std::make_shared<LRRoomItem>();
        room->ID.set(id);
        room->name.set(model::convertedText(e->attribute("name")));
        room->curUser.set(mj::intValue(e->attributeText("usercount")));
        room->port.set(mj::intValue(e->attributeText("port")));
        room->ipString.set(e->attributeText("ip"));
        room->picURL.set(e->attributeText("pic"));
        rooms.push_back(std::move(room));
    }
    // Taken only after the rooms are complete, so readers see either the old list or the whole new
    // one.
    RoomListLock l(meadiaRecommnetListLock, "meadiaRecommnetListLock");
    meadiaRecommnetList_ = std::move(rooms);
}

// The vector is a copy, while the room objects in it are shared with the room's own list.
LRCurrentRoomItem::RoomList LRCurrentRoomItem::meadiaRecommnetList() const {
    RoomListLock l(meadiaRecommnetListLock, "meadiaRecommnetListLock");
    return meadiaRecommnetList_;
}
