/*
 * Runs the my page: a header with photo, name and ID, a column of three tabs, and a panel beside
 * it that the chosen tab fills. Panels and picker bars are direct subviews found by tag, so
 * whether one is open is read from the view tree, not from a flag. Edits go out through my_, which
 * answers at once with a code; the server's reply comes later in the On... methods, which read the
 * user item again and redraw. The header must be built before it is refreshed, and the object must
 * be owned by a shared_ptr.
 */
#include "app/hall/my/LRMyViewController.h"

#include <cstdio>
#include <ctime>

#include "app/hall/my/LRFontMarkupLabel.h"
#include "app/widgets/LRButtonView.h"
#include "app/widgets/LRFontCategory.h"
#include "app/widgets/LRImageCategory.h"
#include "model/current/LRCurrentUserItem.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/StringsTable.h"
#include "platform/foundation/TextCodec.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TableViewCell.h"

namespace {

// ---- the frame (points in the page's view)
constexpr double kPageWidth = 628;
constexpr double kPageHeight = 630;
constexpr double kPageCornerRadius = 10;
constexpr double kHeaderHeight = 224;
constexpr double kPhotoSide = 130;
constexpr double kPhotoX = 64.5;
const ui::Rect kPhotoFrame{kPhotoX, 13, kPhotoSide, kPhotoSide};
const ui::Rect kNameFrame{kPhotoX, 155, kPhotoSide, 25};
const ui::Rect kIdFrame{kPhotoX, 190, kPhotoSide, 20};
// The column starts at 224 and ends at 635, five points below the page's 630; the root view clips
// the rest.
const ui::Rect kSideColumnFrame{0, kHeaderHeight, 70.5, 411};
constexpr double kTabX = 13;
constexpr double kTabSide = 44;
constexpr double kTabTops[] = {65, 164, 263};
// Each label starts 34 points below the top of its button: 65 + 34 = 99, and likewise for the
// other two. Move both arrays together.
constexpr double kTabLabelTops[] = {99, 198, 297};
constexpr double kPanelX = 71;
// Five rows of 48 take 240 of these 280 points. The table doesn't scroll, so further rows would
// need a taller frame.
const ui::Rect kProfileTable{0, 30, 0, 280};  // width: the panel's
constexpr double kProfileRowHeight = 48;
constexpr int kProfileRows = 5;
const ui::Rect kRowFieldFrame{150, 15, 350, 20};
const ui::Rect kRowLabelFrame{150, 15, 200, 20};
const ui::Rect kSexHolderFrame{150, 10, 200, 30};
const ui::Rect kSexFrame{0, 0, 100, 30};
// ---- editing
constexpr double kNameEditTop = -40;
// The page's top while the signature is edited. It is the last row, so the page moves up further
// than for the name.
constexpr double kMoodEditTop = -180;
constexpr double kScreenHeightBelowBar = 748;
constexpr double kEditSlideSeconds = 0.3;
// ---- the pickers
constexpr double kPickerPanelHeight = 260;
// The picker starts 44 points down in its bar, and 44 + 216 fills the bar's height of 260 exactly.
constexpr double kPickerTop = 44;
constexpr double kPickerHeight = 216;
constexpr double kPickerSlideSeconds = 0.5;
constexpr double kAreaColumnWidth = 150;
constexpr double kAreaRowHeight = 40;
// ---- the photo popover
constexpr ui::Size kPickerPopoverSize{320, 460};

const gfx::Color kRowTitleColor = gfx::Color::rgba(102 / 255.0, 102 / 255.0, 102 / 255.0);
const gfx::Color kRowValueColor = gfx::Color::rgba(51 / 255.0, 51 / 255.0, 51 / 255.0);
const gfx::Color kIdColor = gfx::Color::rgba(127 / 255.0, 141 / 255.0, 182 / 255.0);

}  // namespace

// With no environment given, the base class stands in with its do-nothing answers, so my_ is never
// null and isn't checked elsewhere.
LRMyViewController::LRMyViewController(std::shared_ptr<LRMyEnvironment> myEnv,
                                       std::shared_ptr<LRBaseEnvironment> baseEnv)
    : LRHallBaseViewController(std::move(baseEnv)),
      my_(myEnv ? std::move(myEnv) : std::make_shared<LRMyEnvironment>()) {
    adressMutList_ = my_->getAdressConfigList();
}

LRMyViewController::~LRMyViewController() {
    // The popover can outlast the page, so its link back is cut before the page goes.
    if (photoPopoverController_) photoPopoverController_->setDelegate(nullptr);
}

// Works only while a shared_ptr owns the page: shared_from_this throws in the constructor, and in
// the destructor too. That is why set-up that needs it waits until the view loads.
std::shared_ptr<LRMyViewController> LRMyViewController::self() {
    return std::static_pointer_cast<LRMyViewController>(shared_from_this());
}

std::string LRMyViewController::text(const char* key, const char* defaultText) {
    return platform::localizedString(key, defaultText);
}

// Asked for anew each time, so a changed login shows at the next call. It may be null, and callers
// check for that.
std::shared_ptr<LRCurrentUserItem> LRMyViewController::user() const {
    return my_->currentUserItem();
}

