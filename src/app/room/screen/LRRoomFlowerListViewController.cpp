/*
 * Shows the cheer phrases as rows of a small table and turns a tap on a row into a flower for one
 * user. loadView builds the table and makes the controller its data source and delegate, and the
 * cells take their text from the phrase table through localizedString. A tap sends the row number
 * with the stored user ID, turns the answer code into a tip or an alert, then closes the popover
 * and has the room screen run viewWillAppear. The user ID can be set again between showings, so
 * one list can serve different targets.
 */
#include "app/room/screen/LRRoomFlowerListViewController.h"

#include "app/room/screen/LRRoomPopoverView.h"
#include "app/room/screen/LRRoomViewController.h"
#include "app/router/LRViewUitily.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/StringsTable.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

namespace {

using platform::localizedString;

struct Phrase {
    const char* key;
    const char* text;
};
// The array order is the row order, and the row number itself goes out with the flower, so moving
// an entry changes the number its phrase sends. A sixth entry would not compile; with four, the
// last row would hold null pointers.
constexpr Phrase kPhrases[LRRoomFlowerListViewController::kPhraseCount] = {
    {"LRNewMediaViewController16", "宝贝你真棒"}, {"LRNewMediaViewController17", "唱好最伟大"},
    {"LRNewMediaViewController18", "你唱的真好"}, {"LRNewMediaViewController19", "这个真赞啊"},
    {"LRNewMediaViewController20", "有你更精彩"},
};

// Answers of SendFlowerWithToID.
enum SendFlowerCode {
    // These are matched against the plain int that SendFlowerWithToID returns, so they must stay
    // equal to what that call answers. A code outside the list falls to the switch's default: no
    // tip, but the popover still closes.
    kFlowerSent = 1,
    kFlowersClosed = 2,
    kFlowersForbidden = 3,
    kFlowerTooSoon = 4,
    kFlowerNoNetwork = 1001,
    kFlowerGuest = 1003,
    kFlowerHermit = 1004,
};

}  // namespace

LRRoomFlowerListViewController::LRRoomFlowerListViewController(
    int64_t userID, std::shared_ptr<LRRoomScreenEnvironment> roomEnv,
    std::shared_ptr<LRBaseEnvironment> env)
    : LRBaseViewController(std::move(env)),
      roomEnv_(roomEnv ? std::move(roomEnv) : LRRoomScreenEnvironment::shared()),
      userID_(userID) {
    setShouldShowBaseImageView(false);
}

// A holder of tableView() can keep the table beyond this controller, so both links back are cut
// here. The test covers a controller whose loadView has not run.
LRRoomFlowerListViewController::~LRRoomFlowerListViewController() {
    if (tableView_) {
        tableView_->setDataSource({});
        tableView_->setDelegate(nullptr);
    }
}

std::string LRRoomFlowerListViewController::phraseWithIndex(int row) {
    if (row < 0 || row >= kPhraseCount) return "";
    return localizedString(kPhrases[row].key, kPhrases[row].text);
}

gfx::Color LRRoomFlowerListViewController::dividerColor() {
    // Channels are fractions of 1, and the .0 matters: 131 / 255 in integers would give 0, while
    // here it gives about 0.51.
    return gfx::Color::rgba(131 / 255.0, 111 / 255.0, 88 / 255.0);
}

void LRRoomFlowerListViewController::loadView() {
    RC_CHECK_MAIN_THREAD();
    auto v = std::make_shared<ui::View>(kViewFrame);
    v->setBackgroundColor(gfx::Color::clear());
    setView(v);
    // Five rows of 45 need 225 points and the table is 186 high, so four rows fit whole and the
    // fifth is reached by scrolling.
    tableView_ = std::make_shared<ui::TableView>(kTableFrame, ui::TableViewStyle::Plain);
    tableView_->setBackgroundColor(gfx::Color::clear());
    tableView_->setBackgroundView(nullptr);
    tableView_->setSeparatorColor(gfx::Color::clear());
    tableView_->setClipsToBounds(true);
    tableView_->setRowHeight(kRowHeight);
    // shared_from_this needs a shared_ptr that already owns the controller, so this wiring cannot
    // move into the constructor.
    auto self = std::static_pointer_cast<LRRoomFlowerListViewController>(shared_from_this());
    tableView_->setDataSource(self);
    tableView_->setDelegate(self);
    v->addSubview(tableView_);
}

