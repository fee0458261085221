// The event parser: whole texts, attributes, malformed input, stop, and no
// entity expansion or external loading.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/items/LRBaseItem.h"
#include "model/items/XmlElement.h"

namespace {

// Turns the callbacks into a flat list of strings that a test can compare in one step.
class Recorder : public LRBaseItem {
  public:
    using LRBaseItem::LRBaseItem;
    std::vector<std::string> events;
    std::string stopAt;

    // The base class runs first so that its state is up to date when the event is recorded.
    // Stopping from inside the callback is how a test ends the parse midway.
    void parserDidStartElement(const std::string& name, const model::XmlAttributes& a) override {
        LRBaseItem::parserDidStartElement(name, a);
        std::string e = "<" + name;
        for (auto& [k, v] : a) e += " " + k + "=" + v;
        events.push_back(e + ">");
        if (name == stopAt) stop();
    }
    void parserDidEndElement(const std::string& name) override {
        // The event is recorded before the base class handles the end, after which no element name
        // may remain.
        events.push_back("</" + name + ">");
        LRBaseItem::parserDidEndElement(name);
        EXPECT_FALSE(elementName().has_value());
    }
    void parserFoundCharacters(const std::string& text) override {
        events.push_back(model::textOrEmpty(elementName()) + ":" + text);
    }
};

TEST(LRBaseItem, TextSplitByEntitiesArrivesWhole) {
    Recorder r("<a x=\"1 &amp; 2\"><b>A &amp; B &lt;c&gt; &#x4E2D;</b><c/></a>");
    ASSERT_TRUE(r.parse());
    std::vector<std::string> want = {"<a x=1 & 2>", "<b>", "b:A & B <c> 中", "</b>", "<c>",
                                     "</c>",        "</a>"};
    EXPECT_EQ(r.events, want);
}

TEST(LRBaseItem, TextAcrossFeedBuffersArrivesWhole) {
    // Longer than one 64 KiB feed of the parser.
    std::string big(200000, 'x');
    // The odd letter lies beyond the first 65,536 bytes, so lost or swapped pieces would change
    // the text. The five events are two starts, one text and two ends.
    big[70000] = 'y';
    Recorder r("<a><t>" + big + "</t></a>");
    ASSERT_TRUE(r.parse());
    ASSERT_EQ(r.events.size(), 5u);
    EXPECT_EQ(r.events[2], "t:" + big);
}

TEST(LRBaseItem, MalformedAndEmptyDocumentsFail) {
    for (const char* doc :
         {"", "<a><b></a>", "not xml", "<a>&undefined;</a>", "<a x='1' x='2'/>"}) {
        Recorder r(doc);
        EXPECT_FALSE(r.parse()) << doc;
    }
}

TEST(LRBaseItem, StopEndsTheParse) {
    Recorder r("<a><b>1</b><c>2</c><d>3</d></a>");
    r.stopAt = "c";
    // A stopped parse reports false even though the document is well formed, and not even the text
    // of the stopping element arrives.
    EXPECT_FALSE(r.parse());
    EXPECT_EQ(r.events.back(), "<c>");
}

TEST(LRBaseItem, EntitiesAreNotExpandedAndNothingIsLoaded) {
    const std::string doc =
        "<?xml version=\"1.0\"?>\n"
        "<!DOCTYPE a [<!ENTITY x SYSTEM \"file:///etc/passwd\"><!ENTITY y \"expanded\">]>\n"
        "<a><b>&x;</b><c>&y;</c></a>";
    Recorder r(doc);
    // The result is ignored because either outcome is acceptable; what counts is that neither
    // entity's content shows up in an event.
    r.parse();
    for (auto& e : r.events) {
        EXPECT_EQ(e.find("root:"), std::string::npos) << e;
        EXPECT_EQ(e.find("expanded"), std::string::npos) << e;
    }
}

TEST(LRBaseItem, ParsesAgainWithFreshState) {
    Recorder r("<a><b>1</b></a>");
    ASSERT_TRUE(r.parse());
    r.events.clear();
    ASSERT_TRUE(r.parse());
    // Five events again mean that nothing was left over from the first pass.
    EXPECT_EQ(r.events.size(), 5u);
}

// Text on both sides of a child is joined, so "t<k/>u" gives "tu". By default just direct children
// are searched, which finds two; the deep search also finds the one inside m. A missing attribute
// reads as "", and an unclosed document gives no tree.
TEST(XmlElement, BuildsTheTree) {
    auto root =
        model::parseXmlDocument("<r><n id=\"1\">t<k/>u</n><n id=\"2\"/><m><n id=\"3\"/></m></r>");
    ASSERT_TRUE(root);
    auto ns = root->elementsNamed("n");
    ASSERT_EQ(ns.size(), 2u);
    EXPECT_EQ(ns[0]->attributeText("id"), "1");
    EXPECT_EQ(ns[0]->text, "tu");
    EXPECT_EQ(root->elementsNamed("n", true).size(), 3u);
    EXPECT_EQ(ns[1]->attributeText("missing"), "");
    EXPECT_FALSE(model::parseXmlDocument("<r>"));
}

}  // namespace
