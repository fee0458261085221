/*
 * Runs the egg-striking game against the server, which decides each outcome. viewDidLoad asks for
 * the player's egg, and OnUserEggState picks the state view that fits the answer. A strike, sent
 * by hand after the hammer swing or by the auto run's countdown, comes back to OnBeginEggCheck,
 * which stores the grade, fills the labels and starts a GIF tagged with what follows;
 * gifAnimationFinish then shows the next view. currentEggid_ carries the grade between these
 * steps, isLodingHttp_ blocks the strike and cash-in buttons while one is under way, and
 * isAutoBreakEgg_ tells an auto run from single strikes.
 */
#include "app/hall/game/LRBreakEggViewController.h"

#include <cstdlib>
#include <numbers>

#include "app/base/LRNavigationController.h"
#include "app/router/LRScreenRegistry.h"
#include "app/router/LRViewUitily.h"
#include "app/widgets/LRFontCategory.h"
#include "app/widgets/LRImageCategory.h"
#include "model/current/LRCurrentRoomItem.h"
#include "model/current/LRCurrentUserItem.h"
#include "model/items/JsonValues.h"
#include "model/items/TextFormat.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/StringsTable.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/MainLoop.h"

namespace {

using platform::localizedString;

// A lookup key for the strings table, with the text to use as its default.
struct GradeName {
    const char* key;
    const char* text;
};
// The position in the table is the grade: 0 is 白蛋, 3 is 瓷蛋, 10 is 金鸡. Inserting or reordering
// entries renames the grades, since eggName() indexes straight into it.
constexpr GradeName kGradeNames[] = {
    {"LRBreakEggViewControlle2", "白蛋"},  {"LRBreakEggViewControlle3", "纹蛋"},
    {"LRBreakEggViewControlle4", "木蛋"},  {"LRBreakEggViewControlle5", "瓷蛋"},
    {"LRBreakEggViewControlle6", "铜蛋"},  {"LRBreakEggViewControlle7", "银蛋"},
    {"LRBreakEggViewControlle8", "金蛋"},  {"LRBreakEggViewControlle9", "福蛋"},
    {"LRBreakEggViewControlle10", "禄蛋"}, {"LRBreakEggViewControlle11", "寿蛋"},
    {"LRBreakEggViewControlle12", "金鸡"},
};

// Layout (page coordinates; inside a state view, its own).
const ui::Rect kStateViewFrame{0, 50, 320, 366};
const ui::Rect kUseLabelFrame{25, 5, 270, 20};
// This frame and the other page-level ones belong to views that loadView() adds once to the root,
// so they stay put while state views come and go.
const ui::Rect kBalanceLabelFrame{25, 30, 270, 20};
const ui::Rect kInfoButtonFrame{271, 16, 24, 24};
const ui::Rect kNumberButtonFrame{215, 363, 72, 18};
const ui::Rect kEggFrame{65, 97, 190, 220};
const ui::Rect kHammerFrame{216, 67, 74, 134};
const ui::Rect kHintFrame{0, 388, 320, 20};
// In state view coordinates: y 161 is 211 on the page, which puts the value across the egg picture
// (97 to 317).
const ui::Rect kValueFrame{87, 161, 145, 35};
const ui::Rect kCountdownFrame{87, 101, 145, 50};
// Inside the toolbar: 44 + 216 = 260 reaches exactly the bar's bottom edge.
const ui::Rect kPickerFrame{0, 44, 320, 216};
// The bar starts 44 points low and slides from y 200 to 156, where its bottom edge, 156 + 260 =
// 416, meets that of the state views (50 + 366).
const ui::Rect kPickerBarStart{0, 200, 320, 260};
const ui::Rect kPickerBarShown{0, 156, 320, 260};
constexpr double kTitleLabelX = 47, kTitleLabelWidth = 226;
// In state view coordinates: y 271 is 321 on the page, so the buttons end at 352, above the number
// button at 363.
constexpr double kButtonY = 271, kButtonWidth = 80, kButtonHeight = 31;
const ui::EdgeInsets kNumberInsets{0, 1, 0, 5};

// Takes 0 to 255 per channel. The divisor must stay a double: integer division would turn every
// channel below 255 into 0.
gfx::Color rgb(int r, int g, int b) {
    return gfx::Color::rgba(r / 255.0, g / 255.0, b / 255.0);
}

// The integer a value of an answer holds: a number, or the leading digits of
// a text as the server sends them ("12", " 3", "-2"); 0 otherwise.
int64_t integerOf(const nlohmann::json& v) {
    // The type tests come before any get<>(), which would throw on a value of the wrong kind.
    // Null, arrays and objects fall through to 0.
    if (v.is_number_integer()) return v.get<int64_t>();
    if (v.is_number_float()) return model::json::int64Value(v);  // saturated: any double
    if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
    if (!v.is_string()) return 0;
    const std::string& s = v.get_ref<const std::string&>();
    return std::strtoll(s.c_str(), nullptr, 10);
}

// A missing key reads as 0, the same as a real 0; a caller that must tell them apart has to look
// for the key itself, as OnUserEggState does for the grade.
int64_t integerAt(const nlohmann::json& answer, const char* key) {
    auto it = answer.find(key);
    return it == answer.end() ? 0 : integerOf(*it);
}

// A value of an answer as the server sent it, for the texts.
std::string textAt(const nlohmann::json& answer, const char* key) {
    auto it = answer.find(key);
    if (it == answer.end() || it->is_null()) return "";
    // Text is returned directly because dump() would keep the JSON quotes: the string 12 would
    // show as "12" with its quotation marks. A number goes through dump() and shows as plain
    // digits.
    if (it->is_string()) return it->get<std::string>();
    return it->dump();
}

// The answer as an object; an empty object for text that is none.
nlohmann::json parseAnswer(const std::string& text) {
    // The false turns parse exceptions off: broken text yields a discarded value, which is no
    // object, so it ends as {} just as an array does. succeeded() then reports failure, and
    // callers need no try block.
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    return j.is_object() ? j : nlohmann::json::object();
}

// Only the string "success" counts; true, 1 or a missing key is a failure.
bool succeeded(const nlohmann::json& answer) {
    auto it = answer.find("result");
    return it != answer.end() && it->is_string() && *it == "success";
}

// The grade goes in twice, once as a name and once as sent: eggid "3" gives 恭喜凿出瓷蛋(3级) with the
// default text. A grade outside the table leaves the name empty but still prints the number.
std::string sucText(const nlohmann::json& a) {
    return model::formatText(
        localizedString("BREAK_EGG_SUC", "恭喜凿出%@(%@级)"),
        {LRBreakEggViewController::eggName(integerAt(a, "eggid")), textAt(a, "eggid")});
}

// Same two values as sucText(), for an egg that has dropped back to a lower grade.
std::string falseText(const nlohmann::json& a) {
    return model::formatText(
        localizedString("BREAK_EGG_FALSE", "蛋变回%@(%@级)"),
        {LRBreakEggViewController::eggName(integerAt(a, "eggid")), textAt(a, "eggid")});
}

std::string valueText(const nlohmann::json& a) {
    return model::formatText(localizedString("BREAK_EGG_PRICE", "价值:%@币"),
                             {textAt(a, "paycash")});
}

}  // namespace

