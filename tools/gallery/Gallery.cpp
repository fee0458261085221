/*
 * Fills one window with sample widgets at fixed positions, each put into its state by direct
 * setter calls so that the states can be compared side by side. Several groups run over a small
 * table in which the entry gives the content or state and the index or a running coordinate gives
 * the place. No actions or delegates are attached. Once added, the widgets belong to the view
 * tree, so the returned window is all the caller has to keep.
 */
#include "tools/gallery/Gallery.h"

#include "app/widgets/DDPageControl.h"
#include "app/widgets/LRFontCategory.h"
#include "app/widgets/LRImageCategory.h"
#include "app/widgets/LabelAdditions.h"
#include "app/widgets/UIBadgeView.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"

namespace gallery {

using gfx::Color;
using ui::Rect;

namespace {

// The frame is in the parent's coordinates, so the same helper serves for headings in the window
// and for small texts inside a panel or a cell.
std::shared_ptr<ui::Label> caption(ui::View& parent, const Rect& frame, const std::string& text) {
    auto l =
        LabelAdditions::initWithFrame(frame, LRFontCategory::minBoldFont(), Color::darkGrayColor());
    l->setText(text);
    parent.addSubview(l);
    return l;
}

}  // namespace

// Builds the window without showing it; that is left to the caller. Positions are absolute, so
// making one group larger means moving its neighbours by hand.
std::shared_ptr<ui::Window> makeGalleryWindow() {
    auto window = std::make_shared<ui::Window>();
    window->setBackgroundColor(Color::white(0.93));

    // Labels.
    caption(*window, {20, 10, 300, 16}, "Labels");
    struct LabelCase {
        const char* text;
        gfx::Font font;
        gfx::TextAlignment align;
        int lines;
    };
    // The table covers the three alignments, a line too long for the 300 width and a text that is
    // allowed a second line.
    const LabelCase labels[] = {
        {"文泉驿微米黑：房间聊天与礼物", LRFontCategory::maxFont(), gfx::TextAlignment::Left, 1},
        {"Latin text in the pinned family", LRFontCategory::middleFont(), gfx::TextAlignment::Left,
         1},
        {"粗体 Bold 16", LRFontCategory::maxBoldFont(), gfx::TextAlignment::Center, 1},
        {"右对齐 right aligned 12", LRFontCategory::minFont(), gfx::TextAlignment::Right, 1},
        {"A long line that is cut off at the end because it does not fit 这一行太长了",
         LRFontCategory::middleFont(), gfx::TextAlignment::Left, 1},
        {"两行文字会自动换行，这是第二行的内容 and wraps onto a second line",
         LRFontCategory::minFont(), gfx::TextAlignment::Left, 2},
    };
    // The running top edge of the next label. Each step is the label's height plus a gap of 4: 22
    // + 4 for one line, 36 + 4 for two. Five single lines put the two-line label at y 160.
    double y = 30;
    for (const LabelCase& c : labels) {
        auto l = LabelAdditions::initWithFrame({20, y, 300, c.lines == 1 ? 22.0 : 36.0}, c.font,
                                               Color::blackColor(), c.align);
        l->setBackgroundColor(Color::whiteColor());
        l->setNumberOfLines(c.lines);
        l->setText(c.text);
        window->addSubview(l);
        y += c.lines == 1 ? 26 : 40;
    }

    // A stretched button in its states.
    caption(*window, {360, 10, 300, 16}, "Button (Btn_80_82, caps 10/0) states");
    const char* states[] = {"Normal 普通", "Highlighted", "Selected 选中", "Disabled"};
    // The index links title and state: 0 stays normal, 1 is highlighted, 2 selected and 3
    // disabled. All four buttons get the same images and colours, so what differs in their look
    // comes from the state and the title alone.
    for (int i = 0; i < 4; ++i) {
        // Rows are 52 apart for buttons 44 high. The factor is 52.0 because a braced list refuses
        // to narrow a non-constant int to a floating-point value.
        auto b = std::make_shared<ui::Button>(Rect{360, 30 + i * 52.0, 220, 44});
        b->setBackgroundImage(LRImageCategory::imageYellowMax(), ui::ControlStateNormal);
        b->setBackgroundImage(LRImageCategory::imageWithName("Btn_80_82_selected", "png", 10, 0),
                              ui::ControlStateHighlighted);
        b->setBackgroundImage(LRImageCategory::imageWitheMax(), ui::ControlStateSelected);
        b->setTitle(std::string(states[i]), ui::ControlStateNormal);
        b->setTitleColor(Color::blackColor(), ui::ControlStateNormal);
        // Disabled gets a title colour of its own but no background image of its own.
        b->setTitleColor(Color::grayColor(), ui::ControlStateDisabled);
        b->titleLabel()->setFont(LRFontCategory::maxBoldFont());
        if (i == 1) b->setHighlighted(true);
        if (i == 2) b->setSelected(true);
        if (i == 3) b->setEnabled(false);
        window->addSubview(b);
    }
    // Combines a background image, an icon and a title in one button, to show how they share the
    // 120 width.
    auto lockButton = std::make_shared<ui::Button>(Rect{600, 30, 120, 44});
    lockButton->setBackgroundImage(LRImageCategory::imageYellowMiddle(), ui::ControlStateNormal);
    lockButton->setImage(LRImageCategory::imageLock(), ui::ControlStateNormal);
    lockButton->setTitle(std::string("加锁"), ui::ControlStateNormal);
    lockButton->setTitleColor(Color::blackColor(), ui::ControlStateNormal);
    window->addSubview(lockButton);

    // Stretchable panels.
    caption(*window, {740, 10, 260, 16}, "Stretchable panels");
    const std::pair<const char*, gfx::ImagePtr> panels[] = {
        {"BG_input 30/30", LRImageCategory::imageWithBlueLineEdge()},
        {"BG_setting_1 30/50", LRImageCategory::imageWithMoreBG()},
        {"BG_balance 20/0", LRImageCategory::imageWithRedMAX()},
    };
    for (int i = 0; i < 3; ++i) {
        auto iv = std::make_shared<ui::ImageView>(Rect{740, 30 + i * 70.0, 260, 60});
        iv->setImage(panels[i].second);
        window->addSubview(iv);
        // The text is a child of the image view, so 8, 4 is measured from the panel's corner and
        // the text lies over the stretched picture.
        caption(*iv, {8, 4, 240, 16}, panels[i].first);
    }

    // Badges.
    caption(*window, {20, 290, 300, 16}, "Count badges");
    // The badge takes text, not a number, so the samples include an empty string and dots beside
    // one and two digits.
    const char* badges[] = {"", "5", "42", "99", "..."};
    for (int i = 0; i < 5; ++i) {
        auto badge = std::make_shared<UIBadgeView>(Rect{20 + i * 60.0, 312, 50, 24});
        badge->setBadgeString(badges[i]);
        window->addSubview(badge);
    }
    // This second row starts at y 340, just below the first, which ends at 312 + 24 = 336.
    auto shadowed = std::make_shared<UIBadgeView>(Rect{20, 340, 50, 24});
    shadowed->setBadgeString("7");
    shadowed->setShadowEnabled(true);
    window->addSubview(shadowed);
    auto red = std::make_shared<UIBadgeView>(Rect{80, 340, 50, 24});
    red->setBadgeColor(Color::redColor());
    red->setBadgeString("12");
    window->addSubview(red);
    auto cell = std::make_shared<ui::TableViewCell>(Rect{140, 334, 120, 36});
    cell->setBackgroundColor(Color::rgba(0.2, 0.4, 0.8));
    cell->setSelected(true);
    auto inCell = std::make_shared<UIBadgeView>(Rect{60, 6, 50, 24});
    inCell->setBadgeString("3");
    // Linking the badge to its cell is separate from addSubview below, which puts it in the view
    // tree; one call doesn't stand in for the other. The cell is already selected at this point.
    inCell->setParent(cell);
    cell->addSubview(inCell);
    caption(*cell, {6, 10, 50, 16}, "cell");
    window->addSubview(cell);

    // Page controls.
    caption(*window, {20, 380, 300, 16}, "Page controls");
    // Each pair is the page count and the current page, counted from 0. The samples take in the
    // first page, a middle one, the last of twelve (index 11) and a control with a single page.
    const int pages[][2] = {{5, 0}, {5, 2}, {12, 11}, {1, 0}};
    for (int i = 0; i < 4; ++i) {
        auto pc = std::make_shared<DDPageControl>();
        pc->setFrame({20, 402 + i * 26.0, 300, 20});
        pc->setBackgroundColor(Color::rgba(0.25, 0.25, 0.3));
        pc->setIndicatorDiameter(10);
        pc->setIndicatorSpace(8);
        pc->setSelectedImage(LRImageCategory::imageWithName("Icon_page_selected"));
        pc->setUnselectedImage(LRImageCategory::imageWithName("Icon_page_unselected"));
        // The count goes in before the current page, so that an index such as 11 is set when its
        // twelve pages already exist.
        pc->setNumberOfPages(pages[i][0]);
        pc->setCurrentPage(pages[i][1]);
        window->addSubview(pc);
    }

    // Spinners and icons.
    caption(*window, {360, 290, 300, 16}, "Activity indicators and icons");
    // The dark ground is there for contrast, since white spinners would hardly show on the light
    // window.
    auto backdrop = std::make_shared<ui::View>(Rect{360, 312, 200, 60});
    backdrop->setBackgroundColor(Color::rgba(0.15, 0.15, 0.2));
    backdrop->setCornerRadius(8);
    window->addSubview(backdrop);
    const ui::ActivityIndicatorViewStyle styles[] = {ui::ActivityIndicatorViewStyle::WhiteLarge,
                                                     ui::ActivityIndicatorViewStyle::White,
                                                     ui::ActivityIndicatorViewStyle::Gray};
    for (int i = 0; i < 3; ++i) {
        auto a = std::make_shared<ui::ActivityIndicatorView>(styles[i]);
        // Centres are relative to the backdrop: 30, 90 and 150 across its 200 width, and halfway
        // down its 60 height.
        a->setCenter({30 + i * 60.0, 30});
        a->startAnimating();
        backdrop->addSubview(a);
    }
    const char* icons[] = {"Icon_vip12", "Purple_show_star3", "Icon_peer7", "Icon_user_power4",
                           "Icon_no_network_pic"};
    // The running left edge of the next icon. Each icon keeps the size its view took from the
    // picture, so the step is that width plus 10: after one 40 wide the next starts at 630.
    double x = 580;
    for (const char* name : icons) {
        auto iv = std::make_shared<ui::ImageView>(LRImageCategory::imageWithName(name));
        iv->setFrame({x, 312, iv->frame().width(), iv->frame().height()});
        window->addSubview(iv);
        x += iv->frame().width() + 10;
    }
    return window;
}

}  // namespace gallery