void LRRoomFlowerListViewController::viewDidLoad() {
    LRBaseViewController::viewDidLoad();
    view()->setBackgroundColor(gfx::Color::clear());
}

int LRRoomFlowerListViewController::numberOfRowsInSection(ui::TableView&, int) {
    return kPhraseCount;
}

std::shared_ptr<ui::TableViewCell> LRRoomFlowerListViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& path) {
    // What is the same for all rows is set once, when the cell is made. The divider and the text
    // depend on the row, so they are redone on each call, for reused cells too.
    auto cell = table.dequeueReusableCellWithIdentifier(kCellIdentifier);
    if (!cell) {
        cell =
            std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, kCellIdentifier);
        cell->setSelectionStyle(ui::TableViewCellSelectionStyle::Blue);
        cell->textLabel()->setTextColor(gfx::Color::whiteColor());
        cell->textLabel()->setFont(gfx::Font::systemFont(kFontSize));
        cell->setBackgroundView(nullptr);
        cell->setBackgroundColor(gfx::Color::clear());
        cell->contentView()->setBackgroundColor(gfx::Color::clear());
    }
    // A reused cell loses the divider it had: the last row has none.
    if (auto old = cell->viewWithTag(kDividerTag)) old->removeFromSuperview();
    if (path.row < kPhraseCount - 1) {
        auto divider =
            std::make_shared<ui::View>(ui::Rect{5, kRowHeight - 2, table.frame().width() - 10, 2});
        divider->setBackgroundColor(dividerColor());
        divider->setTag(kDividerTag);
        cell->addSubview(divider);
    }
    cell->textLabel()->setText(phraseWithIndex(path.row));
    return cell;
}

void LRRoomFlowerListViewController::didSelectRowAtIndexPath(ui::TableView& table,
                                                             const ui::IndexPath& path) {
    RC_CHECK_MAIN_THREAD();
    table.deselectRowAtIndexPath(path, true);
    const int code = roomEnv_->SendFlowerWithToID(userID_, path.row);
    // Fetched once and used for both the tips and the closing below. It may be null, in which case
    // the tips are skipped while the flower has still been sent.
    auto room = roomEnv_->router().mainRoomViewController();
    auto tip = [&room](const char* key, const char* text) {
        if (room) room->addTipView(localizedString(key, text));
    };
    switch (code) {
        case kFlowerSent:
            break;
        case kFlowersClosed:
            tip("SEND_FLOWER_ERROR4", "本房间已暂时关闭喝彩功能！");
            break;
        case kFlowersForbidden:
            tip("SEND_FLOWER_ERROR1", "您已被禁止喝彩！");
            break;
        case kFlowerTooSoon:
            tip("SEND_FLOWER_ERROR2", "发送太频繁，请稍后尝试！");
            break;
        case kFlowerNoNetwork:
            if (room)
                room->addTipView(localizedString("ERROR_NETWORK_SET_NETWORK",
                                                 "无法连接网络，请配置您的网络重新尝试！"),
                                 "Icon_not_work");
            break;
        case kFlowerGuest:
            // This alert goes through the router and not the room screen, so it does not depend on
            // room being set.
            roomEnv_->router().tipUserResgisterAlert();
            break;
        case kFlowerHermit:
            tip("SEND_FLOWER_ERROR3", "隐身状态不能喝彩，请取消隐身后重试！");
            break;
        default:
            break;
    }
    // The cast gives null for a null room as well as for another kind of screen, and then there is
    // no popover to close.
    if (auto screen = std::dynamic_pointer_cast<LRRoomViewController>(room)) {
        if (const auto& popover = screen->fpPopoverController())
            popover->dismissPopoverAnimated(true);
        // The list held the managers' roles while shown: the screen under it
        // takes them back, as after any popover.
        screen->viewWillAppear(false);
    }
}
