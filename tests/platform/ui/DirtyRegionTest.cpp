// Dirty regions: what a change marks, and that redrawing only the marked
// rectangles into the kept frame gives the same picture as a full render,
// for every kind of change, during animations and after them.
#include <cairo.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/CairoContext.h"
#include "platform/testkit/HeadlessApp.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayerAnimation.h"
#include "platform/ui/MainLoop.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"

namespace {

using gfx::Color;
using ui::Rect;

double area(const std::vector<Rect>& rects) {
    double a = 0;
    for (const Rect& r : rects) a += r.width() * r.height();
    return a;
}

bool covers(const std::vector<Rect>& rects, const Rect& r) {
    for (const Rect& d : rects)
        if (d.intersection(r) == r) return true;
    return false;
}

// A kept frame brought up to date by dirty renders, against a full render.
struct Frames {
    testkit::HeadlessApp& app;
    std::shared_ptr<gfx::Image> frame = gfx::Image::create(1024, 768);
    explicit Frames(testkit::HeadlessApp& a) : app(a) { app.window()->renderDirty(frame); }
    std::vector<Rect> update() { return app.window()->renderDirty(frame); }
    // Against a picture drawn apart, which leaves the window's dirty
    // regions and animations to the kept frame as a host leaves them.
    int differing() {
        gfx::ImagePtr full = app.window()->pictureImage();
        return gfx::compareImages(*frame, *full, 0).differingPixels;
    }
};

TEST(DirtyRegions, MovingAViewMarksWhereItWasAndWhereItIs) {
    testkit::HeadlessApp app;
    app.window()->setBackgroundColor(Color::white(0.9));
    auto box = std::make_shared<ui::View>(Rect{100, 100, 50, 50});
    box->setBackgroundColor(Color::rgba(0.2, 0.4, 0.9));
    app.show(box);
    Frames f(app);
    EXPECT_TRUE(app.window()->dirtyRects().empty());
    EXPECT_FALSE(app.window()->needsRender());
    box->setFrame({300, 100, 50, 50});
    const auto& d = app.window()->dirtyRects();
    EXPECT_TRUE(covers(d, {100, 100, 50, 50}));
    EXPECT_TRUE(covers(d, {300, 100, 50, 50}));
    // Each with a pixel of margin, nothing in between.
    EXPECT_LE(area(d), 2 * 52.0 * 52.0);
    EXPECT_EQ(f.update().size(), 2u);
    EXPECT_EQ(f.differing(), 0);
}

TEST(DirtyRegions, AShadowAndUnclippedSubviewsBelongToTheExtent) {
    auto parent = std::make_shared<ui::View>(Rect{100, 100, 50, 50});
    parent->setShadowOpacity(0.5);
    parent->setShadowRadius(4);
    parent->setShadowOffset({0, 6});
    auto child = std::make_shared<ui::View>(Rect{80, 0, 40, 40});  // sticks out to the right
    parent->addSubview(child);
    const Rect e = parent->visualExtent();
    EXPECT_LE(e.minX(), -8);
    EXPECT_GE(e.maxY(), 50 + 6 + 8);
    EXPECT_GE(e.maxX(), 120);
    parent->setClipsToBounds(true);
    EXPECT_LT(parent->visualExtent().maxX(), 120);
}

// One scene, many kinds of change: after each, the dirty render equals the
// full render pixel for pixel.
struct ChangeCase {
    const char* name;
    std::function<void(struct Scene&)> change;
};

struct Scene {
    std::shared_ptr<ui::View> card, badge;
    std::shared_ptr<ui::Label> label;
    std::shared_ptr<ui::Button> button;
    std::shared_ptr<ui::ScrollView> scroll;
    std::shared_ptr<ui::View> loose;

