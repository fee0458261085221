#include <gtest/gtest.h>

#include "platform/gfx/RecordingContext.h"
#include "platform/testkit/HeadlessApp.h"
#include "platform/testkit/Snapshot.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TreeDump.h"
#include "platform/ui/Window.h"

using namespace ui;

namespace {

testkit::SnapshotStore& store() {
    static testkit::SnapshotStore s(std::string(RC_BINARY_DIR) + "/snapshots/platform_ui");
    return s;
}

void expectSnapshot(const std::string& name, View& v) {
    auto window =
        std::make_shared<Window>(Rect{0, 0, v.frame().maxX() + 10, v.frame().maxY() + 10});
    window->setBackgroundColor(Color::white(0.9));
    window->addSubview(v.shared_from_this());
    auto result = store().check(name, *window->renderImage());
    EXPECT_TRUE(result.matched) << result.message;
}

}  // namespace

TEST(Label, CentresItsTextVerticallyAndSizesToFit) {
    auto l = std::make_shared<Label>(Rect{0, 0, 200, 40});
    l->setText("标签 Label");
    l->setFont(Font::systemFont(14));
    Size s = gfx::measureText("标签 Label", Font::systemFont(14));
    Rect r = l->textRect();
    EXPECT_NEAR(r.y(), (40 - s.height) / 2, 1e-9);
    l->sizeToFit();
    EXPECT_EQ(l->frame().size, s);
    EXPECT_FALSE(l->isUserInteractionEnabled());
}

TEST(Label, ShrinksToFitWidthDownToTheMinimum) {
    auto l = std::make_shared<Label>(Rect{0, 0, 60, 20});
    l->setText("a rather long title");
    l->setFont(Font::systemFont(18));
    l->setAdjustsFontSizeToFitWidth(true);
    l->setMinimumFontSize(10);
    Font f = l->fittedFont();
    EXPECT_LT(f.pointSize, 18);
    EXPECT_GE(f.pointSize, 10);
    l->setNumberOfLines(2);  // shrinking is for one line only
    EXPECT_EQ(l->fittedFont().pointSize, 18);
}

TEST(Label, RecordsTextCall) {
    Label l(Rect{0, 0, 100, 30});
    l.setText("x");
    l.setFont(Font::boldSystemFont(12));
    l.setTextAlignment(TextAlignment::Center);
    gfx::RecordingContext ctx;
    l.render(ctx);
    auto calls = ctx.callsNamed("drawText");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].text, "x");
    EXPECT_EQ(calls[0].args[4], 12);
    EXPECT_EQ(calls[0].args[5], 1);
}

TEST(ActivityIndicator, HidesWhenStoppedUnlessToldNot) {
    ActivityIndicatorView a(ActivityIndicatorViewStyle::WhiteLarge);
    EXPECT_EQ(a.frame().size, Size(37, 37));
    EXPECT_TRUE(a.isHidden());
    a.startAnimating();
    EXPECT_TRUE(a.isAnimating());
    EXPECT_FALSE(a.isHidden());
    a.stopAnimating();
    EXPECT_TRUE(a.isHidden());
    a.setHidesWhenStopped(false);
    EXPECT_FALSE(a.isHidden());
    EXPECT_EQ(ActivityIndicatorView(ActivityIndicatorViewStyle::Gray).frame().size, Size(20, 20));
}

TEST(ImageView, ContentModesPlaceThePicture) {
    struct Case {
        ContentMode mode;
        Rect expected;
    } cases[] = {{ContentMode::ScaleToFill, {0, 0, 100, 50}},
                 {ContentMode::ScaleAspectFit, {25, 0, 50, 50}},
                 {ContentMode::ScaleAspectFill, {0, -25, 100, 100}},
                 {ContentMode::Center, {40, 15, 20, 20}},
                 {ContentMode::TopLeft, {0, 0, 20, 20}},
                 {ContentMode::BottomRight, {80, 30, 20, 20}}};
    for (const Case& c : cases)
        EXPECT_EQ(contentRect(c.mode, {0, 0, 100, 50}, {20, 20}), c.expected) << int(c.mode);
    ImageView iv(gfx::Image::create(20, 30)->named("pic"));
    EXPECT_EQ(iv.frame(), Rect(0, 0, 20, 30));
    EXPECT_FALSE(iv.isUserInteractionEnabled());
    gfx::RecordingContext ctx;
    iv.render(ctx);
    EXPECT_NE(ctx.text().find("drawImage 0 0 20 30 pic"), std::string::npos);
}

