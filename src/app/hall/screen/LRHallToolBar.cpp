// The tool bar along the top (logo, page switch, search field, my-page and
// info buttons) and the column of four action buttons on the right, and the
// actions of their buttons.
//
// The pages and popovers those buttons open (the themes page over the hall,
// the my page, the info sheet, the my-rooms, activities, recharge and
// recommended-apps popovers) come with their own screens: each action below
// ends the search field's editing and then opens its page; until a page is
// there the action says so in the log. The popover variables, the themes and
// my-page fields, setShouldShowVideo and popoverControllerDidDismissPopover
// are the hall's side of them.
#include "app/hall/screen/LRHallLayout.h"
#include "app/hall/screen/LRHallViewController.h"
#include "app/widgets/LRImageCategory.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"

namespace L = hall::layout;

namespace {

struct ActionItem {
    const char* key;
    const char* text;
};
const ActionItem kActionItems[L::kActionButtons] = {
    {"LRLiveBroadCastViewController3", "我的房间"},
    {"ACIVITY_CENTER_TITLE", "活动"},
    {"LRMyPurseViewController1", "充值"},
    {"LRSquareViewController9", "应用推荐"},
};

}  // namespace

void LRHallViewController::setUpToolBarView() {
    auto bar = std::make_shared<ui::ImageView>(
        LRImageCategory::imageWithName("BG_hall_tool", "png", L::kToolBarCap, L::kToolBarCap));
    bar->setFrame(L::kToolBar);
    bar->setUserInteractionEnabled(true);
    view()->addSubview(bar);

    auto logo = std::make_shared<ui::ImageView>(LRImageCategory::imageWithName("IM_hall_logo"));
    logo->setFrame(L::kLogo);
    bar->addSubview(logo);

    pageSwitch_ = std::make_shared<LRCustomSegmentedView>(
        L::kPageSwitch,
        std::vector<std::string>{text("HALLVIEW_TYPE1", "首页"), text("HALLVIEW_TYPE2", "分类")},
        L::kPageSwitchStyle);
    pageSwitch_->setDelegate(sharedHall());
    bar->addSubview(pageSwitch_);

    auto searchBackground =
        std::make_shared<ui::ImageView>(LRImageCategory::imageWithName("BG_hall_search"));
    searchBackground->setFrame(L::kSearchBackground);
    bar->addSubview(searchBackground);

    searchTextField_ = std::make_shared<ui::TextField>(L::kSearchField);
    searchTextField_->setFont(gfx::Font::systemFont(L::kSearchFontSize));
    searchTextField_->setBackgroundColor(gfx::Color::clear());
    searchTextField_->setPlaceholder(text("LRSquareViewController1", "搜索房间名或ID"));
    searchTextField_->setDelegate(sharedHall());
    bar->addSubview(searchTextField_);

    std::weak_ptr<LRHallViewController> self = weakHall();
    auto barButton = [&](const ui::Rect& frame, const char* picture,
                         void (LRHallViewController::*act)()) {
        auto b = std::make_shared<ui::Button>(frame);
        b->setBackgroundImage(LRImageCategory::imageWithName(picture), ui::ControlStateNormal);
        b->addAction(
            [self, act](ui::Control&, const ui::Event*) {
                if (auto hall = self.lock()) (hall.get()->*act)();
            },
            ui::ControlEventTouchUpInside);
        bar->addSubview(b);
    };
    barButton(L::kMyButton, "Icon_hall_my", &LRHallViewController::myAction);
    barButton(L::kInfoButton, "Icon_hall_info", &LRHallViewController::settingAction);
}

void LRHallViewController::setupActionView() {
    actionColumn_ = std::make_shared<ui::ScrollView>(L::kActionColumn);
    actionColumn_->setContentSize(L::kActionColumnContent);
    actionColumn_->setBackgroundColor(gfx::Color::clear());
    std::weak_ptr<LRHallViewController> self = weakHall();
    for (int i = 0; i < L::kActionButtons; ++i) {
        const double top = L::kActionRowHeight * i;
        auto b = std::make_shared<ui::Button>(
            ui::Rect{L::kActionButtonX, top, L::kActionButtonSide, L::kActionButtonSide});
        b->setTag(L::kActionButtonTag + i);
        b->setBackgroundImage(LRImageCategory::imageWithName("IM_hall_action" + std::to_string(i)),
                              ui::ControlStateNormal);
        b->setBackgroundImage(
            LRImageCategory::imageWithName("IM_hall_action_selected" + std::to_string(i)),
            ui::ControlStateHighlighted);
        b->setBackgroundColor(gfx::Color::clear());
        b->addAction(
            [self](ui::Control& sender, const ui::Event*) {
                if (auto hall = self.lock()) hall->actionMethod(static_cast<ui::Button&>(sender));
            },
            ui::ControlEventTouchUpInside);
        actionColumn_->addSubview(b);

        auto label = std::make_shared<ui::Label>(ui::Rect{
            0, top + L::kActionLabelDrop, L::kActionColumn.width(), L::kActionLabelHeight});
        label->setBackgroundColor(gfx::Color::clear());
        label->setTextAlignment(gfx::TextAlignment::Center);
        label->setTextColor(gfx::Color::whiteColor());
        label->setFont(gfx::Font::boldSystemFont(L::kActionLabelSize));
        label->setText(text(kActionItems[i].key, kActionItems[i].text));
        actionColumn_->addSubview(label);
    }
    view()->addSubview(actionColumn_);

    auto cover =
        std::make_shared<ui::ImageView>(LRImageCategory::imageWithName("IM_hall_action_cover"));
    cover->setFrame(L::kActionCover);
    view()->addSubview(cover);
}

// ---- the buttons' actions -------------------------------------------------------------------

void LRHallViewController::selectedSegmentIndex(int32_t index) {
    endSearchEditing();
    RC_LOGI("LRHallViewController: page %d has no screen here yet", int(index));
}

void LRHallViewController::myAction() {
    endSearchEditing();
    RC_LOGI("LRHallViewController: the my page has no screen here yet");
}

void LRHallViewController::settingAction() {
    endSearchEditing();
    RC_LOGI("LRHallViewController: the info sheet has no screen here yet");
}

void LRHallViewController::actionMethod(ui::Button& sender) {
    endSearchEditing();
    RC_LOGI("LRHallViewController: action %d has no popover here yet", sender.tag());
}

void LRHallViewController::removeMyView() {
    RC_LOGI("LRHallViewController: no my page is shown");
}
