/*
 * Checks a cover view laid over other content in a headless app: a tap must not reach the button
 * beneath, and is reported to the delegate if one is set that answers it. The view shown last lies
 * on top, so the cover goes in after the button. The cover does not keep its delegate alive, so a
 * test must hold the pointer for as long as it expects calls.
 */
#include <gtest/gtest.h>

#include <memory>

#include "app/widgets/LRCoverView.h"
#include "platform/testkit/HeadlessApp.h"
#include "platform/ui/Button.h"

namespace {

class CoverDelegate : public LRCoverViewDelegate {
  public:
    int taps = 0;
    void coverViewTap(LRCoverView&) override { ++taps; }
};

// A delegate that does not answer the tap.
class SilentDelegate : public LRCoverViewDelegate {};

enum class Who { None, Answering, Silent };

struct CoverCase {
    const char* name;
    Who delegate;
    // Expected count on the answering delegate, which is created in every case but attached only
    // for Who::Answering.
    int taps;
};

class CoverTap : public ::testing::TestWithParam<CoverCase> {};

TEST_P(CoverTap, IsSwallowedAndReported) {
    const CoverCase& c = GetParam();
    testkit::HeadlessApp app;
    int pressed = 0;
    auto button = std::make_shared<ui::Button>(ui::Rect{100, 100, 200, 100});
    button->addAction([&](ui::Control&, const ui::Event*) { ++pressed; },
                      ui::ControlEventAllTouchEvents);
    app.show(button);
    auto cover = std::make_shared<LRCoverView>(ui::Rect{0, 0, 1024, 768});
    auto answering = std::make_shared<CoverDelegate>();
    auto silent = std::make_shared<SilentDelegate>();
    if (c.delegate == Who::Answering) cover->setDelegate(answering);
    if (c.delegate == Who::Silent) cover->setDelegate(silent);
    app.show(cover);
    // The button spans x 100 to 300 and y 100 to 200, so this is its centre and would press it if
    // the cover let touches through.
    app.tap({200, 150});
    EXPECT_EQ(pressed, 0);
    EXPECT_EQ(answering->taps, c.taps);
}

INSTANTIATE_TEST_SUITE_P(Cases, CoverTap,
                         ::testing::Values(CoverCase{"WithDelegate", Who::Answering, 1},
                                           CoverCase{"WithoutDelegate", Who::None, 0},
                                           CoverCase{"DelegateWithoutTap", Who::Silent, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CoverView, StartsBlackAtAlphaPointEightWithTag1005UntilChanged) {
    testkit::HeadlessApp app;
    auto cover = std::make_shared<LRCoverView>(ui::Rect{0, 0, 200, 100});
    EXPECT_EQ(cover->tag(), 1005);
    EXPECT_DOUBLE_EQ(cover->alpha(), 0.8);
    EXPECT_EQ(*cover->backgroundColor(), gfx::Color::blackColor());
    EXPECT_EQ(cover->delegate(), nullptr);
    app.window()->setBackgroundColor(gfx::Color::whiteColor());
    app.show(cover);
    // White under black at 0.8: 0.2 of white is left.
    EXPECT_NEAR(app.pixel(100, 50).r, 0.2, 0.01);
    // Lookup goes by the current tag, so 1005 finds nothing although the view is still shown.
    cover->setTag(70001);
    EXPECT_EQ(app.find(1005), nullptr);
}

TEST(CoverView, ADelegateThatIsGoneGetsNothing) {
    testkit::HeadlessApp app;
    auto cover = std::make_shared<LRCoverView>(ui::Rect{0, 0, 200, 100});
    {
        auto d = std::make_shared<CoverDelegate>();
        cover->setDelegate(d);
    }
    app.show(cover);
    // The delegate died with the inner scope, so this tap has nobody to report to.
    app.tap({50, 50});
    EXPECT_EQ(cover->delegate(), nullptr);
}

}  // namespace