    void build(testkit::HeadlessApp& app) {
        app.window()->setBackgroundColor(Color::white(0.92));
        card = std::make_shared<ui::View>(Rect{60, 80, 300, 200});
        card->setBackgroundColor(Color::whiteColor());
        card->setCornerRadius(10);
        card->setShadowOpacity(0.4);
        card->setShadowRadius(3);
        card->setBorderWidth(1);
        card->setBorderColor(Color::white(0.7));
        label = std::make_shared<ui::Label>(Rect{20, 20, 260, 30});
        label->setText("房间 Room 一");
        card->addSubview(label);
        badge = std::make_shared<ui::View>(Rect{270, -10, 40, 24});  // past the card's corner
        badge->setBackgroundColor(Color::rgba(0.9, 0.2, 0.2));
        badge->setCornerRadius(12);
        card->addSubview(badge);
        button = std::make_shared<ui::Button>(Rect{20, 120, 140, 44});
        button->setTitle(std::string("进入 Enter"), ui::ControlStateNormal);
        button->setBackgroundColor(Color::rgba(0.2, 0.45, 0.85));
        card->addSubview(button);
        app.show(card);
        scroll = std::make_shared<ui::ScrollView>(Rect{420, 80, 300, 300});
        scroll->setBackgroundColor(Color::rgba(0.3, 0.3, 0.35));
        scroll->setContentSize({300, 900});
        for (int i = 0; i < 8; ++i) {
            auto row = std::make_shared<ui::Label>(Rect{10, 10.0 + i * 100, 280, 80});
            row->setBackgroundColor(Color::rgba(0.5 + i * 0.05, 0.6, 0.7));
            row->setText("Row " + std::to_string(i));
            scroll->addSubview(row);
        }
        app.show(scroll);
        loose = std::make_shared<ui::View>(Rect{800, 500, 80, 80});
        loose->setBackgroundColor(Color::rgba(0.2, 0.7, 0.3, 0.8));
        loose->setTransform(ui::AffineTransform::makeRotation(0.3));
        app.show(loose);
    }
};

class Changes : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(Changes, TheDirtyRenderIsTheFullRender) {
    testkit::HeadlessApp app;
    Scene s;
    s.build(app);
    Frames f(app);
    GetParam().change(s);
    const std::vector<Rect> drawn = f.update();
    EXPECT_FALSE(drawn.empty());
    EXPECT_LT(area(drawn), 1024.0 * 768 / 2);  // a part of the window, not all of it
    EXPECT_EQ(f.differing(), 0);
    // Nothing more to draw afterwards.
    EXPECT_TRUE(f.update().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Changes,
    ::testing::Values(
        ChangeCase{"moveTheCard",
                   [](Scene& s) {
                       s.card->setCenter({260, 400});
                   }},
        ChangeCase{"fadeTheCard", [](Scene& s) { s.card->setAlpha(0.4); }},
        ChangeCase{"newText", [](Scene& s) { s.label->setText("新的标题 New title"); }},
        ChangeCase{"hideTheBadge", [](Scene& s) { s.badge->setHidden(true); }},
        ChangeCase{"removeTheBadge", [](Scene& s) { s.badge->removeFromSuperview(); }},
        ChangeCase{"addAView",
                   [](Scene& s) {
                       auto v = std::make_shared<ui::View>(Rect{10, 150, 60, 30});
                       v->setBackgroundColor(Color::rgba(0.9, 0.8, 0.1));
                       s.card->addSubview(v);
                   }},
        ChangeCase{"bringTheButtonToTheBack",
                   [](Scene& s) { s.card->sendSubviewToBack(s.button.get()); }},
        ChangeCase{"scrollTheList",
                   [](Scene& s) {
                       s.scroll->setContentOffset({0, 250});
                   }},
        ChangeCase{"rotateALooseView",
                   [](Scene& s) { s.loose->setTransform(ui::AffineTransform::makeRotation(1.1)); }},
        ChangeCase{"growTheShadow", [](Scene& s) { s.card->setShadowRadius(8); }},
        ChangeCase{"clipTheCard", [](Scene& s) { s.card->setClipsToBounds(true); }},
        ChangeCase{"pressTheButton", [](Scene& s) { s.button->setHighlighted(true); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DirtyRegions, OnlyViewsThatMeetTheRedrawnRectanglesAreDrawn) {
    testkit::HeadlessApp app;
    auto left = std::make_shared<ui::View>(Rect{100, 100, 80, 80});
    left->setBackgroundColor(Color::rgba(0.2, 0.4, 0.9));
    auto leftLabel = std::make_shared<ui::Label>(Rect{5, 5, 70, 20});
    leftLabel->setText("left");
    left->addSubview(leftLabel);
    auto right = std::make_shared<ui::View>(Rect{600, 100, 80, 80});
    right->setBackgroundColor(Color::rgba(0.9, 0.4, 0.2));
    auto rightLabel = std::make_shared<ui::Label>(Rect{5, 5, 70, 20});
    rightLabel->setText("right");
    right->addSubview(rightLabel);
    // A subview that sticks out of its unclipped parent is drawn with what
    // it overlaps, though its parent's own bounds are not redrawn.
    auto stray = std::make_shared<ui::View>(Rect{0, 0, 10, 10});
    auto strayChild = std::make_shared<ui::View>(Rect{95, 95, 10, 10});
    strayChild->setBackgroundColor(Color::blackColor());
    stray->addSubview(strayChild);
    stray->setCenter({105, 105});
    app.show(left);
    app.show(right);
    app.show(stray);
    Frames f(app);
    EXPECT_EQ(rightLabel->renderCount(), 1);
    EXPECT_EQ(leftLabel->renderCount(), 1);
    leftLabel->setText("changed");
    f.update();
    EXPECT_EQ(leftLabel->renderCount(), 2);
    EXPECT_EQ(left->renderCount(), 2);
    EXPECT_EQ(rightLabel->renderCount(), 1);  // nowhere near the change
    EXPECT_EQ(right->renderCount(), 1);
    EXPECT_EQ(f.differing(), 0);
    strayChild->setBackgroundColor(Color::white(0.5));
    f.update();
    EXPECT_EQ(strayChild->renderCount(), 3);  // the full render of differing() drew it too
    EXPECT_EQ(f.differing(), 0);
}

// A list with an opaque background scrolled over the screen (a popover's
// over a translucent cover and pictures): what lies under it does not show,
// and is not drawn where the list hides it, unless something between lets
// it show (a translucent ancestor, a clip that cuts the list).
struct OccluderCase {
    const char* name;
    double listX;  // in the panel; a half pixel puts its edges between pixels
    double panelAlpha;
    double panelClipRadius;  // < 0: the panel does not clip
    double listAlpha;
    bool underDrawn;
};

class Occluder : public ::testing::TestWithParam<OccluderCase> {};

TEST_P(Occluder, WhatTheListHidesIsNotDrawn) {
    const OccluderCase& c = GetParam();
    testkit::HeadlessApp app;
    auto under = std::make_shared<ui::View>(Rect{0, 0, 1024, 768});
    under->setBackgroundColor(Color::rgba(0.3, 0.6, 0.3));
    auto underLabel = std::make_shared<ui::Label>(Rect{620, 150, 200, 30});
    underLabel->setText("under the list");
    under->addSubview(underLabel);
    auto cover = std::make_shared<ui::View>(Rect{0, 60, 1024, 708});
    cover->setBackgroundColor(Color::blackColor());
    cover->setAlpha(0.5);
    auto panel = std::make_shared<ui::View>(Rect{600, 100, 300, 400});
    panel->setBackgroundColor(Color::rgba(1, 1, 1, 0.6));
    panel->setAlpha(c.panelAlpha);
    if (c.panelClipRadius >= 0) {
        panel->setClipsToBounds(true);
        panel->setCornerRadius(c.panelClipRadius);
    }
    auto list = std::make_shared<ui::ScrollView>(Rect{c.listX, 20, 290, 340});
    list->setBackgroundColor(Color::rgba(0.97, 0.95, 0.92, c.listAlpha));
    list->setContentSize({290, 4000});
    std::vector<std::shared_ptr<ui::Label>> rows;
    for (int i = 0; i < 60; ++i) {
        auto row = std::make_shared<ui::Label>(Rect{5, i * 55.0, 280, 50});
        row->setText("room " + std::to_string(i));
        list->addSubview(row);
        rows.push_back(row);
    }
    panel->addSubview(list);
    app.show(under);
    app.show(cover);
    app.show(panel);
    Frames f(app);
    const int underBefore = underLabel->renderCount();
    for (int notch = 1; notch <= 3; ++notch) {
        list->setContentOffset({0, 40.0 * notch});
        f.update();
        EXPECT_EQ(f.differing(), 0) << "notch " << notch;
    }
    // differing()'s full renders draw it once each.
    EXPECT_EQ(underLabel->renderCount() - underBefore > 3, c.underDrawn);
    EXPECT_GT(rows[7]->renderCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, Occluder,
                         ::testing::Values(OccluderCase{"WholePixels", 5, 1, -1, 1, false},
                                           OccluderCase{"HalfPixels", 4.5, 1, -1, 1, false},
                                           OccluderCase{"RoundedClipHoldsIt", 4.5, 1, 8, 1, false},
                                           OccluderCase{"ClipCutsIt", 20.5, 1, 0, 1, true},
                                           OccluderCase{"TranslucentPanel", 4.5, 0.9, -1, 1, true},
                                           OccluderCase{"TranslucentList", 4.5, 1, -1, 0.9, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A list over pictures and a translucent panel, its content moving render
// after render (a chat list): from its third render on, what lies under it
// is copied from what the window keeps of it instead of being drawn again,
// and a change that reaches under it, moves it or fades what holds it is
// drawn as a full render draws it.
struct BackdropScene {
    std::shared_ptr<ui::View> root, under, sticker, panel, over;  // over: on the list
    std::shared_ptr<ui::Label> probe;                             // under the list
    std::shared_ptr<ui::ScrollView> list;

    void build(testkit::HeadlessApp& app) {
        root = std::make_shared<ui::View>(Rect{0, 0, 1024, 768});
        under = std::make_shared<ui::View>(Rect{0, 0, 1024, 768});
        under->setBackgroundColor(Color::rgba(0.2, 0.3, 0.6));
        probe = std::make_shared<ui::Label>(Rect{420, 420, 200, 30});
        probe->setText("under the list");
        probe->setTextColor(Color::rgba(0.9, 0.9, 0.2));
        under->addSubview(probe);
        sticker = std::make_shared<ui::View>(Rect{300, 500, 80, 40});
        sticker->setBackgroundColor(Color::rgba(0.8, 0.2, 0.2, 0.7));
        panel = std::make_shared<ui::View>(Rect{190, 400, 640, 300});
        panel->setBackgroundColor(Color::rgba(1, 1, 1, 0.3));
        list = std::make_shared<ui::ScrollView>(Rect{10.5, 10.5, 600, 250});
        list->setBackgroundColor(Color::rgba(0, 0, 0, 0.2));
        list->setContentSize({600, 2000});
        for (int i = 0; i < 40; ++i) {
            auto row = std::make_shared<ui::Label>(Rect{5, i * 34.5, 500, 30});
            row->setText("line " + std::to_string(i) + " hello 大家好");
            row->setTextColor(Color::whiteColor());
            list->addSubview(row);
        }
        panel->addSubview(list);
        over = std::make_shared<ui::View>(Rect{510, 50, 40, 40});
        over->setBackgroundColor(Color::rgba(0.1, 0.8, 0.3, 0.8));
        panel->addSubview(over);
        root->addSubview(under);
        root->addSubview(sticker);
        root->addSubview(panel);
        app.show(root);
    }
    // A view drawn before the panel, at r in the window.
    void addUnder(const Rect& r) {
        auto v = std::make_shared<ui::View>(r);
        v->setBackgroundColor(Color::rgba(0.9, 0.8, 0.1));
        root->insertSubview(v, 1);
    }
};

struct BackdropCase {
    const char* name;
    std::function<void(BackdropScene&)> change;  // with the list's fourth move
    bool underDrawn;                             // in that render
};

class Backdrop : public ::testing::TestWithParam<BackdropCase> {};

TEST_P(Backdrop, WhatLiesUnderAChangingListIsKept) {
    const BackdropCase& c = GetParam();
    testkit::HeadlessApp app;
    BackdropScene s;
    s.build(app);
    Frames f(app);
    for (int step = 1; step <= 5; ++step) {
        s.list->setContentOffset({0, 17.25 * step});
        if (step == 4) c.change(s);
        const int before = s.probe->renderCount();
        f.update();
        const bool drawn = s.probe->renderCount() > before;
        EXPECT_EQ(f.differing(), 0) << "step " << step;
        // Drawn in the first two (the second into the backdrop), copied in
        // the third.
        if (step <= 3) {
            EXPECT_EQ(drawn, step <= 2) << "step " << step;
        } else if (step == 4) {
            EXPECT_EQ(drawn, c.underDrawn);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Backdrop,
    ::testing::Values(
        BackdropCase{"ListOnly", [](BackdropScene&) {}, false},
        BackdropCase{"AViewOverItChanges",
                     [](BackdropScene& s) { s.over->setBackgroundColor(Color::rgba(1, 0.5, 0)); },
                     false},
        BackdropCase{"AViewAwayFromItIsAdded",
                     [](BackdropScene& s) {
                         s.addUnder({20, 40, 100, 60});
                     },
                     false},
        BackdropCase{"AViewUnderItMovesAway",
                     [](BackdropScene& s) {
                         s.sticker->setCenter({100, 100});
                     },
                     true},
        BackdropCase{"WhatLiesUnderItChanges",
                     [](BackdropScene& s) { s.probe->setText("changed under the list"); }, true},
        BackdropCase{"ItMoves",
                     [](BackdropScene& s) {
                         s.list->setFrame({12, 10.5, 600, 250});
                     },
                     true},
        BackdropCase{"WhatHoldsItFades", [](BackdropScene& s) { s.panel->setAlpha(0.7); }, true},
        BackdropCase{"AViewUnderItComesToTheFront",
                     [](BackdropScene& s) { s.root->addSubview(s.sticker); }, true},
        BackdropCase{"AViewOverItGoesToTheBack",
                     [](BackdropScene& s) { s.panel->sendSubviewToBack(s.over.get()); }, true},
        BackdropCase{"AViewUnderItIsAdded",
                     [](BackdropScene& s) {
                         s.addUnder({250, 450, 100, 60});
                     },
                     true},
        BackdropCase{"AViewUnderItIsRemoved",
                     [](BackdropScene& s) { s.sticker->removeFromSuperview(); }, true},
        BackdropCase{"ItIsHidden", [](BackdropScene& s) { s.list->setHidden(true); }, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A spinner stepping over a still picture (a paused preview), on its own or
// in a page whose backdrop the window keeps already: from its third step on,
// what lies under it is copied, not drawn; a change under it is drawn as a
// full render draws it.
TEST(Backdrop, WhatLiesUnderASteppingSpinnerIsKept) {
    for (bool inPage : {false, true}) {
        SCOPED_TRACE(inPage ? "in a page" : "on its own");
        testkit::HeadlessApp app;
        auto root = std::make_shared<ui::View>(Rect{0, 0, 1024, 768});
        auto page = std::make_shared<ui::ScrollView>(Rect{0, 0, 1024, 768});
        page->setContentSize({1024, 1536});
        auto picture = std::make_shared<ui::View>(Rect{200, 130, 500, 360});
        picture->setBackgroundColor(Color::rgba(0.2, 0.6, 0.3));
        auto probe = std::make_shared<ui::Label>(Rect{200, 160, 120, 40});
        probe->setText("paused 大家好");
        probe->setTextColor(Color::rgba(0.9, 0.9, 0.2));
        picture->addSubview(probe);
        auto spinner =
            std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorViewStyle::WhiteLarge);
        spinner->setFrame({235.5, 160.5, spinner->frame().width(), spinner->frame().height()});
        picture->addSubview(spinner);
        if (inPage) {
            page->addSubview(picture);
            root->addSubview(page);
        } else {
            root->addSubview(picture);
        }
        app.show(root);
        Frames f(app);
        // Something else in the page changed in two renders in a row: its
        // backdrop is drawn.
        auto ticker = std::make_shared<ui::Label>(Rect{50, 600, 200, 30});
        page->addSubview(ticker);
        for (const char* text : {"one", "two"})
            if (inPage) {
                ticker->setText(text);
                f.update();
            }
        spinner->startAnimating();
        f.update();
        for (int step = 1; step <= 8; ++step) {
            if (step == 5) probe->setText("changed under it");
            const int was = spinner->step(), before = probe->renderCount();
            app.advance(double(ui::ActivityIndicatorView::kStepMs) / 1000);
            ASSERT_NE(spinner->step(), was);
            f.update();
            // Drawn in the first step (into the backdrop: the spinner shown
            // was its first change), copied then; drawn where it changed,
            // and into a new backdrop the step after (in the page, which
            // the change marked too, one step later: the page takes the
            // next backdrop first, then gives way to the spinner again).
            const bool drawn = step == 1 || step == 5 || step == 6 || (inPage && step == 7);
            EXPECT_EQ(probe->renderCount() > before, drawn) << "step " << step;
            EXPECT_EQ(f.differing(), 0) << "step " << step;
        }
    }
}

TEST(DirtyRegions, ALabelSetToWhatItShowsMarksNothing) {
    testkit::HeadlessApp app;
    auto label = std::make_shared<ui::Label>(Rect{100, 100, 200, 30});
    label->setText("alice");
    app.show(label);
    Frames f(app);
    label->setText("alice");
    label->setFont(label->font());
    label->setTextColor(label->textColor());
    EXPECT_TRUE(f.update().empty());
    label->setText("bob");
    EXPECT_FALSE(f.update().empty());
    EXPECT_EQ(f.differing(), 0);
}

TEST(DirtyRegions, ContentScrolledOutOfAClippingViewIsNotDrawn) {
    testkit::HeadlessApp app;
    auto scroll = std::make_shared<ui::ScrollView>(Rect{100, 100, 300, 200});
    scroll->setContentSize({300, 2000});
    std::vector<std::shared_ptr<ui::Label>> rows;
    for (int i = 0; i < 20; ++i) {
        auto row = std::make_shared<ui::Label>(Rect{0, i * 100.0, 300, 100});
        row->setText("row " + std::to_string(i));
        scroll->addSubview(row);
        rows.push_back(row);
    }
    app.show(scroll);
    Frames f(app);
    EXPECT_EQ(rows[0]->renderCount(), 1);
    EXPECT_EQ(rows[1]->renderCount(), 1);
    EXPECT_EQ(rows[2]->renderCount(), 0);  // below the visible part
    EXPECT_EQ(rows[19]->renderCount(), 0);
    scroll->setContentOffset({0, 1800});
    f.update();
    EXPECT_EQ(rows[19]->renderCount(), 1);
    EXPECT_EQ(rows[0]->renderCount(), 1);
    EXPECT_EQ(rows[10]->renderCount(), 0);
    EXPECT_EQ(f.differing(), 0);
    // A full render draws only what is inside the window too.
    app.window()->renderImage();
    EXPECT_EQ(rows[10]->renderCount(), 0);
    EXPECT_EQ(rows[19]->renderCount(), 3);
}

TEST(DirtyRegions, AChangeInsideAClippingViewMarksOnlyWhatShows) {
    testkit::HeadlessApp app;
    auto scroll = std::make_shared<ui::ScrollView>(Rect{100, 100, 300, 200});
    scroll->setContentSize({300, 2000});
    auto row = std::make_shared<ui::Label>(Rect{0, 150, 300, 100});
    row->setText("row");
    row->setBackgroundColor(Color::rgba(0.9, 0.8, 0.2));
    scroll->addSubview(row);
    app.show(scroll);
    Frames f(app);
    // Half out at the foot, moved to the top: where it was and is, but only
    // inside the list (whole pixels and a pixel's margin).
    row->setFrame({0, 0, 300, 100});
    const Rect list{99, 99, 302, 202};
    for (const Rect& r : app.window()->dirtyRects()) EXPECT_TRUE(r.intersection(list) == r);
    EXPECT_FALSE(app.window()->dirtyRects().empty());
    f.update();
    EXPECT_EQ(f.differing(), 0);
    // Wholly out of sight, moved further: nothing that shows changes.
    row->setFrame({0, 400, 300, 100});
    f.update();
    row->setFrame({0, 900, 300, 100});
    EXPECT_TRUE(app.window()->dirtyRects().empty());
    f.update();
    EXPECT_EQ(f.differing(), 0);
}

TEST(DirtyRegions, AnAnimationRedrawsWhatItSweepsAndEndsInPlace) {
    testkit::HeadlessApp app;
    app.window()->setBackgroundColor(Color::white(0.9));
    auto box = std::make_shared<ui::View>(Rect{100, 300, 60, 60});
    box->setBackgroundColor(Color::rgba(0.8, 0.3, 0.2));
    app.show(box);
    auto still = std::make_shared<ui::Label>(Rect{600, 100, 300, 40});
    still->setText("不动 Still");
    app.show(still);
    Frames f(app);
    ui::Animator::animateWithDuration(0.5, [&] { box->setFrame({400, 300, 60, 60}); });
    for (int i = 0; i < 8; ++i) {  // 0.48 s: each frame inside the animation
        app.advance(0.06);
        EXPECT_TRUE(app.window()->needsRender());
        const std::vector<Rect> drawn = f.update();
        // The strip the box moves along, never the still label.
        for (const Rect& r : drawn) EXPECT_FALSE(r.intersects({600, 100, 300, 40}));
        EXPECT_EQ(f.differing(), 0) << "frame " << i;
    }
    app.advance(0.1);
    f.update();
    EXPECT_EQ(f.differing(), 0);
    EXPECT_FALSE(app.window()->needsRender());
    EXPECT_TRUE(f.update().empty());
}

// Animations whose time ends between two frames of the kept frame (a slow
// turn: the host drew one frame part way and the next one comes after the
// end): the window still needs a frame, and that frame shows the end.
struct LastFrameCase {
    const char* name;
    double seconds;  // how long it runs
    std::function<void(ui::View& box)> start;
};

class LastFrame : public ::testing::TestWithParam<LastFrameCase> {};

TEST_P(LastFrame, TheFrameAfterTheEndShowsTheEnd) {
    testkit::HeadlessApp app;
    app.window()->setBackgroundColor(Color::white(0.9));
    auto box = std::make_shared<ui::View>(Rect{100, 300, 120, 80});
    box->setBackgroundColor(Color::rgba(0.8, 0.3, 0.2));
    app.show(box);
    Frames f(app);
    GetParam().start(*box);
    app.advance(GetParam().seconds * 0.45);
    ASSERT_TRUE(app.window()->needsRender());
    f.update();
    EXPECT_EQ(f.differing(), 0) << "part way";
    // Well past the end before the next frame; its timers have run.
    app.advance(GetParam().seconds);
    EXPECT_TRUE(app.window()->needsRender()) << "the end is still to be drawn";
    f.update();
    EXPECT_EQ(f.differing(), 0);
    EXPECT_FALSE(app.window()->needsRender());
    EXPECT_TRUE(f.update().empty());
}

INSTANTIATE_TEST_SUITE_P(
    DirtyRegions, LastFrame,
    ::testing::Values(LastFrameCase{"Block", 0.25,
                                    [](ui::View& b) {
                                        ui::Animator::animateWithDuration(0.25, [&] {
                                            b.setFrame({128, 300, 120, 80});
                                        });
                                    }},
                      LastFrameCase{"RemovedAsItsSlideEnds", 0.25,
                                    [](ui::View& b) {
                                        // As the keys leave the window once their slide is over.
                                        ui::Animator::animateWithDuration(0.25, [&] {
                                            b.setFrame({100, 700, 120, 80});
                                        });
                                        std::weak_ptr<ui::View> box = b.weak_from_this();
                                        ui::mainLoop().addTimer(250, [box] {
                                            if (auto v = box.lock()) v->removeFromSuperview();
                                        });
                                    }},
                      LastFrameCase{"BlockFade", 0.3,
                                    [](ui::View& b) {
                                        ui::Animator::animateWithDuration(0.3,
                                                                          [&] { b.setAlpha(0.3); });
                                    }},
                      LastFrameCase{"LayerMoveRemovedAtItsEnd", 0.25,
                                    [](ui::View& b) {
                                        auto move =
                                            ui::BasicAnimation::animationWithKeyPath("position.x");
                                        move->fromValue = {700};
                                        move->toValue = {160};
                                        b.addAnimation(move, "move");
                                    }},
                      LastFrameCase{"FadeTransition", 0.3,
                                    [](ui::View& b) {
                                        auto fade = ui::Transition::animation();
                                        fade->duration = 0.3;
                                        b.addAnimation(fade, "Transition");
                                        b.setBackgroundColor(Color::rgba(0.1, 0.2, 0.9));
                                    }},
                      LastFrameCase{"PushTransitionHeldForwards", 0.5,
                                    [](ui::View& b) {
                                        auto push = ui::Transition::animation();
                                        push->type = ui::TransitionType::Push;
                                        push->subtype = ui::TransitionSubtype::FromTop;
                                        push->duration = 0.5;
                                        push->fillMode = ui::FillMode::Forwards;
                                        b.addAnimation(push, "pushAnimation");
                                        b.setBackgroundColor(Color::rgba(0.1, 0.7, 0.2));
                                    }}),
    [](const ::testing::TestParamInfo<LastFrameCase>& i) { return std::string(i.param.name); });

TEST(DirtyRegions, TheKeysGoingLeaveNothingBehind) {
    testkit::HeadlessApp app;
    app.window()->setBackgroundColor(Color::white(0.9));
    auto field = std::make_shared<ui::TextField>(Rect{100, 100, 300, 40});
    app.show(field);
    Frames f(app);
    field->becomeFirstResponder();
    app.advance(0.1);
    f.update();
    app.advance(0.3);
    f.update();
    EXPECT_EQ(f.differing(), 0);
    // They go while a frame is part way, the next comes after their slide.
    field->resignFirstResponder();
    app.advance(0.1);
    f.update();
    app.advance(0.5);
    EXPECT_TRUE(app.window()->needsRender());
    f.update();
    EXPECT_EQ(f.differing(), 0);
    EXPECT_FALSE(app.window()->needsRender());
}

// A bar that changes place and width while its content slides across it in
// the same block (the room's input bar going back down with the keys): the
// content is drawn through the bar's moving, stretched placement, out past
// the bar's own sides, and each frame's marks follow it there.
TEST(DirtyRegions, ContentSlidingInASlidingParentLeavesNothingBehind) {
    testkit::HeadlessApp app;
    app.window()->setBackgroundColor(Color::white(0.9));
    auto bar = std::make_shared<ui::View>(Rect{0, 366, 1024, 50});
    bar->setBackgroundColor(Color::rgba(0.3, 0.2, 0.2));
    auto content = std::make_shared<ui::View>(Rect{165, 0, 775, 50});
    auto button = std::make_shared<ui::View>(Rect{725, 14, 25, 25});  // near the right end
    button->setBackgroundColor(Color::rgba(0.9, 0.5, 0.1));
    button->setCornerRadius(6);
    content->addSubview(button);
    bar->addSubview(content);
    app.show(bar);
    Frames f(app);
    ui::Animator::animateWithDuration(0.25, [&] {
        content->setFrame({0, 0, 775, 50});
        bar->setFrame({165, 718, 775, 50});
    });
    for (int i = 0; i < 16; ++i) {  // display frames, through the end
        app.advance(1.0 / 60);
        f.update();
        EXPECT_EQ(f.differing(), 0) << "frame " << i;
    }
    app.advance(0.1);
    f.update();
    EXPECT_EQ(f.differing(), 0);
    EXPECT_FALSE(app.window()->needsRender());
}

// A view removed while it slides in from beside its sliding parent: where
// it was last drawn is drawn again without it.
TEST(DirtyRegions, AViewRemovedFromASlidingParentLeavesNothingBehind) {
    testkit::HeadlessApp app;
    app.window()->setBackgroundColor(Color::white(0.9));
    auto panel = std::make_shared<ui::View>(Rect{100, 100, 200, 100});
    auto dot = std::make_shared<ui::View>(Rect{-120, 35, 30, 30});  // off its left side
    dot->setBackgroundColor(Color::rgba(0.2, 0.4, 0.9));
    panel->addSubview(dot);
    app.show(panel);
    Frames f(app);
    ui::Animator::animateWithDuration(0.3, [&] {
        panel->setFrame({600, 500, 200, 100});
        dot->setCenter({100, 50});
    });
    app.advance(0.12);
    f.update();
    EXPECT_EQ(f.differing(), 0);
    dot->removeFromSuperview();
    app.advance(1.0 / 60);
    f.update();
    EXPECT_EQ(f.differing(), 0);
}

TEST(DirtyRegions, ADragRedrawsOnlyWhatMoves) {
    testkit::HeadlessApp app;
    app.window()->setBackgroundColor(Color::white(0.9));
    for (int i = 0; i < 20; ++i) {
        auto l = std::make_shared<ui::Label>(Rect{20, 40.0 + i * 30, 400, 26});
        l->setText("第 " + std::to_string(i) + " 行 line of text that stays");
        app.show(l);
    }
    // A knob that follows the finger.
    class Knob : public ui::View {
      public:
        using View::View;
        void touchesMoved(const ui::TouchSet& t, const ui::Event*) override {
            setCenter(t[0]->locationInView(superview().get()));
        }
    };
    auto knob = std::make_shared<Knob>(Rect{500, 300, 40, 40});
    knob->setBackgroundColor(Color::rgba(0.2, 0.5, 0.9));
    knob->setCornerRadius(20);
    app.show(knob);
    Frames f(app);
    app.touchDown({520, 320});
    double most = 0;
    for (int i = 1; i <= 20; ++i) {
        app.touchMove({520.0 + i * 10, 320});
        const std::vector<Rect> drawn = f.update();
        most = std::max(most, area(drawn));
    }
    app.touchUp({720, 320});
    // Where the knob was and is: about two knobs' worth a frame, not the window.
    EXPECT_LE(most, 2 * 44.0 * 44.0 + 60 * 44.0);
    EXPECT_EQ(f.differing(), 0);
}

TEST(DirtyRegions, ManyScatteredChangesMergeIntoAFewRectangles) {
    testkit::HeadlessApp app;
    std::vector<std::shared_ptr<ui::View>> dots;
    for (int i = 0; i < 30; ++i) {
        auto d = std::make_shared<ui::View>(Rect{10.0 + (i % 6) * 160, 10.0 + (i / 6) * 140, 8, 8});
        d->setBackgroundColor(Color::whiteColor());
        app.show(d);
        dots.push_back(d);
    }
    Frames f(app);
    for (auto& d : dots) d->setAlpha(0.5);
    EXPECT_LE(app.window()->dirtyRects().size(), ui::Window::kMaxDirtyRects);
    for (auto& d : dots) EXPECT_TRUE(covers(app.window()->dirtyRects(), d->frame()));
    f.update();
    EXPECT_EQ(f.differing(), 0);
}

// The area of r that the rectangles (apart from one another) cover.
double coveredArea(const std::vector<Rect>& rects, const Rect& r) {
    double a = 0;
    for (const Rect& d : rects) {
        const Rect in = d.intersection(r);
        a += in.width() * in.height();
    }
    return a;
}

bool apart(const std::vector<Rect>& rects) {
    for (size_t i = 0; i < rects.size(); ++i)
        for (size_t j = i + 1; j < rects.size(); ++j)
            if (!rects[i].intersection(rects[j]).isEmpty()) return false;
    return true;
}

struct Overlap {
    const char* name;
    std::vector<Rect> changed;
    int rectangles;  // the dirty rectangles they leave
};

class Overlaps : public testing::TestWithParam<Overlap> {};

// Changes that overlap are marked once each pixel: where their box would add
// much (a list's rows over the corner of a playing picture), each keeps its
// own rectangle, and the dirty render is still the full render.
TEST_P(Overlaps, MarkEachPixelOnceAndNoMoreThanTheyCover) {
    testkit::HeadlessApp app;
    auto base = std::make_shared<ui::View>(Rect{0, 0, 1024, 768});
    base->setBackgroundColor(Color::rgba(0.2, 0.2, 0.3));
    app.show(base);
    std::vector<std::shared_ptr<ui::View>> views;
    for (const Rect& r : GetParam().changed) {
        auto v = std::make_shared<ui::View>(r);
        v->setBackgroundColor(Color::rgba(0.9, 0.1, 0.1, 0.6));
        base->addSubview(v);
        views.push_back(v);
    }
    // A translucent cover over all of them.
    auto cover = std::make_shared<ui::View>(Rect{0, 60, 1024, 708});
    cover->setBackgroundColor(Color::rgba(0, 0, 0, 0.45));
    base->addSubview(cover);
    Frames f(app);
    double marked = 0;
    for (auto& v : views) {
        v->setBackgroundColor(Color::rgba(0.1, 0.8, 0.3, 0.7));
        marked += v->frame().inset(-1, -1).width() * v->frame().inset(-1, -1).height();
    }
    const std::vector<Rect> rects = app.window()->dirtyRects();
    EXPECT_TRUE(apart(rects));
    EXPECT_EQ(int(rects.size()), GetParam().rectangles);
    for (auto& v : views) {
        const Rect r = v->frame();
        EXPECT_EQ(coveredArea(rects, r), r.width() * r.height()) << r.x() << "," << r.y();
    }
    EXPECT_LE(area(rects), marked * (1 + ui::Window::kMergeSlack));
    f.update();
    EXPECT_EQ(f.differing(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Overlaps,
    testing::Values(
        // Rows over the right edge of a picture: the picture, the band above
        // it and the band beside it.
        Overlap{"ListOverAPicturesCorner", {{193, 129, 501, 411}, {658, 75, 291, 345}}, 3},
        // Rows one under the other: one rectangle.
        Overlap{"RowsOneUnderTheOther", {{100, 100, 300, 40}, {100, 140, 300, 40}}, 1},
        // One inside the other: the outer one.
        Overlap{"OneInsideTheOther", {{100, 100, 300, 300}, {150, 150, 50, 50}}, 1},
        // A cross: the bar, and the post above and below it.
        Overlap{"ACross", {{100, 300, 600, 40}, {380, 100, 40, 500}}, 3}),
    [](const testing::TestParamInfo<Overlap>& i) { return std::string(i.param.name); });

// Many overlapping changes at once: the count stays bounded, the rectangles
// stay apart and cover every change.
TEST(DirtyRegions, ManyOverlappingChangesStayApartAndCoverThemAll) {
    testkit::HeadlessApp app;
    auto base = std::make_shared<ui::View>(Rect{0, 0, 1024, 768});
    base->setBackgroundColor(Color::rgba(0.2, 0.2, 0.3));
    app.show(base);
    Frames f(app);
    std::vector<Rect> changed;
    uint32_t seed = 7;
    auto next = [&seed](int n) {
        seed = seed * 1664525u + 1013904223u;
        return double((seed >> 8) % uint32_t(n));
    };
    for (int i = 0; i < 60; ++i) {
        const Rect r{next(900), next(650), 10 + next(200), 10 + next(200)};
        app.window()->markDirtyRect(r);
        changed.push_back(r);
    }
    const std::vector<Rect> rects = app.window()->dirtyRects();
    EXPECT_LE(rects.size(), ui::Window::kMaxDirtyRects);
    EXPECT_TRUE(apart(rects));
    for (const Rect& r : changed) {
        const Rect in = r.intersection(app.window()->bounds());
        EXPECT_EQ(coveredArea(rects, in), in.width() * in.height());
    }
    f.update();
    EXPECT_EQ(f.differing(), 0);
}

}  // namespace