// Looks only at direct subviews and returns the first match, so tags of panels, picker bars and
// the side column must differ. The cast is there because view() can't be called on a const page.
ui::ViewPtr LRMyViewController::panel(int tag) const {
    auto& v = const_cast<LRMyViewController*>(this)->view();
    for (const auto& sub : v->subviews())
        if (sub->tag() == tag) return sub;
    return nullptr;
}

// Fills the space right of the column and below the header: on the 628 by 630 page that is 557 by
// 406 at (71, 224). It doesn't look for a panel with the same tag, so callers remove or check
// first.
ui::ViewPtr LRMyViewController::addPanel(int tag) {
    const ui::Rect b = view()->bounds();
    auto p = std::make_shared<ui::View>(
        ui::Rect{kPanelX, kHeaderHeight, b.width() - kPanelX, b.height() - kHeaderHeight});
    p->setBackgroundColor(gfx::Color::whiteColor());
    p->setTag(tag);
    view()->addSubview(p);
    return p;
}

// ---- life cycle ------------------------------------------------------------------------------

void LRMyViewController::loadView() {
    auto root = std::make_shared<ui::View>(ui::Rect{0, 0, kPageWidth, kPageHeight});
    root->setCornerRadius(kPageCornerRadius);
    // Clipping is what makes the rounded corners show on the subviews, and it cuts off the header
    // and column where they reach past the page.
    root->setClipsToBounds(true);
    setView(root);
}

void LRMyViewController::viewDidLoad() {
    setShouldShowBaseImageView(false);
    LRHallBaseViewController::viewDidLoad();
    view()->setBackgroundColor(gfx::Color::whiteColor());
    // Without a login, the records kept from the last successful request are shown instead.
    if (!env_->isLogin()) {
        purseList_ = my_->storedRechargeList();
        if (tableView_) tableView_->reloadData();
    }
    // Later views lie on top of earlier ones, so the panel comes last. The header also makes the
    // photo, name and ID views that updateHomeView fills.
    setupHeader();
    setupSideColumn();
    setupUserInfoView();
}

// The login or profile may have changed while the page was out of sight, so what shows the user is
// refreshed each time. The account panel is rebuilt only if it is open.
void LRMyViewController::viewWillAppear(bool animated) {
    LRHallBaseViewController::viewWillAppear(animated);
    updateAccountView();
    updateHomeView();
    if (auto nav = navigationController()) nav->setNavigationBarHidden(true, animated);
}

void LRMyViewController::setupHeader() {
    const double width = view()->bounds().width();
    auto header = std::make_shared<ui::ImageView>(LRImageCategory::imageWithName("IM_hall_my"));
    // One point wider than the page on each side: 630 points for a page of 628, starting at -1.
    header->setFrame(ui::Rect{-1, -1, width + 2, kHeaderHeight});
    // Image views ignore touches by default in UIKit's model, and then the close button and the
    // photo inside wouldn't get any either.
    header->setUserInteractionEnabled(true);
    view()->addSubview(header);

    // The page owns these buttons through its views, so their actions hold it weakly; a strong
    // pointer would form a cycle.
    std::weak_ptr<LRMyViewController> weak = self();
    auto close = std::make_shared<ui::Button>(ui::Rect{width - 46, 10, 36, 36});
    close->setBackgroundImage(LRImageCategory::imageWithName("Nav_right_about"),
                              ui::ControlStateNormal);
    close->addAction(
        [weak](ui::Control&, const ui::Event*) {
            if (auto me = weak.lock()) me->removeMyView();
        },
        ui::ControlEventTouchUpInside);
    header->addSubview(close);

    photoImageView_ = std::make_shared<LRButtonView>(kPhotoFrame);
    // Half the side, 65 points, makes the square photo a circle once it is clipped.
    photoImageView_->setCornerRadius(kPhotoSide / 2);
    photoImageView_->setClipsToBounds(true);
    photoImageView_->setBackgroundImage(LRImageCategory::imageWithName("Default_user_photo"),
                                        ui::ControlStateNormal);
    photoImageView_->addAction(
        [weak](ui::Control&, const ui::Event*) {
            if (auto me = weak.lock()) me->showPhotoAction();
        },
        ui::ControlEventTouchUpInside);
    header->addSubview(photoImageView_);

    nameLabel_ = std::make_shared<ui::Label>(kNameFrame);
    nameLabel_->setBackgroundColor(gfx::Color::clear());
    nameLabel_->setTextColor(gfx::Color::whiteColor());
    nameLabel_->setTextShadowColor(gfx::Color::blackColor());
    nameLabel_->setTextShadowOffset({-1, 1});
    nameLabel_->setFont(gfx::Font::boldSystemFont(21));
    nameLabel_->setTextAlignment(gfx::TextAlignment::Center);
    nameLabel_->setAdjustsFontSizeToFitWidth(true);
    header->addSubview(nameLabel_);

    idLabel_ = std::make_shared<ui::Label>(kIdFrame);
    idLabel_->setBackgroundColor(gfx::Color::clear());
    idLabel_->setTextColor(kIdColor);
    idLabel_->setTextShadowColor(gfx::Color::blackColor());
    idLabel_->setTextShadowOffset({-1, 1});
    idLabel_->setFont(gfx::Font::systemFont(15));
    idLabel_->setTextAlignment(gfx::TextAlignment::Center);
    header->addSubview(idLabel_);
}

