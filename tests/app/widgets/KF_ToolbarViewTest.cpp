/*
 * Drives a toolbar panel in a headless app and checks where it sits, which delegate call a tap on
 * either end button causes, and how it slides in. The fixture shows the panel and renders once,
 * because the bar joins the panel only at the first draw. Taps are then aimed at computed button
 * positions, and the delegate's string tells what arrived.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/widgets/KF_ToolbarView.h"
#include "platform/testkit/HeadlessApp.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/TreeDump.h"

namespace {

// Each callback appends its word and a space, so the string keeps both the order and the number of
// calls; a doubled cancel would read "canceled canceled ".
class PanelDelegate : public KF_ToolbarViewDelegate {
  public:
    std::string calls;
    void didFinashed(KF_ToolbarView&) override { calls += "finished "; }
    void didCanceled(KF_ToolbarView&) override { calls += "canceled "; }
};

struct Fixture {
    testkit::HeadlessApp app;
    std::shared_ptr<KF_ToolbarView> panel =
        std::make_shared<KF_ToolbarView>(ui::Rect{100, 768, 1024, 260});
    Fixture() {
        panel->setTag(9090);
        app.show(panel);
        app.render();
    }
    // Takes an index into items(), where 1 is the flexible space, so 0 and 2 are the buttons.
    // Needs the first draw, which adds the bar to the panel.
    ui::Point buttonCentre(size_t item) {
        auto v = panel->myToolbar()->viewForItem(panel->myToolbar()->items()[item].get());
        return v->convertPointToView({v->bounds().midX(), v->bounds().midY()}, nullptr);
    }
};

TEST(KF_ToolbarView, SitsAtTheLeftEdgeWithItsBarAddedAtTheFirstDraw) {
    auto loose = std::make_shared<KF_ToolbarView>(ui::Rect{100, 300, 1024, 260});
    // The x of 100 is dropped for 0; y, width and height are kept.
    EXPECT_EQ(loose->frame(), (ui::Rect{0, 300, 1024, 260}));
    EXPECT_EQ(loose->myToolbar()->superview(), nullptr);
    Fixture f;
    EXPECT_EQ(f.panel->myToolbar()->superview(), f.panel);
    EXPECT_EQ(f.panel->myToolbar()->frame(), (ui::Rect{0, 0, 1024, 44}));
    EXPECT_EQ(*f.panel->backgroundColor(), gfx::Color::whiteColor());
    const auto& items = f.panel->myToolbar()->items();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0]->title(), "取消");
    EXPECT_EQ(items[0]->style(), ui::BarButtonItemStyle::Bordered);
    EXPECT_EQ(items[1]->systemItem(), ui::BarButtonSystemItem::FlexibleSpace);
    EXPECT_EQ(items[2]->title(), "完成");
}

struct TapCase {
    const char* name;
    bool withDelegate;
    size_t item;
    const char* calls;
};

class PanelTap : public ::testing::TestWithParam<TapCase> {};

TEST_P(PanelTap, TellsTheDelegate) {
    const TapCase& c = GetParam();
    Fixture f;
    // Moved before the centre is computed, so the tap point follows the new frame.
    f.panel->setFrame({0, 400, 1024, 260});
    auto d = std::make_shared<PanelDelegate>();
    if (c.withDelegate) f.panel->setDelegate(d);
    f.app.tap(f.buttonCentre(c.item));
    EXPECT_EQ(d->calls, c.calls);
}

INSTANTIATE_TEST_SUITE_P(Cases, PanelTap,
                         ::testing::Values(TapCase{"Cancel", true, 0, "canceled "},
                                           TapCase{"Done", true, 2, "finished "},
                                           TapCase{"CancelWithoutDelegate", false, 0, ""},
                                           TapCase{"DoneWithoutDelegate", false, 2, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(KF_ToolbarView, ShowSlidesTheTopTo220InAnEasedThirdOfASecond) {
    Fixture f;
    // The log is shared between tests, so records left by an earlier one would break the count of
    // one.
    ui::AnimationLog::shared().clear();
    f.panel->showToolbarView(true);
    // The frame already reads its final value with no time advanced.
    EXPECT_EQ(f.panel->frame(), (ui::Rect{0, 220, 1024, 260}));
    ASSERT_EQ(ui::AnimationLog::shared().records().size(), 1u);
    const ui::AnimationRecord& r = ui::AnimationLog::shared().records()[0];
    EXPECT_EQ(r.key, "position");
    EXPECT_DOUBLE_EQ(r.duration, 0.3);
    EXPECT_EQ(r.curve, ui::AnimationCurve::EaseInOut);
    EXPECT_EQ(r.viewTag, 9090);
}

TEST(KF_ToolbarView, HideLeavesThePanelWhereItIs) {
    Fixture f;
    ui::AnimationLog::shared().clear();
    f.panel->showToolbarView(false);
    EXPECT_EQ(f.panel->frame(), (ui::Rect{0, 768, 1024, 260}));
    EXPECT_TRUE(ui::AnimationLog::shared().records().empty());
}

}  // namespace
