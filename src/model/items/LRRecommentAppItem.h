// The recommended-apps page: one entry, and the parser of the answer
//   <apps><app id="3" asc="1"><app_name>..</app_name><pic_url>..</pic_url>
//        <down_url>..</down_url><intro>..</intro></app>...</apps>
// and the parser of the micro-blog login answer (<user_id>, <password>).
//
// Threads: one thread at a time; plain members.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/items/ItemConventions.h"
#include "model/items/LRBaseItem.h"

class LRRecommentAppItem : public LRBaseItem {
  public:
    int64_t ID = 0;
    int64_t ascIndex = 0;  // sort key
    model::OptionalText name;
    model::OptionalText picUrl;
    model::OptionalText downUrl;
    model::OptionalText introducion;

    // The attributes of an "app" element: "id", "asc".
    void initWithDic(const model::XmlAttributes& attributes);
    // Ascending ascIndex.
    model::Ordering sorAppListSelector(const LRRecommentAppItem& other) const;
    std::string description() const;
};

class LRRecommentAppListParseItem : public LRBaseItem {
  public:
    using LRBaseItem::LRBaseItem;
    // Made by the first completed entry.
    std::vector<std::shared_ptr<LRRecommentAppItem>> appList;
    std::shared_ptr<LRRecommentAppItem> recommentAppItem;  // the entry being parsed

    void parserDidStartElement(const std::string& name,
                               const model::XmlAttributes& attributes) override;
    void parserDidEndElement(const std::string& name) override;
    void parserFoundCharacters(const std::string& text) override;
};

// The micro-blog login answer: the user id and a password. The password is
// registered with the log as a secret as soon as it is read.
class LRParseTolviAmountItem : public LRBaseItem {
  public:
    using LRBaseItem::LRBaseItem;
    model::OptionalText userName;
    model::OptionalText password;

    void parserFoundCharacters(const std::string& text) override;
};
