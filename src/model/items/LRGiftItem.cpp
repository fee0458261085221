/*
 * Fills gifts from catalogue JSON, from an archive, or from an id with a name and price, and keeps
 * the gift list of a category. The JSON and archive readers reset the fields through initBase()
 * first, so values from an earlier load do not survive, while setId() changes just its three
 * fields. A category guards its list with its own lock and hands out copies of the vector, whose
 * elements are still the shared gifts.
 */
#include "model/items/LRGiftItem.h"

#include "model/items/ItemText.h"
#include "model/items/JsonValues.h"

namespace mj = model::json;

void LRGiftItem::initBase() {
    name.set(std::nullopt);
    ID.set(0);
    price.set(kDefaultPrice);
    giftType.set(1);
    imageString.set(std::nullopt);
    description.set(std::nullopt);
    unit.set(std::nullopt);
    jpoint.set(0);
    userDiv_.set(0.0f);
    at_pic_md5.set(std::nullopt);
}

void LRGiftItem::initWithDic(const nlohmann::json& d) {
    initBase();
    ID.set(mj::int64At(d, "gift_id"));
    price.set(mj::floatAt(d, "gift_price"));
    userDiv_.set(mj::floatAt(d, "div"));
    const int property = mj::intAt(d, "gift_property");
    // Values outside 2 to 6 fall back to 1: 4 stays 4, while 0 or 9 becomes 1.
    giftType.set(property >= 2 && property <= 6 ? property : 1);
    auto md5 = mj::stringOnly(mj::member(d, "at_pic_md5"));
    at_pic_md5.set(md5 ? *md5 : std::string("0"));
    imageString.set(mj::textAt(d, "gift_image"));
    unit.set(model::convertedText(mj::textAt(d, "gift_unit")));
    description.set(mj::textAt(d, "gift_desc"));
    name.set(model::convertedText(mj::textAt(d, "gift_name")));
}

void LRGiftItem::encodeWithCoder(platform::KeyedEncoder& c) const {
    c.encodeString("NAME", name.get());
    c.encodeString("at_pic_md5", at_pic_md5.get());
    c.encodeInt64("ID", ID.get());
}

void LRGiftItem::initWithCoder(const platform::KeyedDecoder& c) {
    initBase();
    name.set(c.decodeString("NAME"));
    at_pic_md5.set(c.decodeString("at_pic_md5"));
    ID.set(c.decodeInt64("ID"));
}

namespace {
// Registered during static initialisation, under the name archiveClassName() returns; the two must
// change together.
const platform::ArchiveClassRegistration giftArchive(
    "LRGiftItem", [](const platform::KeyedDecoder& c) -> std::shared_ptr<platform::Archivable> {
        auto g = std::make_shared<LRGiftItem>();
        g->initWithCoder(c);
        return g;
    });
}  // namespace

void LRGiftItem::setId(int64_t id, model::OptionalText giftName, int giftPrice) {
    ID.set(id);
    name.set(std::move(giftName));
    price.set(static_cast<float>(giftPrice));
}

std::string LRGiftItem::giftImageDocPath() const {
    return std::to_string(ID.get()) + "_a_t.png";
}

std::string LRGiftItem::giftImageURLPath() const {
    // With the prefix "p/" and ID 12 this gives "p/12_a_t.png"; without a prefix just the file
    // name is left.
    return model::textOrEmpty(imageString.get()) + std::to_string(ID.get()) + "_a_t.png";
}

void LRSourceGiftCategoryItem::initWithDic(const nlohmann::json& d) {
    name.set(model::convertedText(mj::textAt(d, "category_name")));
    setGiftList({});
    ID.set(mj::int64At(d, "category_id"));
    giftCategoryType.set(mj::intAt(d, "category_type"));
}

std::vector<std::shared_ptr<LRGiftItem>> LRSourceGiftCategoryItem::giftList() const {
    platform::MutexLock lock(giftListLock_);
    return giftList_;
}

void LRSourceGiftCategoryItem::setGiftList(std::vector<std::shared_ptr<LRGiftItem>> gifts) {
    platform::MutexLock lock(giftListLock_);
    giftList_ = std::move(gifts);
}

void LRSourceGiftCategoryItem::addGiftItem(std::shared_ptr<LRGiftItem> gift) {
    // Null gifts are refused here, whereas setGiftList() stores its vector as given.
    if (!gift) return;
    platform::MutexLock lock(giftListLock_);
    giftList_.push_back(std::move(gift));
}