// A null env is replaced by a new environment, so the methods can use game_ without a null test.
LRBreakEggViewController::LRBreakEggViewController(std::shared_ptr<LRGameEnvironment> env,
                                                   std::shared_ptr<LRBaseEnvironment> baseEnv)
    : LRHallBaseViewController(std::move(baseEnv)),
      game_(env ? std::move(env) : std::make_shared<LRGameEnvironment>()) {}

// Works with the plain this pointer throughout: weakPage() is no use here, because
// shared_from_this() throws once the last owner is gone. The timer, the delayed close and the
// observer are dropped first, then the delegate roles.
LRBreakEggViewController::~LRBreakEggViewController() {
    if (showTimer_ != 0) ui::mainLoop().cancelTimer(showTimer_);
    ui::mainLoop().cancelAllPerforms(this);
    if (observing_) env_->notifications().removeObserver(this);
    // The managers do not hold their delegates: an answer that comes after
    // the popover closed must find nobody.
    game_->releaseGameDelegate(this);
    // This role is taken in viewDidLoad and again in askBalance(), so it has to be given back
    // along with the game role.
    game_->releaseAccountDelegate(this);
    game_->releaseHubDelegate(this);
}

// Closures kept by buttons, timers and the notification centre capture this weak pointer; a shared
// one held by a button would form a cycle (page, button, closure, page) and the page would never
// be freed. The page must already be owned by a shared_ptr, so this cannot be called from the
// constructor.
std::weak_ptr<LRBreakEggViewController> LRBreakEggViewController::weakPage() {
    return std::static_pointer_cast<LRBreakEggViewController>(shared_from_this());
}

// Must run before viewDidLoad, whose state request sends the two ids read here. They are taken
// once and not refreshed later. Without a user both ids are 0; with a user outside any room, just
// the room id is.
void LRBreakEggViewController::init() {
    isLodingHttp_ = false;
    isAutoBreakEgg_ = false;
    currentTimerTag_ = kCountdownStart;
    oldNumber_ = kDefaultTarget;
    auto user = game_->currentUserItem();
    theUserID_ = user ? user->ID.get() : 0;
    std::shared_ptr<LRCurrentRoomItem> room = user ? user->currentRoomItem.get() : nullptr;
    eggRoomId_ = std::to_string(room ? room->ID.get() : 0);
}

// The bounds test protects the table index, since the grade comes from the server; anything
// outside gives an empty name.
std::string LRBreakEggViewController::eggName(int64_t grade) {
    if (grade < 0 || grade >= int64_t(std::size(kGradeNames))) return "";
    const GradeName& g = kGradeNames[grade];
    return localizedString(g.key, g.text);
}

void LRBreakEggViewController::tip(const char* key, const char* text) {
    addTipView(localizedString(key, text));
}

// The button's title is the one place the chosen target is kept, so whatever changes the title
// changes the target. No button or no title reads as 0.
int LRBreakEggViewController::target() const {
    const auto title = numberButon_ ? numberButon_->titleForState(ui::ControlStateNormal)
                                    : std::optional<std::string>();
    return int(std::strtol(title.value_or("").c_str(), nullptr, 10));
}

// ---- building ---------------------------------------------------------------------------------