void LRMyViewController::setupSideColumn() {
    auto column =
        std::make_shared<ui::ImageView>(LRImageCategory::imageWithName("BG_hall_my_setting"));
    column->setFrame(kSideColumnFrame);
    column->setTag(kSideColumnTag);
    column->setUserInteractionEnabled(true);
    view()->addSubview(column);
    static const char* const kKeys[kTabs][2] = {
        {"USER_INFO_CON", "资料"}, {"USER_INFO_BAN", "钱包"}, {"USER_INFO_ACC", "帐号"}};
    std::weak_ptr<LRMyViewController> weak = self();
    // A button's position in this list must be its tab index, because selectTabImage counts on it;
    // leftovers from an earlier set-up would shift that.
    tabButtons_.clear();
    for (int i = 0; i < kTabs; ++i) {
        auto b = std::make_shared<ui::Button>(ui::Rect{kTabX, kTabTops[i], kTabSide, kTabSide});
        // The tag carries the tab index on top of a base value; settingAction subtracts the base
        // again.
        b->setTag(kProfileTabTag + i);
        b->addAction(
            [weak](ui::Control& sender, const ui::Event*) {
                if (auto me = weak.lock()) me->settingAction(sender.tag());
            },
            ui::ControlEventTouchUpInside);
        column->addSubview(b);
        tabButtons_.push_back(b);
        auto label = std::make_shared<ui::Label>(ui::Rect{0, kTabLabelTops[i], 70, 44});
        label->setBackgroundColor(gfx::Color::clear());
        label->setFont(gfx::Font::boldSystemFont(15));
        label->setTextColor(gfx::Color::blackColor());
        label->setTextAlignment(gfx::TextAlignment::Center);
        label->setText(text(kKeys[i][0], kKeys[i][1]));
        column->addSubview(label);
    }
    // Changes only the icons. The matching profile panel is added by viewDidLoad.
    selectTabImage(kProfileTabTag);
}

// Redraws every icon, so exactly the tab with this tag looks chosen. With tab 1 chosen the names
// are "Icon_hall_setting0", "Icon_hall_setting_selected1" and "Icon_hall_setting2".
void LRMyViewController::selectTabImage(int tag) {
    for (int i = 0; i < int(tabButtons_.size()); ++i) {
        const bool chosen = kProfileTabTag + i == tag;
        std::string name =
            std::string(chosen ? "Icon_hall_setting_selected" : "Icon_hall_setting") +
            std::to_string(i);
        tabButtons_[i]->setImage(LRImageCategory::imageWithName(name), ui::ControlStateNormal);
    }
}

// ---- header and tabs -------------------------------------------------------------------------

void LRMyViewController::removeMyView() {
    my_->removeMyView();
}

// Before the view has loaded the header's views don't exist, so the call must do nothing then.
// With no user, the header keeps what it last showed.
void LRMyViewController::updateHomeView() {
    auto u = user();
    if (!u || !isViewLoaded()) return;
    const int photo = u->phoneNum();
    photoImageView_->setImageViewWithPath(u->photoUrl(), photo < kFirstUploadedPhoto ? 1 : 2);
    nameLabel_->setText(u->name().value_or(""));
    idLabel_->setText(u->idString());
}

// Switches the panel by removing the other two and building the chosen one. A tap on the open tab
// is ignored, so it neither rebuilds the panel nor asks for the records again.
void LRMyViewController::settingAction(int tag) {
    const int index = tag - kProfileTabTag;
    if (index < 0 || index >= kTabs || index == currentSettingsIndex_) return;
    selectTabImage(tag);
    currentSettingsIndex_ = index;
    if (index == 0) {
        removeAccountView();
        removePurchaseView();
        setupUserInfoView();
    } else if (index == 1) {
        // Both flags are cleared at each entry to this tab, ahead of a request from the start of
        // the list, so nothing is left over from an earlier visit.
        isLast_ = false;
        isGetPurchaseList_ = false;
        my_->getPurchaseRecordList(true);
        my_->GetUserValue();
        removeAccountView();
        removeUserInfoView();
        setupPurchaseView();
    } else {
        removeUserInfoView();
        removePurchaseView();
        setupAccountView();
    }
}

// ---- the profile -----------------------------------------------------------------------------

void LRMyViewController::setupUserInfoView() {
    // Also serves as the refresh: the old panel goes, a new one comes, and the reload makes new
    // rows from the current user. Text typed but not sent is lost by this.
    hidePickView();
    hideDataPickView();
    removeUserInfoView();
    ui::ViewPtr p = addPanel(kProfilePanelTag);
    // The table is made once and moves into each new panel; only its rows are rebuilt.
    if (!userInfoTableView_) {
        userInfoTableView_ =
            std::make_shared<ui::TableView>(ui::Rect{kProfileTable.x(), kProfileTable.y(),
                                                     p->bounds().width(), kProfileTable.height()},
                                            ui::TableViewStyle::Grouped);
        userInfoTableView_->setScrollEnabled(false);
        userInfoTableView_->setBackgroundColor(gfx::Color::clear());
        userInfoTableView_->setBackgroundView(nullptr);
    }
    userInfoTableView_->setDelegate(self());
    userInfoTableView_->setDataSource(self());
    p->addSubview(userInfoTableView_);
    userInfoTableView_->reloadData();
}

