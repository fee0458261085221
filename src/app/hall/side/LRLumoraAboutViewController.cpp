#include "app/hall/side/LRLumoraAboutViewController.h"

#include "app/base/LRNavigationController.h"
#include "app/hall/side/LRSidePageSupport.h"
#include "app/router/LRViewUitily.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"

using sidepages::label;
using sidepages::picture;
using sidepages::rgb;
using sidepages::text;

namespace {
const ui::Rect kLogo{147.5, 25, 245, 65};
const ui::Rect kVersionBadge{212.5, 100, 115, 40};
const ui::Rect kAboutText{80, 155, 400, 240};
const ui::Rect kButtonLabel{25, 21, 110, 20};
const ui::Rect kNewMark{310, 18.5, 40, 25};
constexpr double kArrowWidth = 20, kArrowHeight = 22.5, kArrowRightInset = 45;
constexpr int kVersionButtonCaps = 20;
}  // namespace

LRLumoraAboutViewController::LRLumoraAboutViewController(
    std::shared_ptr<LRSidePagesEnvironment> env, std::shared_ptr<LRBaseEnvironment> baseEnv)
    : LRHallBaseViewController(std::move(baseEnv)),
      side_(env ? std::move(env) : std::make_shared<LRSidePagesEnvironment>()) {}

const char* LRLumoraAboutViewController::defaultAboutText() {
    return "        “Lumora是一款由Karvo公司开发的多人视频互动聊天工具。集成同城交友、婚恋交友、"
           "财经股票、同龄相约、音乐歌舞、情感驿站、网络教育等频道。Lumora以房间为单位，有共同兴趣"
           "爱好的网友可以欢聚一堂，每个房间最多有3个视频区，以音视频的方式展示个人风采。在这里，"
           "您可以引吭高歌，翩翩起舞，畅谈心扉，寻觅同龄知己、同城知音，也可以欣赏精彩的音视频互动"
           "节目。\n      Lumora视频互动聊天工具，可以让您的网络生活更真实、更酷、更炫！Lumora，"
           "百万用户同时在线，期待您的加入，有您更精彩!”";
}

void LRLumoraAboutViewController::loadView() {
    auto v = std::make_shared<ui::View>(kPageFrame);
    setView(v);
    const gfx::Color brown = rgb(198, 159, 120);

    auto logo = std::make_shared<ui::ImageView>(picture("BG_login_logo"));
    logo->setFrame(kLogo);
    logo->setBackgroundColor(gfx::Color::clear());
    v->addSubview(logo);

    auto badge = std::make_shared<ui::ImageView>(picture("BG_chat_time"));
    badge->setFrame(kVersionBadge);
    badge->setBackgroundColor(gfx::Color::clear());
    v->addSubview(badge);
    auto version = label(kVersionBadge, gfx::Font::boldSystemFont(18), gfx::Color::whiteColor(),
                         side_->currentVersion());
    version->setTag(kVersionLabelTag);
    version->setTextAlignment(gfx::TextAlignment::Center);
    v->addSubview(version);

    auto about = label(kAboutText, gfx::Font::boldSystemFont(16), brown,
                       text("LRAboutViewControlle", defaultAboutText()));
    about->setNumberOfLines(0);
    about->setLineBreakMode(gfx::LineBreakMode::WordWrap);
    about->setTextAlignment(gfx::TextAlignment::Left);
    v->addSubview(about);

    auto button = std::make_shared<ui::Button>(kVersionButtonFrame);
    button->setTag(kVersionButtonTag);
    button->setBackgroundColor(gfx::Color::clear());
    button->setBackgroundImage(picture("Btn_about_version", kVersionButtonCaps, kVersionButtonCaps),
                               ui::ControlStateNormal);
    button->setTitleColor(gfx::Color::whiteColor(), ui::ControlStateNormal);
    std::weak_ptr<LRBaseViewController> self = weakSelf();
    button->addAction(
        [self](ui::Control&, const ui::Event*) {
            if (auto s = std::static_pointer_cast<LRLumoraAboutViewController>(self.lock()))
                s->newVersionAction();
        },
        ui::ControlEventTouchUpInside);
    auto buttonLabel = label(kButtonLabel, gfx::Font::boldSystemFont(18), brown,
                             text("LRSettingsViewController9", "新版本检测"));
    buttonLabel->setTextAlignment(gfx::TextAlignment::Left);
    button->addSubview(buttonLabel);
    // The mark shows what was known as the view was built.
    if (side_->hasNewVersion()) {
        auto mark = std::make_shared<ui::ImageView>(picture("Icon_new"));
        mark->setFrame(kNewMark);
        mark->setTag(kNewMarkTag);
        button->addSubview(mark);
    }
    const ui::Size b = kVersionButtonFrame.size;
    auto arrow = std::make_shared<ui::ImageView>(picture("IM_baout-arrow"));
    arrow->setFrame(
        {b.width - kArrowRightInset, (b.height - kArrowHeight) / 2, kArrowWidth, kArrowHeight});
    button->addSubview(arrow);
    v->addSubview(button);
}

void LRLumoraAboutViewController::viewDidLoad() {
    LRHallBaseViewController::viewDidLoad();
}

void LRLumoraAboutViewController::viewWillAppear(bool animated) {
    LRHallBaseViewController::viewWillAppear(animated);
    setUpBar();
}

void LRLumoraAboutViewController::viewDidAppear(bool animated) {
    LRHallBaseViewController::viewDidAppear(animated);
    // Again at the form sheet's width.
    setUpBar();
}

void LRLumoraAboutViewController::setUpBar() {
    // The stack it is shown in is known once it is on screen.
    auto nav = LRNavigationController_();
    if (!nav) return;
    nav->setUpTitleView(text("LRSettingsViewController10", "关于我们"));
    std::weak_ptr<LRBaseViewController> self = weakSelf();
    nav->setUpRightItem(std::nullopt, std::string("Nav_right_about"), [self] {
        if (auto s = std::static_pointer_cast<LRLumoraAboutViewController>(self.lock()))
            s->removeCurrentView();
    });
}

bool LRLumoraAboutViewController::shouldAutorotateToInterfaceOrientation(
    ui::InterfaceOrientation o) const {
    return o == ui::InterfaceOrientation::LandscapeLeft ||
           o == ui::InterfaceOrientation::LandscapeRight;
}

void LRLumoraAboutViewController::newVersionAction() {
    if (side_->hasNewVersion()) {
        // Each tap, without the start-up alert's spacing.
        showUpgradeAlert(side_->updateContent(), false);
        return;
    }
    addTipView(text("TIP_MORE_UPGRADE_NO_NEW_VERSION", "当前已是最新版本，无需升级"));
}

void LRLumoraAboutViewController::removeCurrentView() {
    sidepages::dismissFormSheet(*this, side_->router());
}