void LRBreakEggViewController::loadView() {
    auto root = std::make_shared<ui::View>(kPageFrame);
    setView(root);
    // The 640 x 1136 screen (the other background and title band) never
    // occurs on this landscape screen.
    auto background = std::make_shared<ui::ImageView>(kPageFrame);
    background->setImage(LRImageCategory::imageWithName("eggback", "jpg"));
    // The popover's content may be a little taller than the page.
    background->setAutoresizingMask(ui::AutoresizingFlexibleHeight);
    root->addSubview(background);

    // Makes a label in the style shared by the two text lines at the top and adds it to the root.
    auto line = [&](const ui::Rect& frame) {
        auto l = std::make_shared<ui::Label>(frame);
        l->setTextColor(rgb(253, 240, 220));
        l->setFont(LRFontCategory::middleFont());
        l->setBackgroundColor(gfx::Color::clear());
        root->addSubview(l);
        return l;
    };
    useLabel_ = line(kUseLabelFrame);
    balancePointLabel_ = line(kBalanceLabelFrame);
    // Shows the balance already known to the user item, without waiting for a request; the label
    // has to exist by now.
    updateBalanceLabel();

    auto info = std::make_shared<ui::Button>(kInfoButtonFrame);
    info->setBackgroundImage(LRImageCategory::imageWithName("eggInfoButton"),
                             ui::ControlStateNormal);
    std::weak_ptr<LRBreakEggViewController> self = weakPage();
    info->addAction(
        [self](ui::Control&, const ui::Event*) {
            if (auto s = self.lock()) s->appInfoButton();
        },
        ui::ControlEventTouchUpInside);
    root->addSubview(info);

    // Subviews stack in the order they are added: the GIF view has the egg's frame and lies above
    // the still picture, and the hammer lies above both.
    eggPicture_ = std::make_shared<ui::ImageView>(kEggFrame);
    root->addSubview(eggPicture_);
    gifImageView_ = std::make_shared<SCGIFImageView>(kEggFrame, env_->notifications());
    gifImageView_->setHidden(true);
    root->addSubview(gifImageView_);

    hammer_ = std::make_shared<ui::ImageView>(kHammerFrame);
    hammer_->setImage(LRImageCategory::imageWithName("hammerImageView"));
    root->addSubview(hammer_);

    auto hint = std::make_shared<ui::Label>(kHintFrame);
    hint->setTextColor(rgb(210, 0, 0));
    hint->setFont(gfx::Font::systemFont(20));
    hint->setTextAlignment(gfx::TextAlignment::Center);
    hint->setBackgroundColor(gfx::Color::clear());
    hint->setText(localizedString("LRBreakEggViewController", "凿蛋成功奖励翻4倍"));
    root->addSubview(hint);

    numberButon_ = std::make_shared<ui::Button>(kNumberButtonFrame);
    numberButon_->setBackgroundImage(LRImageCategory::imageWithName("eggNumberButon"),
                                     ui::ControlStateNormal);
    // Sets the first target as well as the text, since target() parses this title.
    numberButon_->setTitle(std::to_string(kDefaultTarget), ui::ControlStateNormal);
    numberButon_->setTitleColor(rgb(61, 88, 100), ui::ControlStateNormal);
    numberButon_->titleLabel()->setFont(gfx::Font::boldSystemFont(12));
    numberButon_->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Center);
    numberButon_->setTitleEdgeInsets(kNumberInsets);
    numberButon_->addAction(
        [self](ui::Control&, const ui::Event*) {
            if (auto s = self.lock()) s->selectNumberButton();
        },
        ui::ControlEventTouchUpInside);
    root->addSubview(numberButon_);

    // Over everything until the first good state answer.
    auto cover = std::make_shared<ui::ImageView>(kPageFrame);
    // Uses the page's own background picture, so that until the state is known the page looks
    // empty instead of offering controls.
    cover->setImage(background->image());
    cover->setAutoresizingMask(ui::AutoresizingFlexibleHeight);
    // No member points at the cover; showStateView() and OnUserEggState() find it by this tag.
    cover->setTag(kLoadingCoverTag);
    cover->setUserInteractionEnabled(false);
    root->addSubview(cover);
}

// The background is clear because the state view lies over the egg picture, which belongs to the
// root and must show through.
ui::ViewPtr LRBreakEggViewController::makeStateView() {
    auto v = std::make_shared<ui::View>(kStateViewFrame);
    v->setBackgroundColor(gfx::Color::clear());
    return v;
}

// Buttons differ in x, picture and action and share one row. The action is a member pointer called
// through a weak page, so a tap that outlives the page does nothing.
std::shared_ptr<ui::Button> LRBreakEggViewController::addButton(
    const ui::ViewPtr& to, double x, const char* image,
    void (LRBreakEggViewController::*action)()) {
    auto b = std::make_shared<ui::Button>(ui::Rect{x, kButtonY, kButtonWidth, kButtonHeight});
    b->setBackgroundImage(LRImageCategory::imageWithName(image), ui::ControlStateNormal);
    std::weak_ptr<LRBreakEggViewController> self = weakPage();
    b->addAction(
        [self, action](ui::Control&, const ui::Event*) {
            if (auto s = self.lock()) ((*s).*action)();
        },
        ui::ControlEventTouchUpInside);
    to->addSubview(b);
    return b;
}

// Adds the band first and the label after it, so that the text lies on top. The tag lets the
// caller find the band again to hide it; 0 means it is not needed.
void LRBreakEggViewController::addTitleBand(const ui::ViewPtr& to, int tag,
                                            std::shared_ptr<ui::Label>& label) {
    auto band = std::make_shared<ui::ImageView>(titleViewFrame_);
    band->setImage(LRImageCategory::imageWithName("titleBgImageView"));
    if (tag != 0) band->setTag(tag);
    to->addSubview(band);
    // An existing label is reused with its text, because answers may have filled it before this
    // view was built; replacing it would lose that text. An empty pointer receives the new label
    // through the reference.
    if (!label) label = std::make_shared<ui::Label>();
    label->setFrame(
        ui::Rect{kTitleLabelX, titleViewFrame_.y(), kTitleLabelWidth, titleViewFrame_.height()});
    label->setTextColor(rgb(255, 234, 0));
    label->setFont(gfx::Font::systemFont(24));
    label->setTextAlignment(gfx::TextAlignment::Center);
    label->setAdjustsFontSizeToFitWidth(true);
    label->setBackgroundColor(gfx::Color::clear());
    to->addSubview(label);
}

// Follows addTitleBand(), including the reuse of a filled label. Red marks the value in the view
// for the highest grade.
void LRBreakEggViewController::addValueBand(const ui::ViewPtr& to, int tag, bool red,
                                            std::shared_ptr<ui::Label>& label) {
    auto band = std::make_shared<ui::ImageView>(kValueFrame);
    band->setImage(LRImageCategory::imageWithName("paycashBgImageView"));
    if (tag != 0) band->setTag(tag);
    to->addSubview(band);
    if (!label) label = std::make_shared<ui::Label>();
    label->setFrame(kValueFrame);
    label->setTextColor(red ? gfx::Color::redColor() : rgb(77, 43, 14));
    label->setFont(LRFontCategory::middleFont());
    label->setTextAlignment(gfx::TextAlignment::Center);
    label->setBackgroundColor(gfx::Color::clear());
    to->addSubview(label);
}

