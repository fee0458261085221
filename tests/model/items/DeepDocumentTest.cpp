// Deep XML: the reader refuses nesting past its limit, every item parser
// survives 200,000 levels, and a deep element tree is walked and freed
// without recursion (on a thread with a small stack, where recursion would
// overflow within a few thousand levels).
#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>
#include <memory>
#include <string>

#include "model/items/LRBaseItem.h"
#include "model/items/LRBaseMPSItem.h"
#include "model/items/LRRecommentAppItem.h"
#include "model/items/XmlElement.h"

namespace {

constexpr size_t kDeep = 200000;

std::string nestedXml(size_t depth) {
    std::string s;
    s.reserve(depth * 7);
    for (size_t i = 0; i < depth; ++i) s += "<n>";
    for (size_t i = 0; i < depth; ++i) s += "</n>";
    return s;
}

// Runs fn on a thread of its own with a 256 KiB stack.
void onSmallStack(const std::function<void()>& fn) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 256 * 1024);
    pthread_t thread;
    auto* job = new std::function<void()>(fn);
    ASSERT_EQ(
        pthread_create(
            &thread, &attr,
            [](void* p) -> void* {
                std::unique_ptr<std::function<void()>> f(static_cast<std::function<void()>*>(p));
                (*f)();
                return nullptr;
            },
            job),
        0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

TEST(DeepXml, TheLimitIsReadAndOneLevelMoreIsNot) {
    auto root = model::parseXmlDocument(nestedXml(LRBaseItem::kMaxElementDepth));
    ASSERT_TRUE(root);
    EXPECT_EQ(root->elementsNamed("n", true).size(), size_t(LRBaseItem::kMaxElementDepth - 1));
    EXPECT_FALSE(model::parseXmlDocument(nestedXml(LRBaseItem::kMaxElementDepth + 1)));
}

struct ItemParser {
    const char* name;
    std::function<bool(const std::string&)> parse;
};

const ItemParser kParsers[] = {
    {"ElementTree", [](const std::string& d) { return model::parseXmlDocument(d) != nullptr; }},
    {"PushMessage", [](const std::string& d) { return LRBaseMPSItem(d).parse(); }},
    {"RecommendedApps",
     [](const std::string& d) { return LRRecommentAppListParseItem(d).parse(); }},
    {"TolviLogin", [](const std::string& d) { return LRParseTolviAmountItem(d).parse(); }},
};

class DeepXmlItem : public ::testing::TestWithParam<ItemParser> {};

TEST_P(DeepXmlItem, RefusesTwoHundredThousandLevels) {
    const std::string deep = nestedXml(kDeep);
    bool parsed = true;
    onSmallStack([&] { parsed = GetParam().parse(deep); });
    EXPECT_FALSE(parsed);
    // The thread's reader is whole again for the next answer.
    EXPECT_TRUE(GetParam().parse("<app><app_name>a</app_name></app>"));
}

INSTANTIATE_TEST_SUITE_P(Items, DeepXmlItem, ::testing::ValuesIn(kParsers),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DeepXml, ADeepTreeIsWalkedAndFreedWithoutRecursion) {
    size_t found = 0;
    onSmallStack([&] {
        auto root = std::make_shared<model::XmlElement>();
        root->name = "r";
        model::XmlElement* at = root.get();
        for (size_t i = 0; i < kDeep; ++i) {
            auto c = std::make_shared<model::XmlElement>();
            c->name = i % 2 ? "a" : "b";
            at->children.push_back(c);
            at = c.get();
        }
        // A subtree still held elsewhere outlives its parent.
        auto kept = root->children[0]->children[0];
        found = root->elementsNamed("a", true).size();
        root.reset();
        EXPECT_EQ(kept->elementsNamed("b", true).size(), kDeep / 2 - 1);
    });
    EXPECT_EQ(found, kDeep / 2);
}

// A malformed, a stopped and a refused document leave the thread's parser
// ready: the next document reads whole, with its own events.
class Names : public LRBaseItem {
  public:
    using LRBaseItem::LRBaseItem;
    std::string names;
    bool stopAtB = false;
    void parserDidStartElement(const std::string& name, const model::XmlAttributes& a) override {
        LRBaseItem::parserDidStartElement(name, a);
        names += name;
        if (stopAtB && name == "b") stop();
    }
};

TEST(DeepXml, EveryFailureLeavesTheNextParseWhole) {
    for (int round = 0; round < 3; ++round) {
        EXPECT_FALSE(Names("<a><b></a>").parse());
        Names stopped("<a><b/><c/></a>");
        stopped.stopAtB = true;
        EXPECT_FALSE(stopped.parse());
        EXPECT_EQ(stopped.names, "ab");
        EXPECT_FALSE(Names(nestedXml(LRBaseItem::kMaxElementDepth + 1)).parse());
        Names good("<a x='1'><b/><c>t</c></a>");
        ASSERT_TRUE(good.parse());
        EXPECT_EQ(good.names, "abc");
    }
}

}  // namespace
