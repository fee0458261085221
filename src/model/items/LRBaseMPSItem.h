// One push-server message, parsed from the XML text the push client delivers
// (handed over as UTF-8 bytes):
//   <msg_type>2</msg_type> <msg_text>...</msg_text>           a text notice
//   <msg_type>4</msg_type> <src_id>77</src_id> <gain_value>10</gain_value>
// "msg_type" must come before the other elements; types 0 to 5 are taken,
// others leave the type 0.
//
// Threads: made and parsed on one thread, then read.
#pragma once

#include <cstdint>
#include <string>

#include "model/items/LRBaseItem.h"

class LRBaseMPSItem : public LRBaseItem {
  public:
    static constexpr int kTextNotice = 2;
    static constexpr int kCurrencyGain = 4;

    LRBaseMPSItem() = default;
    explicit LRBaseMPSItem(std::string data) : LRBaseItem(std::move(data)) {}

    model::Property<int> mpsType{0};
    model::Property<int64_t> userID{0};
    model::Property<int64_t> values{0};
    model::Property<model::OptionalText> messageText;

    void parserFoundCharacters(const std::string& text) override;
};