// Takes the views off the page but keeps them in their members, so they can be shown again without
// rebuilding. A view not built yet is null and skipped.
void LRBreakEggViewController::removeAllEggSubView() {
    for (const ui::ViewPtr& v :
         {beginView_, noAutoBreakView_, autoBreakView_, againOrOverView_, maxView_})
        if (v) v->removeFromSuperview();
}

// Keeps at most one state view on the page by removing all five before adding the new one.
void LRBreakEggViewController::showStateView(const ui::ViewPtr& v) {
    removeAllEggSubView();
    view()->addSubview(v);
    // A state view covers the page from y 50 to 416, and the number button sits inside that range
    // at 363; left behind, it would be covered by the view just added.
    view()->bringSubviewToFront(numberButon_.get());
    // The loading cover stays on top while it is up.
    if (auto cover = view()->viewWithTag(kLoadingCoverTag))
        view()->bringSubviewToFront(cover.get());
}

// Returns null while no state view is up, as between a strike and the end of its GIF.
ui::ViewPtr LRBreakEggViewController::shownStateView() const {
    for (const ui::ViewPtr& v :
         {beginView_, noAutoBreakView_, autoBreakView_, againOrOverView_, maxView_})
        if (v && v->superview()) return v;
    return nullptr;
}

// Shows the grade 0 picture but leaves currentEggid_ alone, so the caller must have brought the
// grade up to date.
void LRBreakEggViewController::creatBeginView() {
    if (!beginView_) {
        beginView_ = makeStateView();
        addButton(beginView_, 60, "eggbginButton", &LRBreakEggViewController::beginButtonClick);
        addButton(beginView_, 180, "eggAutoButton", &LRBreakEggViewController::autoButtonClick);
    }
    setEggPicture("egg_0");
    showStateView(beginView_);
}

void LRBreakEggViewController::creatNoAutoBreakView() {
    if (!noAutoBreakView_) {
        noAutoBreakView_ = makeStateView();
        addTitleBand(noAutoBreakView_, kManualTitleBandTag, noAutoTitle_);
        addValueBand(noAutoBreakView_, kManualValueBandTag, false, noAutoValue_);
        addButton(noAutoBreakView_, 24, "eggKeepButton",
                  &LRBreakEggViewController::beginButtonClick);
        addButton(noAutoBreakView_, 120, "eggPaycashButton",
                  &LRBreakEggViewController::paycashButtonClick);
        addButton(noAutoBreakView_, 216, "eggAutoButton",
                  &LRBreakEggViewController::autoButtonClick);
    }
    // A grade 0 egg has no title or value to show, so bands and labels are hidden together. This
    // is worked out at each showing, since the view is reused across grades. Callers set the label
    // texts before calling.
    const bool bands = currentEggid_ > 0;
    for (int tag : {kManualTitleBandTag, kManualValueBandTag})
        if (auto band = noAutoBreakView_->viewWithTag(tag)) band->setHidden(!bands);
    noAutoTitle_->setHidden(!bands);
    noAutoValue_->setHidden(!bands);
    showStateView(noAutoBreakView_);
}

// The auto run's counterpart of creatNoAutoBreakView(), with its own pair of labels, a countdown
// and a stop button in place of the strike and cash-in buttons.
void LRBreakEggViewController::creatAutoBreakView() {
    if (!autoBreakView_) {
        autoBreakView_ = makeStateView();
        addTitleBand(autoBreakView_, kAutoTitleBandTag, autoTitle_);
        addValueBand(autoBreakView_, kAutoValueBandTag, false, autoValue_);
        afterTimeLabel_ = std::make_shared<ui::Label>(kCountdownFrame);
        afterTimeLabel_->setTextColor(gfx::Color::redColor());
        afterTimeLabel_->setFont(gfx::Font::systemFont(30));
        afterTimeLabel_->setTextAlignment(gfx::TextAlignment::Center);
        afterTimeLabel_->setBackgroundColor(gfx::Color::clear());
        // Stays hidden until the first tick of updateTimeAfterLabel() gives it a number.
        afterTimeLabel_->setHidden(true);
        autoBreakView_->addSubview(afterTimeLabel_);
        addButton(autoBreakView_, 120, "eggkeepStopButton",
                  &LRBreakEggViewController::autoStopButtonClick);
    }
    const bool bands = currentEggid_ > 0;
    for (int tag : {kAutoTitleBandTag, kAutoValueBandTag})
        if (auto band = autoBreakView_->viewWithTag(tag)) band->setHidden(!bands);
    autoTitle_->setHidden(!bands);
    autoValue_->setHidden(!bands);
    showStateView(autoBreakView_);
}

void LRBreakEggViewController::creatAgainOrOverView() {
    if (!againOrOverView_) {
        againOrOverView_ = makeStateView();
        // A local pointer is enough: the text is fixed, so nothing has to reach this label after
        // it is built.
        std::shared_ptr<ui::Label> title;
        addTitleBand(againOrOverView_, kBrokenTitleBandTag, title);
        title->setText(localizedString("LRBreakEggViewController1", "鸡蛋被你凿坏了"));
        addButton(againOrOverView_, 60, "eggagainButton",
                  &LRBreakEggViewController::againButtonClick);
        addButton(againOrOverView_, 180, "eggendButton", &LRBreakEggViewController::endButtonClick);
    }
    showStateView(againOrOverView_);
}

void LRBreakEggViewController::creatMaxEggView() {
    if (!maxView_) {
        maxView_ = makeStateView();
        // Tag 0, because these bands are never hidden and need not be found again.
        addTitleBand(maxView_, 0, maxTitle_);
        addValueBand(maxView_, 0, true, maxValue_);
        // At the highest grade there is nothing left to strike for, so cashing in is the one
        // action offered.
        addButton(maxView_, 120, "eggmaxButton", &LRBreakEggViewController::paycashButtonClick);
    }
    showStateView(maxView_);
}

