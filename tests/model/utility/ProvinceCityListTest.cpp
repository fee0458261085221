// The two built-in province and city lists: 34 provinces with 479 cities and
// districts, the traditional list the simplified one converted name by name,
// both in one order.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "model/text/CodeTables.h"
#include "model/text/LanguageConversion.h"
#include "platform/foundation/TextCodec.h"

namespace {

using Json = nlohmann::ordered_json;
using Province = std::pair<std::string, std::vector<std::string>>;

std::vector<Province> readList(const char* file) {
    std::ifstream in(std::string(RC_SOURCE_DIR "/resources/") + file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    Json doc = Json::parse(text.str(), nullptr, false);
    std::vector<Province> list;
    if (doc.is_discarded() || !doc.contains("data") || !doc["data"].is_array()) return list;
    for (const Json& entry : doc["data"]) {
        if (!entry.is_object() || entry.size() != 1) return {};
        auto first = entry.begin();
        list.emplace_back(first.key(), first.value().get<std::vector<std::string>>());
    }
    return list;
}

const std::vector<Province>& simplified() {
    static const auto list = readList("LRProvinceCity_zh-Hans.json");
    return list;
}

const std::vector<Province>& traditional() {
    static const auto list = readList("LRProvinceCity_zh-Hant.json");
    return list;
}

// Prefecture-level divisions (with the county-level ones governed straight
// from the province), the districts and counties of the municipalities, the
// cities and counties of Taiwan, the regions of Hong Kong and Macau.
struct ProvinceCount {
    const char* name;
    size_t cities;
};
constexpr ProvinceCount kCounts[] = {
    {"北京市", 16},         {"天津市", 16},        {"上海市", 16},        {"重庆市", 38},
    {"河北省", 11},         {"山西省", 11},        {"辽宁省", 14},        {"吉林省", 9},
    {"黑龙江省", 13},       {"江苏省", 13},        {"浙江省", 11},        {"安徽省", 16},
    {"福建省", 9},          {"江西省", 11},        {"山东省", 16},        {"河南省", 18},
    {"湖北省", 17},         {"湖南省", 14},        {"广东省", 21},        {"海南省", 19},
    {"四川省", 21},         {"贵州省", 9},         {"云南省", 16},        {"陕西省", 10},
    {"甘肃省", 14},         {"青海省", 8},         {"台湾省", 22},        {"内蒙古自治区", 12},
    {"广西壮族自治区", 14}, {"西藏自治区", 7},     {"宁夏回族自治区", 5}, {"新疆维吾尔自治区", 26},
    {"香港特别行政区", 3},  {"澳门特别行政区", 3},
};

TEST(ProvinceCityList, ThirtyFourProvincesWith479Places) {
    for (const auto* list : {&simplified(), &traditional()}) {
        ASSERT_EQ(list->size(), 34u);
        size_t places = 0;
        for (const auto& [name, cities] : *list) places += cities.size();
        EXPECT_EQ(places, 479u);
    }
}

TEST(ProvinceCityList, EachProvinceHoldsItsCount) {
    ASSERT_EQ(simplified().size(), std::size(kCounts));
    for (size_t i = 0; i < std::size(kCounts); ++i) {
        EXPECT_EQ(simplified()[i].first, kCounts[i].name) << i;
        EXPECT_EQ(simplified()[i].second.size(), kCounts[i].cities) << kCounts[i].name;
        ASSERT_LT(i, traditional().size());
        EXPECT_EQ(traditional()[i].second.size(), kCounts[i].cities) << kCounts[i].name;
    }
}

TEST(ProvinceCityList, NoPlaceTwiceInAProvince) {
    for (const auto* list : {&simplified(), &traditional()})
        for (const auto& [name, cities] : *list)
            for (size_t a = 0; a < cities.size(); ++a)
                for (size_t b = a + 1; b < cities.size(); ++b)
                    EXPECT_NE(cities[a], cities[b]) << name;
}

// The traditional list is the simplified one converted, name by name, so the
// same index is the same place in both.
TEST(ProvinceCityList, TraditionalIsTheConvertedSimplifiedInTheSameOrder) {
    ASSERT_EQ(simplified().size(), traditional().size());
    for (size_t i = 0; i < simplified().size(); ++i) {
        const auto& [hans, hansCities] = simplified()[i];
        const auto& [hant, hantCities] = traditional()[i];
        EXPECT_EQ(model::gbToBig5PlaceName(hans), hant);
        ASSERT_EQ(hansCities.size(), hantCities.size()) << hans;
        for (size_t c = 0; c < hansCities.size(); ++c) {
            EXPECT_EQ(model::gbToBig5PlaceName(hansCities[c]), hantCities[c]);
            // And back: no simplified character is left in the traditional
            // name, and no character was turned into an unrelated one.
            EXPECT_EQ(model::big5ToGb(hantCities[c]), hansCities[c]);
        }
        EXPECT_EQ(model::big5ToGb(hant), hans);
    }
}

// Every character of the simplified names is one the tables know: a GB2312
// ideograph with a Big5 entry, or one written alike in both scripts that
// Big5 lacks (傈 of 傈僳族, 氹 of 氹仔), which the conversion keeps.
TEST(ProvinceCityList, TheTablesKnowEveryCharacter) {
    const std::string sameInBoth = "傈氹";
    for (const auto& [name, cities] : simplified()) {
        std::vector<std::string> names = cities;
        names.push_back(name);
        for (const std::string& text : names) {
            for (size_t i = 0; i < text.size();) {
                size_t start = i;
                platform::nextCodePoint(text, &i);
                std::string one = text.substr(start, i - start);
                if (sameInBoth.find(one) != std::string::npos) {
                    EXPECT_EQ(model::gbToBig5(one), one);
                    continue;
                }
                auto gb = platform::fromUtf8Strict(one, "GB2312");
                ASSERT_TRUE(gb && gb->size() == 2) << one << " in " << text;
                long index = model::GbPairIndex(*gb);
                ASSERT_GE(index, 0);
                EXPECT_NE(model::kGbToBig5Table[index], model::kUnmappedCode)
                    << one << " in " << text;
            }
        }
    }
}

}  // namespace