void LRMyViewController::removeUserInfoView() {
    // The fields give up the keyboard while they are still on the page, so that the end of editing
    // slides the page back down before the panel goes.
    if (auto p = panel(kProfilePanelTag)) {
        if (nameField_) nameField_->resignFirstResponder();
        if (moodField_) moodField_->resignFirstResponder();
        p->removeFromSuperview();
    }
}

// The fields are null until their rows have been built once, hence the checks.
void LRMyViewController::hideKeyborad() {
    if (nameField_) nameField_->resignFirstResponder();
    if (moodField_) moodField_->resignFirstResponder();
}

// Serves both tables, told apart by address. The records have one section each, so the section is
// the record's index; the profile has one section, and its row picks the control.
std::shared_ptr<ui::TableViewCell> LRMyViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& path) {
    if (&table == tableView_.get()) {
        if (path.section < 0 || path.section >= int(purseList_.size())) return nullptr;
        return recordCell(table, purseList_[size_t(path.section)]);
    }
    // A new cell for every row: the controls are the page's.
    auto cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Subtitle, "");
    cell->setBackgroundColor(gfx::Color::whiteColor());
    cell->textLabel()->setTextColor(kRowTitleColor);
    static const char* const kTitles[kProfileRows][2] = {
        {"LRChangeInfoViewControlle6", "昵称"},
        {"LRChangeInfoViewController8", "性别"},
        {"LRChangeInfoViewController11", "生日"},
        {"LRChangeInfoViewController12", "地区"},
        {"LRChangeUserMoodViewController1", "签名"}};
    if (path.row < 0 || path.row >= kProfileRows) return cell;
    cell->textLabel()->setText(text(kTitles[path.row][0], kTitles[path.row][1]));
    auto u = user();
    // Without a user the row keeps its title and gets no control or value.
    if (!u) return cell;
    // Makes the field for the name or the signature. The page is the delegate of both, so the tag
    // is what the text field methods use to tell them apart.
    auto field = [&](int tag, const model::OptionalText& value) {
        auto f = std::make_shared<ui::TextField>(kRowFieldFrame);
        f->setTag(tag);
        f->setBackgroundColor(gfx::Color::clear());
        f->setFont(LRFontCategory::middleFont());
        f->setTextColor(gfx::Color::blackColor());
        f->setReturnKeyType(ui::ReturnKeyType::Done);
        f->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
        f->setText(value.value_or(""));
        f->setDelegate(self());
        cell->contentView()->addSubview(f);
        return f;
    };
    auto valueLabel = [&](int tag, const std::string& value) {
        auto l = std::make_shared<ui::Label>(kRowLabelFrame);
        l->setTag(tag);
        l->setBackgroundColor(gfx::Color::clear());
        l->setFont(LRFontCategory::middleFont());
        l->setTextColor(kRowValueColor);
        l->setText(value);
        cell->contentView()->addSubview(l);
    };
    switch (path.row) {
        case 0:
            // Replaces the field from the previous reload, so the member points to the one on
            // screen.
            nameField_ = field(kNameFieldTag, u->name());
            break;
        case 1: {
            auto holder = std::make_shared<ui::View>(kSexHolderFrame);
            holder->setBackgroundColor(gfx::Color::clear());
            sexControl_ = std::make_shared<ui::SegmentedControl>(
                std::vector<std::string>{text("LRChangeInfoViewController9", "男"),
                                         text("LRChangeInfoViewController10", "女")});
            sexControl_->setFrame(kSexFrame);
            sexControl_->setTag(kSexControlTag);
            // Type 0 picks the first segment and every other value the second.
            sexControl_->setSelectedSegmentIndex(u->sexType.get() == 0 ? 0 : 1);
            std::weak_ptr<LRMyViewController> weak = self();
            sexControl_->addAction(
                [weak](ui::Control& c, const ui::Event*) {
                    if (auto me = weak.lock())
                        me->sexSwitchAction(static_cast<ui::SegmentedControl&>(c));
                },
                ui::ControlEventValueChanged);
            holder->addSubview(sexControl_);
            cell->contentView()->addSubview(holder);
            cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
            break;
        }
        case 2:
            valueLabel(kBirthdayLabelTag, u->brithdayString().value_or(""));
            break;
        case 3:
            valueLabel(kAreaLabelTag, u->areaString());
            break;
        default:
            moodField_ = field(kMoodFieldTag, u->moodContent.get());
            break;
    }
    return cell;
}

// A reload asks for this count, so the records' title is brought up to date here at the same time.
int LRMyViewController::numberOfSectionsInTableView(ui::TableView& table) {
    if (&table == tableView_.get()) {
        updateRecordsTitle();
        return int(purseList_.size());
    }
    return 1;
}

int LRMyViewController::numberOfRowsInSection(ui::TableView& table, int) {
    return &table == tableView_.get() ? 1 : kProfileRows;
}

double LRMyViewController::heightForRowAtIndexPath(ui::TableView& table, const ui::IndexPath&) {
    constexpr double kRecordRowHeight = 130;
    return &table == tableView_.get() ? kRecordRowHeight : kProfileRowHeight;
}

// Row 1 holds the segmented control, which takes its own taps, and the records have nothing to
// select.
bool LRMyViewController::shouldHighlightRowAtIndexPath(ui::TableView& table,
                                                       const ui::IndexPath& path) {
    if (&table == tableView_.get()) return false;
    return path.row != 1;
}