// ---- life -------------------------------------------------------------------------------------

void LRBreakEggViewController::viewDidLoad() {
    // Answers fill the state views' labels before a view's first showing:
    // the labels are there from the start, placed when their view is built.
    for (auto* l : {&noAutoTitle_, &noAutoValue_, &autoTitle_, &autoValue_, &maxTitle_, &maxValue_})
        if (!*l) *l = std::make_shared<ui::Label>();
    if (auto nav = LRNavigationController_())
        nav->setUpTitleView(localizedString("LRNewMediaViewController4", "凿金蛋"));
    // Registers once even if viewDidLoad runs again; the destructor uses the same flag to know
    // whether there is an observer to remove.
    if (!observing_) {
        observing_ = true;
        std::weak_ptr<LRBreakEggViewController> self = weakPage();
        env_->notifications().addObserver(
            this, SCGIFImageView::kFinishNotification, [self](const platform::Notification& n) {
                auto s = self.lock();
                if (!s) return;
                // The pointer form of any_cast gives null for another type instead of throwing, so
                // a notification whose object is not an int32_t is ignored.
                const int32_t* state = std::any_cast<int32_t>(&n.object);
                if (state) s->gifAnimationFinish(*state);
            });
    }
    // Each way out of OnUserEggState() takes this load view down again; a new early return there
    // must do the same.
    addLoadView(localizedString("NETWORK_LOADING", "加载中...."));
    game_->takeAccountDelegate(weakPage().lock());
    getUserEggOldState();
    LRHallBaseViewController::viewDidLoad();
}

void LRBreakEggViewController::viewWillAppear(bool animated) {
    LRHallBaseViewController::viewWillAppear(animated);
    // Needed on the way back from the rules page too, since appInfoButton() gives the popover
    // another size.
    if (auto popover = popoverController()) popover->setPopoverContentSize(kPopoverSize);
    ui::Application::shared().setStatusBarHidden(false);
    // Again once on screen: the title is placed in the bar at its shown width.
    if (auto nav = LRNavigationController_())
        nav->setUpTitleView(localizedString("LRNewMediaViewController4", "凿金蛋"));
}

void LRBreakEggViewController::viewWillDisappear(bool animated) {
    LRHallBaseViewController::viewWillDisappear(animated);
    removePickerBar();
    // Also reached when the rules page is pushed. Stopping the countdown keeps an auto run from
    // striking while the page is out of sight. If a strike is already on its way, its answer is
    // then handled as one made by hand.
    if (isAutoBreakEgg_) autoStopButtonClick();
}

// ---- requests ---------------------------------------------------------------------------------

void LRBreakEggViewController::getUserEggOldState() {
    // The delegate role is taken before the request goes out, so that the answer comes to this
    // page even if another object held the role in between.
    game_->takeGameDelegate(weakPage().lock());
    game_->getUserEggState(std::to_string(theUserID_), eggRoomId_);
}

// Leaves isLodingHttp_ to its callers: beginButtonClick() has set it, and the countdown has taken
// the state view with its buttons away.
void LRBreakEggViewController::sendStrike() {
    game_->takeGameDelegate(weakPage().lock());
    game_->beginEggCheck(std::to_string(theUserID_), eggRoomId_);
}

// Called after every strike and cash-in answer, failed ones included. OnOMGUserBalance() redraws
// the label.
void LRBreakEggViewController::askBalance() {
    game_->takeAccountDelegate(weakPage().lock());
    game_->GetUserValue();
}

void LRBreakEggViewController::closeLater() {
    std::weak_ptr<LRBreakEggViewController> self = weakPage();
    ui::mainLoop().performAfter(this, "endButtonClick", int64_t(kCloseAfterFailureSeconds * 1000),
                                [self] {
                                    if (auto s = self.lock()) s->endButtonClick();
                                });
}

// No name clears the picture. Does nothing until loadView() has made the egg view.
void LRBreakEggViewController::setEggPicture(const std::optional<std::string>& name) {
    if (!eggPicture_) return;
    eggPicture_->setImage(name ? LRImageCategory::imageWithName(*name) : nullptr);
}

void LRBreakEggViewController::setUseLabel(const nlohmann::json& answer) {
    useLabel_->setText(model::formatText(localizedString("BREAK_EGG_USE_JPOINT", "凿蛋消耗:%@J点"),
                                         {textAt(answer, "price")}));
}

// Without a user the balance shows as 0.
void LRBreakEggViewController::updateBalanceLabel() {
    auto user = game_->currentUserItem();
    const int64_t balance = user ? user->userBalance.get() : 0;
    balancePointLabel_->setText(
        model::formatText(localizedString("CURRENT_BALANCEPOINT", "当前余额:%lld J点"), {balance}));
}

void LRBreakEggViewController::OnOMGUserBalance() {
    // The balance may arrive before loadView() has made the label.
    if (balancePointLabel_) updateBalanceLabel();
}

// ---- the state --------------------------------------------------------------------------------