TEST(TableView, CellsFromTheDataSourceAndADragScrolls) {
    struct Rows : TableViewDataSource {
        int numberOfSectionsInTableView(TableView&) override { return 2; }
        int numberOfRowsInSection(TableView&, int section) override { return section ? 3 : 7; }
        std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView&,
                                                             const IndexPath& p) override {
            if (p.section == 1 && p.row == 1) return nullptr;  // a row without a cell
            auto c = std::make_shared<TableViewCell>();
            c->setTag(100 * p.section + p.row + 1);
            return c;
        }
    };
    testkit::HeadlessApp app;
    auto rows = std::make_shared<Rows>();
    auto t = std::make_shared<TableView>(Rect{0, 0, 300, 200});
    t->setDataSource(rows);
    t->reloadData();
    app.show(t);
    EXPECT_EQ(t->ScrollView::contentSize(), (Size{300, 440}));
    // Only the rows the bounds meet have cells: 0 to 4 of section 0.
    EXPECT_EQ(t->subviews().size(), 5u);
    EXPECT_EQ(t->cellForRowAtIndexPath({1, 0}), nullptr);
    t->reloadData();  // the cells are made again, not added twice
    EXPECT_EQ(t->subviews().size(), 5u);
    t->setContentOffset({0, 240});
    ASSERT_NE(t->cellForRowAtIndexPath({1, 0}), nullptr);
    EXPECT_EQ(t->cellForRowAtIndexPath({1, 0})->frame(), (Rect{0, 308, 300, 44}));
    EXPECT_EQ(t->cellForRowAtIndexPath({1, 1}), nullptr);
    t->setContentOffset({0, 0});
    app.drag({150, 180}, {150, 80}, 0.5, 10);
    app.advance(2);
    EXPECT_GT(t->contentOffset().y, 50);
    EXPECT_LE(t->contentOffset().y, 240);
}

TEST(TableView, ScrollsARowToTheBottom) {
    struct Rows : TableViewDataSource {
        int numberOfRowsInSection(TableView&, int) override { return 10; }
    };
    auto rows = std::make_shared<Rows>();
    TableView t(Rect{0, 0, 100, 200});
    t.setDataSource(rows);
    EXPECT_EQ(t.contentSize().height, 440);
    t.scrollToRowAtIndexPath({0, 9}, TableViewScrollPosition::Bottom, true);
    EXPECT_EQ(t.contentOffset().y, 240);
    EXPECT_TRUE(t.lastScrollAnimated());
    t.scrollToRowAtIndexPath({0, 10}, TableViewScrollPosition::Bottom, false);  // no such row
    EXPECT_EQ(t.scrollCount(), 1);
}

// One picture per state, compared with the reference this build wrote.
TEST(Snapshots, WidgetStates) {
    auto label = std::make_shared<Label>(Rect{10, 10, 220, 30});
    label->setText("中文 Latin 123");
    label->setFont(Font::boldSystemFont(16));
    label->setBackgroundColor(Color::whiteColor());
    expectSnapshot("label", *label);

    uint8_t rgb[27];
    for (int i = 0; i < 9; ++i)
        rgb[i * 3] = 40, rgb[i * 3 + 1] = 120, rgb[i * 3 + 2] = i == 4 ? 250 : 60;
    gfx::ImagePtr bg = gfx::Image::fromRGB24(rgb, sizeof rgb, 3, 3, false)->stretchable(1, 1);
    for (int state = 0; state < 3; ++state) {
        auto b = std::make_shared<Button>(Rect{10, 10, 160, 40});
        b->setBackgroundImage(bg, ControlStateNormal);
        b->setTitle(std::string("按钮 Button"), ControlStateNormal);
        b->setTitle(std::string("按下 Pressed"), ControlStateHighlighted);
        b->setTitleColor(Color::grayColor(), ControlStateDisabled);
        if (state == 1) b->setHighlighted(true);
        if (state == 2) b->setEnabled(false);
        expectSnapshot("button_state" + std::to_string(state), *b);
    }

    auto spinner = std::make_shared<ActivityIndicatorView>(ActivityIndicatorViewStyle::Gray);
    spinner->setFrame({10, 10, 20, 20});
    spinner->startAnimating();
    expectSnapshot("spinner", *spinner);
}

TEST(Snapshots, ADifferentPictureDoesNotMatch) {
    testkit::SnapshotStore s(std::string(RC_BINARY_DIR) + "/snapshots/platform_ui_selfcheck");
    auto a = gfx::Image::create(4, 4);
    s.check("square", *a);  // first run (or an update) records
    auto again = s.check("square", *a);
    EXPECT_TRUE(again.matched);
    uint8_t px[48] = {};
    px[0] = 255;
    auto changed = gfx::Image::fromRGB24(px, sizeof px, 4, 4, false);
    auto miss = s.check("square", *changed);
    if (!miss.recorded) {
        EXPECT_FALSE(miss.matched);
    }
}
