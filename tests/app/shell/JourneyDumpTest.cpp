// The view tree as the journey sees it: a view is visible when it and its
// superviews are shown and it lies at least partly inside the window; a
// screen pushed off to the side (the hall under the room, its preview tile
// at x -830) shows nothing, so no step counts its tile as moving video or
// taps at it.
#include <gtest/gtest.h>

#include <string>

#include "app/room/richtext/TQTextStyleLabel.h"
#include "app/shell/LRJourneyDump.h"
#include "platform/testkit/HeadlessApp.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"

// A namespace of its own: the shell tests compile in unity batches.
namespace journeydump {

std::optional<bool> visibleOf(const nlohmann::json& views, const std::string& text) {
    for (const auto& v : views)
        if (v.value("text", "") == text) return v.value("visible", false);
    return std::nullopt;
}

std::shared_ptr<ui::Label> label(const ui::Rect& frame, const char* text) {
    auto l = std::make_shared<ui::Label>(frame);
    l->setText(text);
    return l;
}

TEST(JourneyViews, VisibleOnlyWhenShownAndInsideTheWindow) {
    testkit::HeadlessApp app;
    app.show(label({100, 100, 80, 20}, "inside"));
    app.show(label({1000, 100, 80, 20}, "partly outside"));
    auto pushedAway = std::make_shared<ui::View>(ui::Rect{-1024, 0, 1024, 768});
    pushedAway->addSubview(label({194, 130, 500, 410}, "off to the left"));
    app.show(pushedAway);
    auto hidden = label({300, 300, 80, 20}, "hidden");
    hidden->setHidden(true);
    app.show(hidden);
    auto parentHidden = std::make_shared<ui::View>(ui::Rect{0, 0, 400, 400});
    parentHidden->addSubview(label({10, 10, 80, 20}, "under a hidden view"));
    parentHidden->setHidden(true);
    app.show(parentHidden);
    app.show(label({500, 500, 0, 20}, "empty"));

    const nlohmann::json views = journeyViews(*app.window());
    EXPECT_EQ(visibleOf(views, "inside"), true);
    EXPECT_EQ(visibleOf(views, "partly outside"), true);
    EXPECT_EQ(visibleOf(views, "off to the left"), false);
    EXPECT_EQ(visibleOf(views, "hidden"), false);
    EXPECT_EQ(visibleOf(views, "under a hidden view"), false);
    EXPECT_EQ(visibleOf(views, "empty"), false);
}

TEST(JourneyViews, TheViewTakingTheKeysIsFocused) {
    testkit::HeadlessApp app;
    auto field = std::make_shared<ui::TextField>(ui::Rect{100, 100, 200, 30});
    field->setText("field");
    app.show(field);
    app.show(label({100, 200, 80, 20}, "label"));
    auto focusedOf = [&](const std::string& text) {
        for (const auto& v : journeyViews(*app.window()))
            if (v.value("text", "") == text) return v.value("focused", false);
        return false;
    };
    EXPECT_FALSE(focusedOf("field"));
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_TRUE(focusedOf("field"));
    EXPECT_FALSE(focusedOf("label"));
}

// What a view shows as the journey names it: a password field its bullets
// (never the password), a room line its rich text, a control without a
// title its picture's name.
TEST(JourneyViews, ShownTextRichTextAndPictures) {
    testkit::HeadlessApp app;
    auto password = std::make_shared<ui::TextField>(ui::Rect{100, 100, 200, 30});
    password->setSecureTextEntry(true);
    password->setText("pw-9");
    app.show(password);
    auto line = std::make_shared<TQTextStyleLabel>(ui::Rect{100, 200, 400, 20});
    line->text = "\x02我 说：hello";
    app.show(line);
    auto flower = std::make_shared<ui::Button>(ui::Rect{100, 300, 32, 32});
    flower->setBackgroundImage(gfx::Image::create(4, 4)->named("Icon_flower"),
                               ui::ControlStateNormal);
    app.show(flower);
    auto picture = std::make_shared<ui::ImageView>(gfx::Image::create(4, 4)->named("BG_room"));
    app.show(picture);

    const nlohmann::json views = journeyViews(*app.window());
    auto find = [&](const char* cls) {
        for (const auto& v : views)
            if (v.value("class", "") == cls) return v;
        return nlohmann::json();
    };
    EXPECT_EQ(find("TextField").value("text", ""), "\u25CF\u25CF\u25CF\u25CF");
    EXPECT_EQ(views.dump().find("pw-9"), std::string::npos);
    EXPECT_EQ(find("TQTextStyleLabel").value("text", ""), "\x02我 说：hello");
    EXPECT_EQ(find("Button").value("image", ""), "Icon_flower");
    EXPECT_EQ(find("ImageView").value("image", ""), "BG_room");
}

// Live video marks its tile with every picture; that alone is no screen
// still to draw, anything else is.
TEST(JourneyWindowDrawn, NothingLeftButThePlayingTilesNextPictures) {
    testkit::HeadlessApp app;
    app.show(label({100, 100, 80, 20}, "label"));
    app.render();
    const nlohmann::json tiles = {{{"class", "LRShowVideoView"},
                                   {"frame", {200, 200, 160, 120}},
                                   {"visible", true},
                                   {"playing", true}},
                                  {{"class", "LRShowVideoView"},
                                   {"frame", {600, 200, 160, 120}},
                                   {"visible", true},
                                   {"playing", false}}};
    EXPECT_TRUE(journeyWindowDrawn(*app.window(), tiles));
    app.window()->markDirtyRect({200, 200, 160, 120});
    EXPECT_TRUE(journeyWindowDrawn(*app.window(), tiles));
    // A tile still loading: its spinner is a screen still to draw.
    app.window()->markDirtyRect({600, 200, 160, 120});
    EXPECT_FALSE(journeyWindowDrawn(*app.window(), tiles));
    app.render();
    app.window()->markDirtyRect({150, 150, 40, 40});
    EXPECT_FALSE(journeyWindowDrawn(*app.window(), tiles));
    EXPECT_FALSE(journeyWindowDrawn(*app.window(), nlohmann::json::array()));
}

}  // namespace journeydump