void LRBreakEggViewController::OnUserEggState(const std::optional<std::string>& text) {
    // Cleared before anything can return, so a failed answer does not leave the buttons blocked.
    // This also ends an auto run whose strike failed, since OnBeginEggCheck() recovers by asking
    // for the state.
    isLodingHttp_ = false;
    isAutoBreakEgg_ = false;
    if (!text) {
        RC_LOGW("数据处理错误1");
        tip("ERROR_NETWORK_SET_NETWORK", "无法连接网络，请配置您的网络重新尝试！");
        closeLater();
        removeLoadViewWithTitle();
        return;
    }
    const nlohmann::json a = parseAnswer(*text);
    if (!succeeded(a)) {
        RC_LOGW("json错误1");
        tip("ERROR_JSON", "解析数据错误");
        closeLater();
        removeLoadViewWithTitle();
        return;
    }
    // A failed request returns before this line and leaves the cover up until the popover closes.
    removeFirstWithTag(kLoadingCoverTag);
    auto grade = a.find("eggid");
    // Tested apart from integerAt(), which would turn a missing grade into 0 and present it as a
    // new egg.
    if (grade == a.end() || grade->is_null()) {
        tip("BREAK_EGG_LOAD_GRADE_ERR", "无法获取当前等级");
        closeLater();
        removeLoadViewWithTitle();
        return;
    }
    currentEggid_ = int32_t(integerOf(*grade));
    const int64_t maxegg = integerAt(a, "maxegg");
    // Cuts a maxegg above kHighestGrade down to it. The result decides when an egg counts as
    // finished and how many rows the picker has.
    maxeggCount_ = maxegg < kHighestGrade + 1 ? int32_t(maxegg) : kHighestGrade;
    setUseLabel(a);
    setEggPicture("egg_" + std::to_string(currentEggid_));
    // Nothing to cash in means there is no egg in play, whatever grade came with the answer.
    if (integerAt(a, "paycash") < 1) {
        creatBeginView();
    } else if (currentEggid_ == maxeggCount_) {
        // The texts go in before the view is shown; creatMaxEggView() places the labels but does
        // not fill them.
        maxTitle_->setText(sucText(a));
        maxValue_->setText(valueText(a));
        creatMaxEggView();
    } else {
        // stat tells how the last strike ended: 1 words the title as a success, anything else as a
        // fall back to this grade.
        noAutoTitle_->setText(integerAt(a, "stat") == 1 ? sucText(a) : falseText(a));
        noAutoValue_->setText(valueText(a));
        creatNoAutoBreakView();
    }
    removeLoadViewWithTitle();
}

// ---- strikes ----------------------------------------------------------------------------------

void LRBreakEggViewController::beginButtonClick() {
    // Ignores taps while a strike or cash-in is under way; the flag is cleared when the answer
    // arrives.
    if (isLodingHttp_) return;
    isLodingHttp_ = true;
    removeAllEggSubView();
    std::weak_ptr<LRBreakEggViewController> self = weakPage();
    auto hammer = hammer_;
    // Second half of the swing: the hammer returns to upright, and only then is the strike sent,
    // so the request leaves after two swing times. The page is held weakly, so closing the popover
    // during the swing sends nothing.
    const auto back = [self, hammer](bool) {
        ui::Animator::animateWithDuration(
            kHammerSwingSeconds, 0, ui::AnimationOptionCurveLinear,
            [hammer] { hammer->setTransform(ui::AffineTransform::identity()); },
            [self](bool) {
                if (auto s = self.lock()) s->sendStrike();
            });
    };
    ui::Animator::animateWithDuration(
        kHammerSwingSeconds, 0, ui::AnimationOptionCurveLinear,
        [hammer] {
            // Minus pi / 3 is a turn of 60 degrees.
            hammer->setTransform(ui::AffineTransform::makeRotation(-std::numbers::pi / 3));
        },
        back);
}

void LRBreakEggViewController::autoButtonClick() {
    // The target must lie above the current grade: with a target of 5, grade 4 may start and grade
    // 5 is refused. Tested before any flag is set, so a refusal leaves the page as it was.
    if (currentEggid_ >= target()) {
        tip("BREAK_EGG_GRADE_ERR", "当前等级无法自动凿蛋，请重新选择");
        return;
    }
    if (isLodingHttp_) return;
    isLodingHttp_ = true;
    removeAllEggSubView();
    isAutoBreakEgg_ = true;
    // The auto view has its own labels, so the texts of the egg in play are carried over; at grade
    // 0 they are emptied so that nothing from an earlier egg remains.
    const bool keep = currentEggid_ > 0;
    autoTitle_->setText(keep ? noAutoTitle_->text() : "");
    autoValue_->setText(keep ? noAutoValue_->text() : "");
    creatAutoBreakView();
    startTimer();
}

// Cancels a running timer first, because two at once would count down at double speed. The counter
// is not reset here; expiry and autoStopButtonClick() put it back to its start.
void LRBreakEggViewController::startTimer() {
    if (showTimer_ != 0) ui::mainLoop().cancelTimer(showTimer_);
    std::weak_ptr<LRBreakEggViewController> self = weakPage();
    showTimer_ = ui::mainLoop().addRepeatingTimer(kCountdownTickMs, [self] {
        if (auto s = self.lock()) s->updateTimeAfterLabel();
    });
}

// Shows the counter, then lowers it. From a start of 3, for example, the ticks write 3, 2, 1 and
// 0; the fourth lowers it to -1 and so expires at once, hiding the 0 it has just written. That
// makes one tick more than the start value.
void LRBreakEggViewController::updateTimeAfterLabel() {
    afterTimeLabel_->setText(std::to_string(currentTimerTag_));
    afterTimeLabel_->setHidden(false);
    --currentTimerTag_;
    if (currentTimerTag_ >= 0) return;
    currentTimerTag_ = kCountdownStart;
    if (showTimer_ != 0) ui::mainLoop().cancelTimer(showTimer_);
    showTimer_ = 0;
    afterTimeLabel_->setHidden(true);
    // The state view goes away before the strike, taking the stop button with it until the GIF has
    // ended.
    if (isAutoBreakEgg_) {
        removeAllEggSubView();
        sendStrike();
    }
}

// Serves the stop button, a page going out of sight and a GIF that ends after the run was stopped,
// so it must stand being called twice. It restores the full countdown for the next run.
void LRBreakEggViewController::autoStopButtonClick() {
    isAutoBreakEgg_ = false;
    if (showTimer_ != 0) ui::mainLoop().cancelTimer(showTimer_);
    showTimer_ = 0;
    isLodingHttp_ = false;
    currentTimerTag_ = kCountdownStart;
    if (afterTimeLabel_) afterTimeLabel_->setHidden(true);
    if (currentEggid_ == 0) {
        creatBeginView();
    } else {
        // Hands the auto labels' texts to the manual view, which would otherwise show those from
        // before the run.
        noAutoTitle_->setText(autoTitle_->text());
        noAutoValue_->setText(autoValue_->text());
        creatNoAutoBreakView();
    }
}

