// The journey's data and its judge: every step's road exists and every
// step can be judged; a step holds or fails on a hand-made view tree as it
// should; the tap target is the topmost visible view with the text; the
// pixel check sees a change only inside the frames; and the control channel
// answers each request line in order, once, even for a line too long.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/hall/login/LRLogInViewController.h"
#include "app/shell/LRJourney.h"
#include "app/shell/LRJourneyControl.h"
#include "app/shell/LRJourneyRoads.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/gfx/CairoContext.h"

// A namespace of its own: the shell tests compile in unity batches.
namespace journeycheck {

using nlohmann::json;

// The names seen so far pile up in a list and each step is counted against it before it joins, so
// a repeated name is reported at the second step that carries it.
TEST(JourneySteps, RoadsExistNamesAreFreeAndTheEndIsTheExit) {
    const auto roads = journeyRoadNames();
    std::vector<std::string> names;
    for (const LRJourneyStep& s : journeySteps()) {
        SCOPED_TRACE(s.name);
        if (s.act == LRJourneyAct::Road) {
            EXPECT_NE(std::find(roads.begin(), roads.end(), s.arg), roads.end()) << s.arg;
        }
        // An act other than Nothing needs something to act on: a road, a target or the text to
        // type.
        if (s.act != LRJourneyAct::Nothing) {
            EXPECT_FALSE(s.arg.empty());
        }
        EXPECT_EQ(std::count(names.begin(), names.end(), s.name), 0) << "twice";
        names.push_back(s.name);
    }
    // This has to be an assertion that ends the test, since back() on an empty list is undefined.
    ASSERT_FALSE(journeySteps().empty());
    EXPECT_TRUE(journeySteps().back().exits);
    // Exactly one exit step, together with the last step being one, means that no earlier step can
    // end the journey.
    EXPECT_EQ(std::count_if(journeySteps().begin(), journeySteps().end(),
                            [](const LRJourneyStep& s) { return s.exits; }),
              1);
}

// Text typed into the login page's password field (the field the step
// before left taking the keys) is secret, and every report of its step
// shows bullets, a bullet a character, never the text.
TEST(JourneySteps, APasswordTypedIsReportedAsBullets) {
    // The field is spelled as a step's focused target spells it, so the two strings can be
    // compared directly.
    const std::string passwordField =
        "tag:" + std::to_string(LRLogInViewController::kPasswordFieldTag);
    const auto& steps = journeySteps();
    int secrets = 0;
    for (size_t i = 0; i < steps.size(); ++i) {
        const LRJourneyStep& s = steps[i];
        SCOPED_TRACE(s.name);
        if (s.act != LRJourneyAct::Type) {
            EXPECT_FALSE(s.secret);
            continue;
        }
        // The expected secrecy comes from the step before: what it left focused is where this text
        // goes. The check on i keeps a Type in first place from reading before the list; such a
        // step must not be secret.
        EXPECT_EQ(s.secret, i > 0 && steps[i - 1].focused == passwordField);
        if (!s.secret) {
            EXPECT_EQ(describeAct(s), "type " + s.arg);
            continue;
        }
        ++secrets;
        std::string bullets;
        // size() counts bytes, so this gives a bullet a character as long as the typed password is
        // plain ASCII.
        for (size_t c = 0; c < s.arg.size(); ++c) bullets += "\u25CF";
        EXPECT_EQ(journeyShownArg(s), bullets);
        EXPECT_EQ(describeAct(s), "type " + bullets);
        EXPECT_EQ(describeAct(s).find(s.arg), std::string::npos);
    }
    // The login, and the login again after logging out.
    EXPECT_EQ(secrets, 2);
}

// An empty text leaves the key out altogether, so the tree also holds views that have no text
// entry, not just an empty one.
json view(const char* cls, std::vector<double> frame, const char* text, bool visible = true) {
    json v = {{"class", cls}, {"frame", frame}, {"visible", visible}};
    if (*text) v["text"] = text;
    return v;
}

json tagged(json v, int tag) {
    v["tag"] = tag;
    return v;
}

json playing(json v, bool on) {
    v["playing"] = on;
    return v;
}

// The order of the views is the drawing order, later ones on top, and the tests below lean on it.
// The button and the label reading "进入" overlap with the label above, and the button must stay at
// index 2 for the focus test. A visible view added at the end can change which one is topmost.
json hallTree() {
    return {{"front", "Hall"},
            {"frontClass", "LRStubRoadScreen"},
            {"loggedIn", true},
            {"inRoom", false},
            {"views",
             {view("Window", {0, 0, 1024, 768}, ""), view("Label", {20, 344, 984, 40}, "大厅 Hall"),
              view("Button", {100, 100, 80, 40}, "进入"), view("Label", {110, 110, 60, 20}, "进入"),
              view("Label", {500, 500, 60, 20}, "隐藏", false),
              view("LRVideoTile", {0, 0, 0, 0}, "", true),
              playing(view("LRShowVideoView", {200, 200, 160, 120}, ""), true),
              playing(view("LRShowVideoView", {400, 200, 160, 120}, ""), false),
              tagged(view("Button", {900, 700, 100, 60}, ""), 80008),
              tagged(view("Button", {10, 10, 30, 30}, "", false), 80009)}}};
}

// The misses are the exact messages expected, in order; an empty list means the step holds.
struct MissCase {
    const char* what;
    LRJourneyStep step;
    std::vector<std::string> misses;
};

// Whatever is left empty here asks for nothing: with an empty screen name, for instance, a missing
// text is the only miss reported. Each case can so test one condition alone.
LRJourneyStep make(std::string screen, std::vector<std::string> texts,
                   std::vector<std::string> gone = {}) {
    LRJourneyStep s;
    s.name = "x";
    s.screen = std::move(screen);
    s.texts = std::move(texts);
    s.gone = std::move(gone);
    return s;
}

// GoogleTest finds this by argument-dependent lookup and prints the case's name in a failure
// instead of the raw bytes of the struct.
void PrintTo(const MissCase& c, std::ostream* os) {
    *os << c.what;
}

class JourneyMisses : public ::testing::TestWithParam<MissCase> {};

TEST_P(JourneyMisses, OnAHandMadeTree) {
    EXPECT_EQ(journeyMisses(GetParam().step, hallTree()), GetParam().misses);
}

// The hand-made tree is logged in and not in a room, so (true, false) holds while (false, true)
// misses on both counts.
LRJourneyStep withLogin(bool in, std::optional<bool> room = std::nullopt) {
    LRJourneyStep s = make("", {});
    s.loggedIn = in;
    s.inRoom = room;
    return s;
}

// No count is set here, and the expected message then asks for one playing view.
LRJourneyStep moving(std::string cls) {
    LRJourneyStep s = make("", {});
    s.moving = std::move(cls);
    return s;
}

// The tree has two LRShowVideoView tiles of which one plays, so a count of 1 holds and a count of
// 2 misses. The message names the number asked for, not the number found.
LRJourneyStep movingCount(std::string cls, int count) {
    LRJourneyStep s = moving(std::move(cls));
    s.movingCount = count;
    return s;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JourneyMisses,
    ::testing::Values(
        MissCase{"holds", make("Hall", {"大厅 Hall", "进入"}), {}},
        MissCase{"another screen", make("Room", {}), {"screen Room in front (it is Hall)"}},
        MissCase{"a text missing", make("", {"房间 Room"}), {"\"房间 Room\" shown"}},
        MissCase{"a hidden text is not shown", make("", {"隐藏"}), {"\"隐藏\" shown"}},
        MissCase{"a text still there", make("", {}, {"进入"}), {"\"进入\" gone"}},
        MissCase{"a hidden text is gone", make("", {}, {"隐藏"}), {}},
        MissCase{"logged in", withLogin(true, false), {}},
        MissCase{"logged out asked", withLogin(false, true), {"logged in: no", "in the room: yes"}},
        MissCase{"an empty moving view is not on screen",
                 moving("LRVideoTile"),
                 {"1 LRVideoTile playing on screen"}},
        MissCase{"a video view still loading does not count",
                 movingCount("LRShowVideoView", 2),
                 {"2 LRShowVideoView playing on screen"}},
        MissCase{"one video view playing", movingCount("LRShowVideoView", 1), {}}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores, so "a text missing" becomes
        // "a_text_missing". Two cases must still differ after that replacement.
        std::string n = info.param.what;
        std::replace_if(
            n.begin(), n.end(), [](char c) { return !std::isalnum(c); }, '_');
        return n;
    });

TEST(JourneyMissesNoTree, EveryStepFailsOnNothing) {
    // The null pointer becomes a null JSON value, standing for no tree at all. A step without a
    // single condition would hold even then and would be caught here.
    for (const LRJourneyStep& s : journeySteps()) EXPECT_FALSE(journeyMisses(s, nullptr).empty());
}

TEST(JourneyTarget, TheTopmostVisibleViewWithTheText) {
    const json tree = hallTree();
    EXPECT_EQ(journeyTarget(tree, "进入"), (std::vector<double>{110, 110, 60, 20}));
    EXPECT_EQ(journeyTarget(tree, "隐藏"), std::nullopt);
    // A plain text must match whole, and "进" is only the beginning of "进入".
    EXPECT_EQ(journeyTarget(tree, "进"), std::nullopt);
    // The tree has three labels; the hidden one is not counted.
    EXPECT_EQ(journeyFramesOf(tree, "Label").size(), 2u);
}

TEST(JourneyTarget, AControlWithoutATitleByItsTagOrClass) {
    const json tree = hallTree();
    EXPECT_EQ(journeyTarget(tree, "tag:80008"), (std::vector<double>{900, 700, 100, 60}));
    EXPECT_EQ(journeyTarget(tree, "tag:80009"), std::nullopt);  // hidden
    // Tags are compared whole too: 8000 is only the beginning of 80008.
    EXPECT_EQ(journeyTarget(tree, "tag:8000"), std::nullopt);
    // The topmost of its class.
    EXPECT_EQ(journeyTarget(tree, "class:Button"), (std::vector<double>{900, 700, 100, 60}));
    EXPECT_EQ(journeyTarget(tree, "class:TextField"), std::nullopt);
    // A target counts as gone both when no view matches it and when the matching view is hidden.
    LRJourneyStep s = make("Hall", {}, {"class:TextField", "tag:80009"});
    s.targets = {"tag:80008", "tag:80007"};
    EXPECT_EQ(journeyMisses(s, tree), (std::vector<std::string>{"tag:80007 on screen"}));
    s.gone = {"tag:80008"};
    s.targets = {};
    EXPECT_EQ(journeyMisses(s, tree), (std::vector<std::string>{"\"tag:80008\" gone"}));
}

struct TargetCase {
    const char* target;
    std::optional<std::vector<double>> frame;
};

// The tree is a copy to be changed: the three views appended to it are drawn last and so lie above
// everything in the hall tree. A case without a frame expects that nothing matches.
TEST(JourneyTarget, ByPictureByPartOfItsTextAndByConditionsJoined) {
    json tree = hallTree();
    json flower = view("Button", {600, 720, 32, 32}, "");
    flower["image"] = "Icon_room_he";
    tree["views"].push_back(flower);
    tree["views"].push_back(view("TQTextStyleLabel", {200, 500, 400, 20}, "alice 说: hello 2026"));
    tree["views"].push_back(view("TextField", {300, 730, 200, 20}, "hello 2026"));
    const TargetCase cases[] = {
        {"image:Icon_room_he", std::vector<double>{600, 720, 32, 32}},
        {"image:Icon_room", std::nullopt},
        // The topmost view whose text holds it: the field, drawn last.
        {"has:hello 2026", std::vector<double>{300, 730, 200, 20}},
        {"class:TQTextStyleLabel&has:hello 2026", std::vector<double>{200, 500, 400, 20}},
        {"class:TQTextStyleLabel&has:hello 2027", std::nullopt},
        {"class:Button&image:Icon_room_he", std::vector<double>{600, 720, 32, 32}},
        {"class:Label&image:Icon_room_he", std::nullopt},
        {"has:进", std::vector<double>{110, 110, 60, 20}},
        // A plain text is matched whole, '&' and all.
        {"hello&2026", std::nullopt},
    };
    for (const TargetCase& c : cases) EXPECT_EQ(journeyTarget(tree, c.target), c.frame) << c.target;
}

TEST(JourneyTarget, ATapInTheMiddleOrAtAFractionOfTheFrame) {
    const json tree = hallTree();
    using Point = std::optional<std::pair<double, double>>;
    // The frame is 900,700 with size 100x60, so its middle is 950,730. The fraction 0.1,0.5 gives
    // 900+10 and 700+30, and 0,1 gives the bottom left corner: both ends of the range are allowed.
    EXPECT_EQ(journeyTapPoint(tree, "tag:80008"), (Point{{950, 730}}));
    EXPECT_EQ(journeyTapPoint(tree, "tag:80008@0.1,0.5"), (Point{{910, 730}}));
    EXPECT_EQ(journeyTapPoint(tree, "tag:80008@0,1"), (Point{{900, 760}}));
    EXPECT_EQ(journeyTapPoint(tree, "tag:80009@0.5,0.5"), std::nullopt);  // hidden
    // Outside the frame, or not two numbers: part of the target's name.
    EXPECT_EQ(journeyTapPoint(tree, "tag:80008@1.5,0.5"), std::nullopt);
    EXPECT_EQ(journeyTapPoint(tree, "tag:80008@0.5"), std::nullopt);
    EXPECT_EQ(journeyTapPoint(tree, "进入"), (Point{{140, 120}}));
}

TEST(JourneyMisses, TheFocusedViewTakesTheKeys) {
    json tree = hallTree();
    json field = view("TextField", {700, 30, 150, 30}, "");
    tree["views"].push_back(field);
    LRJourneyStep s = make("Hall", {});
    s.focused = "class:TextField";
    EXPECT_EQ(journeyMisses(s, tree),
              (std::vector<std::string>{"class:TextField taking the keys"}));
    // Another view has the keys.
    tree["views"][2]["focused"] = true;
    EXPECT_EQ(journeyMisses(s, tree).size(), 1u);
    // The tree holds its own copy of the field, so this change does not reach the one added
    // before. The second push adds a focused copy above it, and that one satisfies the step
    // although the unfocused copy and the focused button are still there.
    field["focused"] = true;
    tree["views"].push_back(field);
    EXPECT_EQ(journeyMisses(s, tree), std::vector<std::string>{});
}

TEST(JourneyPixels, EachFrameMustChangeInItsMiddleHalf) {
    auto a = gfx::Image::create(64, 64);
    auto b = gfx::Image::create(64, 64);
    {
        gfx::CairoContext ca(a), cb(b);
        ca.setFillColor(gfx::Color::white(0.5));
        cb.setFillColor(gfx::Color::white(0.5));
        ca.fillRect({0, 0, 64, 64});
        cb.fillRect({0, 0, 64, 64});
        cb.setFillColor(gfx::Color::white(0.9));
        // The images differ only in the pixels 40 and 41 of each axis.
        cb.fillRect({40, 40, 2, 2});
    }
    // The change at 40,40 lies in the middle half of 32,32 16x16, on the
    // edge of 36,36 24x24 (middle half 42..54) and outside 0,0 32x32.
    EXPECT_TRUE(journeyPixelsMoved(*a, *b, {{32, 32, 16, 16}}));
    EXPECT_FALSE(journeyPixelsMoved(*a, *b, {{36, 36, 24, 24}}));
    EXPECT_FALSE(journeyPixelsMoved(*a, *b, {{0, 0, 32, 32}}));
    // One frame that moved does not make up for another that stood still.
    EXPECT_FALSE(journeyPixelsMoved(*a, *b, {{32, 32, 16, 16}, {0, 0, 32, 32}}));
    EXPECT_FALSE(journeyPixelsMoved(*a, *a, {{0, 0, 64, 64}}));
    // With no frames there is nothing that could have moved, so the answer is no rather than an
    // empty yes.
    EXPECT_FALSE(journeyPixelsMoved(*a, *b, {}));
}

TEST(JourneyControl, EachLineAnsweredInOrderOnce) {
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    platform::RunLoop loop(platform::steadyClock());
    std::vector<std::string> asked;
    {
        // The handler notes each request it is given, so the list shows both what reached it and
        // in which order. The control lives in this inner scope and is gone before the pipe's ends
        // are closed.
        LRJourneyControl control(loop, fds[0], [&](const std::string& r) {
            asked.push_back(r);
            return "re " + r;
        });
        // The input mixes a line ending in CR LF, an empty line and one of 5000 characters. The CR
        // is stripped, and neither the empty nor the long line reaches the handler, yet the line
        // after them still does.
        const std::string input = "dump\r\n\nroad x\n" + std::string(5000, 'a') + "\nlast\n";
        // The whole input, about 5 KB, fits into a pipe's buffer, so this write does not block
        // although the loop that reads it is not running yet.
        ASSERT_EQ(write(fds[1], input.data(), input.size()), ssize_t(input.size()));
        ASSERT_TRUE(loop.runUntil([&] { return asked.size() == 3; }, 10000));
        // The wait ends at the third request; running on until idle gives a repeated or surplus
        // one the chance to show up in the comparison below.
        loop.runUntilIdle();
    }
    EXPECT_EQ(asked, (std::vector<std::string>{"dump", "road x", "last"}));
    close(fds[0]);
    close(fds[1]);
}

}  // namespace journeycheck