// Makes the whole row work like its control. Both pickers are closed first, so the two are never
// open together; a tap on the row of an open picker builds it again with the stored value.
void LRMyViewController::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path) {
    if (&table != userInfoTableView_.get()) return;
    table.deselectRowAtIndexPath(path, true);
    hidePickView();
    hideDataPickView();
    switch (path.row) {
        case 0:
            if (nameField_) nameField_->becomeFirstResponder();
            break;
        case 2:
            showDataPickView();
            break;
        case 3:
            showPickView();
            break;
        case 4:
            if (moodField_) moodField_->becomeFirstResponder();
            break;
        default:
            break;
    }
}

// ---- name and signature ----------------------------------------------------------------------

bool LRMyViewController::textFieldShouldChangeCharactersInRange(ui::TextField& field,
                                                                ui::TextRange range,
                                                                const std::string& replacement) {
    // An empty replacement is a deletion and passes first, so a full field can still be shortened.
    // Other edits are judged by the position where they start.
    if (replacement.empty()) return true;
    if (field.tag() == kNameFieldTag) return range.location < size_t(kNameLimit);
    if (field.tag() == kMoodFieldTag) return range.location < size_t(kMoodLimit);
    return true;
}

// Changes only the top of the page and keeps its left edge and size. The block uses locals by
// reference, so it has to run before this method returns.
void LRMyViewController::moveView(double y) {
    auto v = view();
    ui::Animator::animateWithDuration(kEditSlideSeconds, [&] {
        ui::Rect f = v->frame();
        v->setFrame(ui::Rect{f.x(), y, f.width(), f.height()});
    });
}

// An open picker would cover the lower part of the page, so both are closed before the page slides
// up.
void LRMyViewController::textFieldDidBeginEditing(ui::TextField& field) {
    hidePickView();
    hideDataPickView();
    moveView(field.tag() == kNameFieldTag ? kNameEditTop : kMoodEditTop);
}

// Return sends the text. An empty field gets a tip and stays in editing. The field never handles
// Return itself: the result is false on every path.
bool LRMyViewController::textFieldShouldReturn(ui::TextField& field) {
    const bool isName = field.tag() == kNameFieldTag;
    if (field.text().empty()) {
        if (isName)
            addTipView(text("ERROR_NikNameNotInputFull", "昵称不能为空，请您输入后再重新尝试！"));
        else
            addTipView(text("REPORT_SEND_ERROR", "内容不能为空，请填写！"));
        return false;
    }
    const int32_t code =
        my_->changeUserInfoWithType(isName ? kChangeName : kChangeMood, field.text());
    // The second argument picks the wording for a forbidden word, so a refused signature isn't
    // called a name.
    bool sent = changeUserInfoReslut(code, !isName);
    if (sent) {
        addLoadView(text("NETWORK_LOADING_SUB", "正在提交..."));
        // Ends editing, which puts the stored value back in the field; the new one appears when
        // OnChgUserInfo rebuilds the rows.
        field.resignFirstResponder();
    } else if (auto u = user()) {
        // Nothing was sent, so the stored text returns while the field keeps the keyboard.
        field.setText((isName ? u->name() : u->moodContent.get()).value_or(""));
    }
    return false;
}

void LRMyViewController::textFieldDidEndEditing(ui::TextField& field) {
    // Centres the page again in the height below the bar: (748 - 630) / 2 = 59.
    moveView((kScreenHeightBelowBar - view()->frame().height()) / 2);
    // The stored value comes back; a new one shows once the server saved it.
    if (auto u = user())
        field.setText(
            (field.tag() == kNameFieldTag ? u->name() : u->moodContent.get()).value_or(""));
}

// Turns the immediate code into yes or no and shows the tip for a refusal. True means only that
// the request went out, so callers then put up the loading view, which the server's answer
// removes.
bool LRMyViewController::changeUserInfoReslut(int32_t code, bool moodChange) {
    if (code == 1001) {
        showNoNetworkTip(-1);
        return false;
    }
    if (code == 1002) {
        // A refused signature names the signature, not the name.
        if (moodChange)
            addTipView(
                text("TIP_SEND_CHECK_ILLEGAL_WORD_MOOD", "用户签名中存在非法字符，请重新输入！"));
        else
            addTipView(text("TIP_SEND_CHECK_ILLEGAL_WORD_NICKNAME",
                            "用户昵称中存在非法字符，请重新输入！"));
        return false;
    }
    return true;
}

void LRMyViewController::showNoNetworkTip(double distance) {
    addTipView(text("ERROR_NETWORK_SET_NETWORK", "无法连接网络，请配置您的网络重新尝试！"),
               "Icon_not_work", distance);
}

// Sends the segment's index as text, "0" or "1". If that is refused, the control goes back to the
// stored value, since it has already moved under the finger.
void LRMyViewController::sexSwitchAction(ui::SegmentedControl& control) {
    // Room for any 32-bit number: "-2147483648" has 11 characters, plus the closing zero.
    char value[12];
    std::snprintf(value, sizeof value, "%d", control.selectedSegmentIndex());
    if (changeUserInfoReslut(my_->changeUserInfoWithType(kChangeSex, value))) {
        addLoadView(text("NETWORK_LOADING_SUB", "正在提交..."));
    } else if (auto u = user()) {
        control.setSelectedSegmentIndex(u->sexType.get() == 0 ? 0 : 1);
    }
}