void LRBreakEggViewController::OnBeginEggCheck(const std::optional<std::string>& text) {
    isLodingHttp_ = false;
    if (!text) {
        tip("ERROR_NETWORK_SET_NETWORK", "无法连接网络，请配置您的网络重新尝试！");
        // The strike may or may not have counted, so the server is asked for the true state. That
        // answer also brings back a state view, which the strike had removed.
        getUserEggOldState();
        askBalance();
        return;
    }
    const nlohmann::json a = parseAnswer(*text);
    if (!succeeded(a)) {
        tip("ERROR_JSON", "解析数据错误");
        getUserEggOldState();
        askBalance();
        return;
    }
    const int64_t stat = integerAt(a, "stat");
    // Only these two results bring a new grade; for -2 the old one must survive, as it selects the
    // view below.
    if (stat == 1 || stat == 0) {
        currentEggid_ = int32_t(integerAt(a, "eggid"));
        setUseLabel(a);
    }
    if (stat == 1) {
        const std::string title = sucText(a), value = valueText(a);
        if (!isAutoBreakEgg_) {
            // The grade was updated above, so this compares the new one. The labels are filled
            // now, while the view waits for the GIF: the constant passed along is what
            // gifAnimationFinish() switches on.
            if (currentEggid_ == maxeggCount_) {
                maxTitle_->setText(title);
                maxValue_->setText(value);
                gifImageView_->setImageName(std::string("up_"), kUpMaximum);
            } else {
                noAutoTitle_->setText(title);
                noAutoValue_->setText(value);
                gifImageView_->setImageName(std::string("up_"), kUpManual);
            }
        } else {
            autoTitle_->setText(title);
            autoValue_->setText(value);
            if (currentEggid_ == maxeggCount_) {
                maxTitle_->setText(title);
                maxValue_->setText(value);
                // The highest grade ends the run even if the target has not been reached.
                isAutoBreakEgg_ = false;
                gifImageView_->setImageName(std::string("up_"), kUpMaximum);
            } else if (currentEggid_ >= target()) {
                // With the target reached the run ends and the manual view comes next, so its
                // labels need these texts too.
                noAutoTitle_->setText(title);
                noAutoValue_->setText(value);
                isAutoBreakEgg_ = false;
                gifImageView_->setImageName(std::string("up_"), kUpManual);
            } else {
                // Still below the target: the next countdown starts when the GIF has finished.
                gifImageView_->setImageName(std::string("up_"), kAutoNext);
            }
        }
    } else if (stat == 0) {
        const std::string title = falseText(a), value = valueText(a);
        if (!isAutoBreakEgg_) {
            if (currentEggid_ > 0) {
                noAutoTitle_->setText(title);
                noAutoValue_->setText(value);
                gifImageView_->setImageName(std::string("down_"), kDownManual);
            } else {
                // The still egg is cleared so that it does not show behind the breaking animation;
                // gifAnimationFinish() puts a picture back.
                setEggPicture(std::nullopt);
                gifImageView_->setImageName(std::string("over_"), kOverManual);
            }
        } else if (currentEggid_ > 0) {
            autoTitle_->setText(title);
            autoValue_->setText(value);
            gifImageView_->setImageName(std::string("down_"), kAutoNext);
        } else {
            // In an auto run a broken egg does not end the game: the run goes on with a new egg at
            // grade 0.
            setEggPicture("egg_0");
            gifImageView_->setImageName(std::string("over_"), kOverAuto);
        }
    } else if (stat == -2) {
        // The strike was refused for lack of balance and no GIF will play, so the view is put back
        // here. An auto run ends and passes its texts to the manual labels.
        if (isAutoBreakEgg_) {
            noAutoTitle_->setText(autoTitle_->text());
            noAutoValue_->setText(autoValue_->text());
            isAutoBreakEgg_ = false;
        }
        if (currentEggid_ > 0)
            creatNoAutoBreakView();
        else
            creatBeginView();
        game_->router().balanceNoEnoughAlert();
    }
    askBalance();
}

void LRBreakEggViewController::gifAnimationFinish(int32_t state) {
    // Set first for all states; kOverManual replaces it afterwards with the picture of the broken
    // egg.
    setEggPicture("egg_" + std::to_string(currentEggid_));
    switch (state) {
        case kUpManual:
        case kDownManual:
            creatNoAutoBreakView();
            break;
        case kOverManual:
            creatAgainOrOverView();
            setEggPicture("over_9");
            break;
        case kUpMaximum:
            creatMaxEggView();
            break;
        case kOverAuto:
            // Drops the texts of the broken egg before the run continues.
            autoTitle_->setText("");
            autoValue_->setText("");
            [[fallthrough]];
        case kAutoNext:
            // The run may have been stopped while the GIF was playing. autoStopButtonClick() then
            // shows the begin or manual view in place of a new countdown.
            if (isAutoBreakEgg_) {
                creatAutoBreakView();
                startTimer();
            } else {
                autoStopButtonClick();
            }
            break;
        default:
            break;
    }
}

// ---- cash-in ----------------------------------------------------------------------------------

void LRBreakEggViewController::paycashButtonClick() {
    // Shares the flag with the strikes, so an egg cannot be struck and cashed in at the same time.
    if (isLodingHttp_) return;
    isLodingHttp_ = true;
    game_->takeGameDelegate(weakPage().lock());
    game_->endEggCheck(std::to_string(theUserID_), eggRoomId_);
}

