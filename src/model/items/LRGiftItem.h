// One gift of the room's gift catalogue, from the gift-list JSON, and one
// category of that catalogue.
//
// Threads: the current room builds the catalogue (its own thread); screens
// read gifts on the main thread. Fields are Properties.
#pragma once

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "model/items/ItemConventions.h"
#include "model/items/LRBaseItem.h"
#include "platform/foundation/KeyedArchive.h"

// Archive ("LRGiftItem"): "NAME", "at_pic_md5", "ID"; a decoded gift has the
// initial price (100) and type (1) until the catalogue is loaded again.
class LRGiftItem : public LRBaseItem, public platform::Archivable {
  public:
    static constexpr float kDefaultPrice = 100.0f;

    LRGiftItem() { initBase(); }
    void initBase();

    model::Property<model::OptionalText> name;  // converted by language
    model::Property<int64_t> ID{0};
    model::Property<float> price{kDefaultPrice};
    model::Property<int> giftType{1};                  // gift property, 1 to 6
    model::Property<model::OptionalText> imageString;  // URL prefix of its pictures
    model::Property<model::OptionalText> description;
    model::Property<model::OptionalText> unit;  // counting word, converted
    model::Property<int> jpoint{0};
    // Share of the price the receiver gains; only initWithDic() sets it.
    float userDiv() const { return userDiv_.get(); }
    model::Property<model::OptionalText> at_pic_md5;  // "0" when the answer has none

    // One gift object of the gift-list JSON.
    void initWithDic(const nlohmann::json& dic);
    void setId(int64_t id, model::OptionalText giftName, int giftPrice);

    std::string archiveClassName() const override { return "LRGiftItem"; }
    void encodeWithCoder(platform::KeyedEncoder& coder) const override;
    void initWithCoder(const platform::KeyedDecoder& coder);

    std::string giftImageDocPath() const;  // "<id>_a_t.png" in Documents
    std::string giftImageURLPath() const;  // imageString + "<id>_a_t.png"

  private:
    model::Property<float> userDiv_{0.0f};
};

class LRSourceGiftCategoryItem : public LRBaseItem {
  public:
    model::Property<int64_t> ID{0};
    model::Property<model::OptionalText> name;
    model::Property<int> giftCategoryType{1};

    // The category's gifts (a copy of the list); the current room fills it.
    std::vector<std::shared_ptr<LRGiftItem>> giftList() const;
    void setGiftList(std::vector<std::shared_ptr<LRGiftItem>> gifts);
    void addGiftItem(std::shared_ptr<LRGiftItem> gift);

    // One category object: name (converted), id, type; an empty gift list.
    void initWithDic(const nlohmann::json& dic);

  private:
    mutable platform::Mutex giftListLock_;
    std::vector<std::shared_ptr<LRGiftItem>> giftList_ GUARDED_BY(giftListLock_);
};