// ---- the pickers -----------------------------------------------------------------------------

std::shared_ptr<KF_ToolbarView> LRMyViewController::makeToolbar(int tag) {
    const ui::Rect b = view()->bounds();
    // Starts with its top on the page's bottom edge, out of sight, so that slideUp has a way to
    // move it.
    auto bar =
        std::make_shared<KF_ToolbarView>(ui::Rect{0, b.height(), b.width(), kPickerPanelHeight});
    bar->setTag(tag);
    bar->setDelegate(self());
    return bar;
}

// The bar joins the page at its hidden position and then moves to 630 - 260 = 370, where its
// bottom meets the page's.
void LRMyViewController::slideUp(const std::shared_ptr<KF_ToolbarView>& bar) {
    view()->addSubview(bar);
    const ui::Rect b = view()->bounds();
    ui::Animator::animateWithDuration(kPickerSlideSeconds, [&] {
        bar->setFrame(ui::Rect{0, b.height() - kPickerPanelHeight, b.width(), kPickerPanelHeight});
    });
}

// The bars are direct subviews like the panels, so the same search finds them. Nothing happens
// when the bar isn't there.
void LRMyViewController::removeToolbar(int tag) {
    if (auto bar = panel(tag)) bar->removeFromSuperview();
}

// Opens the area picker on the user's stored place. The picker is kept between openings, while its
// bar is made anew.
void LRMyViewController::showPickView() {
    hideKeyborad();
    if (panel(kAreaToolbarTag)) return;
    auto bar = makeToolbar(kAreaToolbarTag);
    if (!pickerView_) {
        pickerView_ = std::make_shared<ui::PickerView>(
            ui::Rect{0, kPickerTop, view()->bounds().width(), kPickerHeight});
        pickerView_->setShowsSelectionIndicator(true);
    }
    pickerView_->setDataSource(self());
    pickerView_->setDelegate(self());
    bar->addSubview(pickerView_);
    auto u = user();
    // The province comes first because the city's index counts within it. Both must be set before
    // the reload, since the city column is filled from areaSelectedIndex_.
    areaSelectedIndex_ = u ? my_->indexOfProvinceName(u->province.get().value_or("")) : 0;
    areaSelectedCityIndex_ =
        u ? my_->indexOfCityName(u->city.get().value_or(""), areaSelectedIndex_) : 0;
    pickerView_->reloadAllComponents();
    pickerView_->selectRow(areaSelectedIndex_, 0, false);
    pickerView_->reloadComponent(1);
    pickerView_->selectRow(areaSelectedCityIndex_, 1, false);
    slideUp(bar);
}

void LRMyViewController::hidePickView() {
    removeToolbar(kAreaToolbarTag);
}

// Opens the date picker on the stored birthday, with today as the latest day that can be chosen.
void LRMyViewController::showDataPickView() {
    hideKeyborad();
    if (panel(kBirthdayToolbarTag)) return;
    auto bar = makeToolbar(kBirthdayToolbarTag);
    if (!datePickerView_) {
        datePickerView_ = std::make_shared<ui::DatePicker>(
            ui::Rect{0, kPickerTop, view()->bounds().width(), kPickerHeight});
        datePickerView_->setDatePickerMode(ui::DatePickerMode::Date);
        // Dates are calendar days: read and written in one zone.
        datePickerView_->setTimeZoneOffset(0);
    }
    const platform::Date now{env_->now()};
    datePickerView_->setMaximumDate(now);
    if (auto u = user()) {
        int y = 0, m = 0, d = 0;
        std::string birthday = u->brithdayString().value_or("");
        // Accepts only a date that exists: "2023-02-30" fails as that month has 28 days, and the
        // picker then keeps the date it had. The month is checked before daysInMonth is asked
        // about it.
        if (std::sscanf(birthday.c_str(), "%d-%d-%d", &y, &m, &d) == 3 && y > 0 && m >= 1 &&
            m <= 12 && d >= 1 && d <= ui::daysInMonth(y, m)) {
            // Noon leaves twelve hours to either side, so the moment lies well inside the intended
            // day.
            datePickerView_->setDate(ui::dateFromCivil(ui::CivilTime{y, m, d, 12, 0, 0}, 0));
        }
    }
    bar->addSubview(datePickerView_);
    slideUp(bar);
}

void LRMyViewController::hideDataPickView() {
    removeToolbar(kBirthdayToolbarTag);
}

// A province is a dictionary whose first entry has the name as its key and the list of cities as
// its value, like {"广东": ["广州", "深圳"]}. An index out of range or an entry of another shape gives
// an empty list.
std::vector<std::string> LRMyViewController::citiesOf(int provinceIndex) const {
    std::vector<std::string> out;
    if (provinceIndex < 0 || size_t(provinceIndex) >= adressMutList_.size()) return out;
    const auto* d = adressMutList_[size_t(provinceIndex)].dict();
    if (!d || d->empty()) return out;
    if (const auto* cities = d->entries().front().second.array())
        for (const auto& c : *cities)
            if (const auto* s = c.string()) out.push_back(*s);
    return out;
}