void LRBreakEggViewController::OnEndEggCheck(const std::optional<std::string>& text) {
    isLodingHttp_ = false;
    isAutoBreakEgg_ = false;
    if (!text) {
        RC_LOGW("数据处理错误3");
        tip("ERROR_NETWORK_SET_NETWORK", "无法连接网络，请配置您的网络重新尝试！");
        // As after a failed strike, the server's state decides what to show.
        getUserEggOldState();
    } else if (const nlohmann::json a = parseAnswer(*text); !succeeded(a)) {
        RC_LOGW("json错误3");
        tip("BREAK_EGG_END_ERR", "收获奖励失败");
        getUserEggOldState();
    } else {
        const std::string message = model::formatText(
            localizedString("BREAK_EGG_END", "恭喜您将鸡蛋凿到%@(%@级)，获得%@J点奖励"),
            {eggName(integerAt(a, "eggid")), textAt(a, "eggid"), textAt(a, "paynum")});
        auto alert = std::make_shared<ui::AlertView>(
            localizedString("ALERT_BUTTON_TITLE", "提示"), message, weakPage().lock(),
            localizedString("ALERT_BUTTON_OK", "确定"), std::vector<std::string>{});
        // The tag lets alertViewClickedButtonAtIndex() recognise this alert. The new state is not
        // requested until the user closes it, so the old view stays up behind it.
        alert->setTag(kCashInAlertTag);
        alert->show();
    }
    askBalance();
}

void LRBreakEggViewController::alertViewClickedButtonAtIndex(ui::AlertView& alert,
                                                             int buttonIndex) {
    if (alert.tag() != kCashInAlertTag)
        return LRHallBaseViewController::alertViewClickedButtonAtIndex(alert, buttonIndex);
    // The egg is cashed in: its texts are emptied, and the state answer chooses the next view.
    noAutoTitle_->setText("");
    noAutoValue_->setText("");
    getUserEggOldState();
}

// ---- the target picker ------------------------------------------------------------------------

int LRBreakEggViewController::pickerViewNumberOfRowsInComponent(ui::PickerView&, int) {
    // Rows run from kFirstPickerGrade to the highest grade, both included: with a first grade of 2
    // and a highest of 10, 10 - 1 = 9 rows. A highest grade below the first gives 0, not a
    // negative count.
    const int rows = maxeggCount_ - (kFirstPickerGrade - 1);
    return rows < 1 ? 0 : rows;
}

std::optional<std::string> LRBreakEggViewController::pickerViewTitleForRow(ui::PickerView&, int row,
                                                                           int) {
    // A row past the possible grades gets an empty title. Row 0 stands for kFirstPickerGrade.
    if (row < 0 || row > kHighestGrade - kFirstPickerGrade) return std::string();
    return std::to_string(kFirstPickerGrade + row);
}

void LRBreakEggViewController::pickerViewDidSelectRow(ui::PickerView& picker, int row, int c) {
    // The title, and with it the target, changes as soon as the wheel stops, before the user
    // confirms. Cancelling therefore has to restore the earlier number.
    numberButon_->setTitle(pickerViewTitleForRow(picker, row, c), ui::ControlStateNormal);
}

void LRBreakEggViewController::selectNumberButton() {
    // Kept for didCanceled(), since turning the wheel overwrites the title.
    oldNumber_ = target();
    if (!pickView_) {
        pickView_ = std::make_shared<ui::PickerView>(kPickerFrame);
        pickView_->setShowsSelectionIndicator(true);
        auto self = weakPage().lock();
        pickView_->setDataSource(self);
        pickView_->setDelegate(self);
    }
    // The picker is reused, and maxeggCount_ may have changed since it was last open.
    pickView_->reloadAllComponents();
    pickView_->selectRow(kPickerRowOfDefault, 0, false);
    // Tapping the number button again while the bar is up must not stack a second one.
    removePickerBar();
    auto bar = std::make_shared<KF_ToolbarView>(kPickerBarStart);
    bar->setTag(kPickerBarTag);
    bar->setDelegate(weakPage().lock());
    bar->addSubview(pickView_);
    view()->addSubview(bar);
    LRViewUitily& router = game_->router();
    // The frame change has to stand between this call and commitAnimations() to be animated as a
    // slide.
    router.moveViewAnimations(kPickerSlideSeconds, false);
    bar->setFrame(kPickerBarShown);
    router.commitAnimations();
}

void LRBreakEggViewController::removePickerBar() {
    // Without a loaded view there is no bar to look for. With no bar up the call does nothing, so
    // callers need not check.
    if (!isViewLoaded()) return;
    if (auto bar = view()->viewWithTag(kPickerBarTag)) bar->removeFromSuperview();
}

void LRBreakEggViewController::didFinashed(KF_ToolbarView&) {
    // The wheel opens on this row, so the user may confirm without turning it and no selection is
    // reported. The title may still hold an earlier choice, so the default is written here.
    if (pickView_ && pickView_->selectedRowInComponent(0) == kPickerRowOfDefault)
        numberButon_->setTitle(std::to_string(kDefaultTarget), ui::ControlStateNormal);
    removePickerBar();
}

void LRBreakEggViewController::didCanceled(KF_ToolbarView&) {
    numberButon_->setTitle(std::to_string(oldNumber_), ui::ControlStateNormal);
    removePickerBar();
}

// ---- leaving ----------------------------------------------------------------------------------

void LRBreakEggViewController::againButtonClick() {
    // No request is needed: the answer that broke the egg has already set the grade to 0.
    creatBeginView();
}

void LRBreakEggViewController::endButtonClick() {
    // Reached from the end button and, after a failed state request, from closeLater().
    if (auto popover = popoverController()) popover->dismissPopoverAnimated(true);
}

void LRBreakEggViewController::appInfoButton() {
    LRScreenRequest q;
    q.urlString = game_->rulesPageURL();
    auto page = game_->router().registry().make(LRScreenId::AppInfo, q);
    // The popover is resized only once there is a page to push, so a failed make() leaves the game
    // page as it is. viewWillAppear() restores the size on return.
    if (!page) return;
    if (auto popover = popoverController()) popover->setPopoverContentSize(kRulesPopoverSize);
    if (auto nav = navigationController()) nav->pushViewController(page, true);
}