std::string LRMyViewController::provinceNameOf(int provinceIndex) const {
    if (provinceIndex < 0 || size_t(provinceIndex) >= adressMutList_.size()) return {};
    const auto* d = adressMutList_[size_t(provinceIndex)].dict();
    return d && !d->empty() ? d->entries().front().first : std::string();
}

int LRMyViewController::numberOfComponentsInPickerView(ui::PickerView&) {
    // The list read in the constructor may have been empty, so it is asked for again when the
    // picker opens.
    if (adressMutList_.empty()) adressMutList_ = my_->getAdressConfigList();
    return 2;
}

int LRMyViewController::pickerViewNumberOfRowsInComponent(ui::PickerView&, int component) {
    if (component == 0) return int(adressMutList_.size());
    // The city column keeps one row even for a province without cities; pickerViewTitleForRow
    // gives that row an empty title.
    return std::max(1, int(citiesOf(areaSelectedIndex_).size()));
}

double LRMyViewController::pickerViewWidthForComponent(ui::PickerView&, int) {
    return kAreaColumnWidth;
}

double LRMyViewController::pickerViewRowHeightForComponent(ui::PickerView&, int) {
    return kAreaRowHeight;
}

// City titles follow the province in areaSelectedIndex_, so the column must be reloaded whenever
// that changes.
std::optional<std::string> LRMyViewController::pickerViewTitleForRow(ui::PickerView&, int row,
                                                                     int component) {
    if (component == 0) return provinceNameOf(row);
    auto cities = citiesOf(areaSelectedIndex_);
    if (row < 0 || size_t(row) >= cities.size()) return std::string();
    return cities[size_t(row)];
}

// Draws the title in a label so that long names can shrink, from 21 points down to 11, to fit 150
// - 2 * 4 = 142 points.
ui::ViewPtr LRMyViewController::pickerViewViewForRow(ui::PickerView& picker, int row,
                                                     int component) {
    constexpr double kTitleSize = 21;
    constexpr double kSmallestTitleSize = 11;
    constexpr double kTitleInset = 4;
    auto label = std::make_shared<ui::Label>(
        ui::Rect{kTitleInset, 0, kAreaColumnWidth - 2 * kTitleInset, kAreaRowHeight});
    label->setBackgroundColor(gfx::Color::clear());
    label->setFont(gfx::Font::systemFont(kTitleSize));
    label->setAdjustsFontSizeToFitWidth(true);
    label->setMinimumFontSize(kSmallestTitleSize);
    label->setTextAlignment(gfx::TextAlignment::Center);
    label->setText(pickerViewTitleForRow(picker, row, component).value_or(""));
    return label;
}

void LRMyViewController::pickerViewDidSelectRow(ui::PickerView& picker, int row, int component) {
    if (component == 0) {
        // The new province is stored before the reload, which reads it. The city goes back to the
        // first row because the old index belonged to another list.
        areaSelectedIndex_ = row;
        areaSelectedCityIndex_ = 0;
        picker.reloadComponent(1);
        picker.selectRow(0, 1, true);
    } else {
        areaSelectedCityIndex_ = row;
    }
}

// Sends the chosen place. The call carries the whole profile, so the other values are filled in
// from the user item unchanged.
void LRMyViewController::donePickingArea() {
    auto u = user();
    std::string province = provinceNameOf(areaSelectedIndex_);
    auto cities = citiesOf(areaSelectedIndex_);
    std::string city;
    // An index outside the list falls back to the first city, and a province without cities sends
    // an empty one.
    if (areaSelectedCityIndex_ >= 0 && size_t(areaSelectedCityIndex_) < cities.size())
        city = cities[size_t(areaSelectedCityIndex_)];
    else if (!cities.empty())
        city = cities.front();
    if (u) {
        int32_t code =
            my_->changeUserInfoWithNickName(u->name(), u->moodContent.get(), u->phoneNum(),
                                            u->sexString(), city, province, u->brithdayString());
        if (changeUserInfoReslut(code)) addLoadView(text("NETWORK_LOADING_SUB", "正在提交..."));
    }
    // The picker closes whether or not the change could be sent.
    hidePickView();
}

// Reads the day in the same zone, offset 0, in which showDataPickView set it. The text is padded,
// as in "2024-03-05". The picker stays open until the server's answer rebuilds the profile, which
// closes it.
void LRMyViewController::donePickingBirthday() {
    ui::CivilTime t = ui::civilFromDate(datePickerView_->date(), 0);
    char value[16];
    std::snprintf(value, sizeof value, "%04d-%02d-%02d", t.year, t.month, t.day);
    if (changeUserInfoReslut(my_->changeUserInfoWithType(kChangeBirthday, value)))
        addLoadView(text("NETWORK_LOADING_SUB", "正在提交..."));
}

// Both pickers share this delegate method, and the bar's tag says which one was confirmed.
void LRMyViewController::didFinashed(KF_ToolbarView& bar) {
    if (bar.tag() == kAreaToolbarTag) donePickingArea();
    if (bar.tag() == kBirthdayToolbarTag) donePickingBirthday();
}

// Only takes the bar away. Choices not sent are forgotten, as the next opening starts from the
// stored values.
void LRMyViewController::didCanceled(KF_ToolbarView& bar) {
    removeToolbar(bar.tag());
}

// ---- the head photo --------------------------------------------------------------------------

void LRMyViewController::showPhotoAction() {
    // The order of these two titles matters: actionSheetClickedButtonAtIndex takes the first for
    // the camera and the next for the library.
    auto sheet = std::make_shared<ui::ActionSheet>(
        std::nullopt, self(), text("ALERT_BUTTON_CAN", "取消"), std::nullopt,
        std::vector<std::string>{text("LRChangeInfoViewControlle5", "拍照"),
                                 text("LRChangeInfoViewController6", "从手机相册选择")});
    sheet->showFromRect(photoImageView_->bounds(), *photoImageView_, true);
}

void LRMyViewController::actionSheetClickedButtonAtIndex(ui::ActionSheet& sheet, int index) {
    if (index == sheet.cancelButtonIndex()) return;
    if (index == sheet.firstOtherButtonIndex()) showImagePicker(ui::ImagePickerSourceType::Camera);
    if (index == sheet.firstOtherButtonIndex() + 1)
        showImagePicker(ui::ImagePickerSourceType::PhotoLibrary);
}

// Closes an earlier popover before anything else, even if the new source then turns out not to be
// available. Its delegate is cleared first, so that it doesn't report back.
void LRMyViewController::showImagePicker(ui::ImagePickerSourceType source) {
    if (photoPopoverController_) {
        photoPopoverController_->setDelegate(nullptr);
        photoPopoverController_->dismissPopoverAnimated(false);
        photoPopoverController_ = nullptr;
    }
    const std::string folder = my_->photoLibraryFolder();
    // The environment decides about the camera; for the library, the picker class checks the
    // folder.
    const bool available = source == ui::ImagePickerSourceType::Camera
                               ? my_->isCameraAvailable()
                               : ui::ImagePickerController::isSourceTypeAvailable(source, folder);
    if (!available) {
        addTipView(text("ERROR_DEVICE_NOT_USE", "您的设备不支持此功能！"));
        return;
    }
    auto picker = std::make_shared<ui::ImagePickerController>(folder);
    picker->setSourceType(source);
    picker->setAllowsEditing(true);
    picker->setDelegate(self());
    photoPopoverController_ = std::make_shared<ui::PopoverController>(picker);
    photoPopoverController_->setPopoverContentSize(kPickerPopoverSize);
    photoPopoverController_->setDelegate(self());
    photoPopoverController_->presentPopoverFromRect(photoImageView_->bounds(), *photoImageView_,
                                                    ui::PopoverArrowDirectionUp, true);
}

void LRMyViewController::imagePickerControllerDidFinishPickingMediaWithInfo(
    ui::ImagePickerController&, const ui::ImagePickerInfo& info) {
    // The cropped picture is preferred, with the original as fallback. With neither, nothing is
    // uploaded and the popover just closes.
    gfx::ImagePtr picture = info.editedImage ? info.editedImage : info.originalImage;
    if (picture) {
        // Stays up until OnChgUserPhoto removes it.
        addLoadView(text("NETWORK_LOADING_SUB", "正在提交..."));
        std::vector<uint8_t> png = picture->pngBytes();
        // The string serves as a byte buffer and is built from a range, so zero bytes inside the
        // PNG don't cut it short.
        my_->uploadPhotoImageWithData(std::string(png.begin(), png.end()));
    }
    dismissPhotoPopover();
}

void LRMyViewController::imagePickerControllerDidCancel(ui::ImagePickerController&) {
    dismissPhotoPopover();
}

void LRMyViewController::dismissPhotoPopover() {
    // A dismissal asked for in code tells no delegate: the page drops the
    // popover itself.
    if (!photoPopoverController_) return;
    // Moving it out empties the member before the dismissal starts, and the local pointer keeps
    // the popover alive until the call is over.
    auto popover = std::move(photoPopoverController_);
    popover->setDelegate(nullptr);
    popover->dismissPopoverAnimated(true);
}

void LRMyViewController::popoverControllerDidDismissPopover(ui::PopoverController& popover) {
    // The address is compared so that a late report from a replaced popover doesn't drop the new
    // one.
    if (photoPopoverController_.get() == &popover) photoPopoverController_ = nullptr;
}

// The answer to the upload. The loading view goes first, then the result picks the tip: 1 is
// success, 5 a picture that is too big, and anything else the general failure.
void LRMyViewController::OnChgUserPhoto(int32_t result) {
    removeLoadViewWithTitle();
    if (result == 1)
        addTipView(text("ERROR_UPDATLOAD_SUS", "头像上传成功！"));
    else if (result == 5)
        addTipView(text("ERROR_UPDATLOAD_BIG_ERROR", "图片过大，上传失败！"));
    else
        addTipView(text("ERROR_UPDATLOAD_ERROR", "头像上传失败，请您重新尝试！"));
    updateHomeView();
}

// ---- server answers --------------------------------------------------------------------------

void LRMyViewController::OnChgUserInfo(bool, const std::string&, int32_t) {
    // The arguments aren't used: the header and rows are read again from the user item, so they
    // show the stored values whatever the answer was.
    removeLoadViewWithTitle();
    updateHomeView();
    setupUserInfoView();
}

void LRMyViewController::OnUserInfo(int64_t) {
    updateHomeView();
    updateAccountView();
    // The profile is rebuilt only if it is open; otherwise its panel would be laid over another
    // tab.
    if (panel(kProfilePanelTag)) setupUserInfoView();
}
