// Pages 0 (public chat with the gift ticker) and 1 (private chat with the
// partners' tabs), the chat target, the routing of new chat lines and the
// unread badge on page button 1.
//
// One table serves both pages: it is made once and moved between the page
// views; a public line is measured once and keeps its row height in the
// item, a private row is measured on each request.
#include <algorithm>
#include <any>
#include <optional>

#include "app/room/messages/LRPrivateChatCell.h"
#include "app/room/messages/LRPublicMessageCell.h"
#include "app/room/messages/LRShowPublicMessageView.h"
#include "app/room/screen/LRRoomChatForwarder.h"
#include "app/room/screen/LRRoomViewController.h"
#include "app/router/LRViewUitily.h"
#include "app/widgets/JVQTabView.h"
#include "app/widgets/LRImageCategory.h"
#include "app/widgets/LRTableViewCategory.h"
#include "app/widgets/UIBadgeView.h"
#include "model/current/LRCurrentRoomItem.h"
#include "model/current/LRCurrentUserItem.h"
#include "model/items/LRUserItem.h"
#include "model/utility/LRUitily.h"
#include "platform/foundation/StringsTable.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TableView.h"

namespace {

// Counts from this on read "...".
constexpr int kBadgeOverflow = 100;
// The table is made at this frame before a page places it.
const ui::Rect kSharedTableFrame{0, 0, 1024, 300};
const ui::Rect kGiftTickerViewFrame{0, 0, 745, 20};
const ui::Rect kGiftDividerFrame{0, 44, 775, 5};
const ui::Rect kPrivateBackdropFrame{-1, 37.5, 777, 212.5};
constexpr int kPrivateBackdropCap = 10;
constexpr double kGiftTickerFontSize = 18;
constexpr double kGiftTickerPictureSide = 15;
// The narrowest partner tab is the strip's width over this.
constexpr double kPartnerTabsPerStrip = 4.5;
// The push transition from the top.
constexpr int kPushFromTop = 0;

constexpr const char* kEverybodyKey = "LRNewMediaViewController5";
constexpr const char* kEverybody = "大家";

struct ChatPagesTip {
    const char* key;
    const char* text;
};
constexpr ChatPagesTip kUserLeft{"ERROR_USER_LEAVE", "用户已经离开了房间！"};
constexpr ChatPagesTip kNotAUser{"TIP_SEND_CHAT_FAIL_NOT_USER",
                                 "不是有效的用户，请重新选择聊天对象!"};
constexpr ChatPagesTip kNotMyself{"TIP_SEND_CHAT_NOT_SEND_TO_ME", "您不能和自己聊天！"};

// The position of the user among the partners, by id; 0 when absent.
uint32_t partnerIndexOf(const std::vector<std::shared_ptr<LRUserItem>>& partners,
                        const std::shared_ptr<LRUserItem>& user) {
    if (!user) return 0;
    for (size_t i = 0; i < partners.size(); ++i)
        if (partners[i] && partners[i]->ID.get() == user->ID.get()) return uint32_t(i);
    return 0;
}

// The conversation's lines as message items.
std::vector<std::shared_ptr<LRBaseMessageItem>> conversationOf(const LRUserItem& partner) {
    std::vector<std::shared_ptr<LRBaseMessageItem>> out;
    if (auto c = partner.privateMessageList())
        for (auto& line : c->lines())
            out.push_back(std::dynamic_pointer_cast<LRBaseMessageItem>(line));
    return out;
}

}  // namespace

// ---- the shared pieces ----------------------------------------------------------------------

const std::shared_ptr<LRRoomChatForwarder>& LRRoomViewController::chatForwarder() {
    if (!chatForwarder_) chatForwarder_ = std::make_shared<LRRoomChatForwarder>(weakRoom());
    return chatForwarder_;
}

const model::ChatFaceList& LRRoomViewController::chatFaces() {
    if (!chatFaces_) {
        model::ChatFaceList faces;
        for (auto& [picture, value] : roomEnv_->utility().chatFaceList())
            if (auto* code = value.string(); code && !code->empty())
                faces.emplace_back(picture, *code);
        chatFaces_ = std::move(faces);
    }
    return *chatFaces_;
}

ui::TableView& LRRoomViewController::sharedTable() {
    if (!publicChatListTableView_) {
        auto table = std::make_shared<ui::TableView>(kSharedTableFrame, ui::TableViewStyle::Plain);
        table->setClipsToBounds(true);
        table->setBackgroundView(nullptr);
        table->setBackgroundColor(gfx::Color::clear());
        table->setSeparatorColor(gfx::Color::clear());
        publicChatListTableView_ = std::move(table);
    }
    return *publicChatListTableView_;
}

// ---- page 0 -----------------------------------------------------------------------------------

void LRRoomViewController::setupPublicChatView() {
    auto page = addPageView(kPublicChatPageTag, true);

    auto strip = std::make_shared<ui::View>(kGiftTickerFrame);
    strip->setBackgroundColor(gfx::Color::clear());
    strip->setClipsToBounds(true);
    if (!giftShowView_) {
        giftShowView_ = LRShowPublicMessageView::initWithFrame(
            kGiftTickerViewFrame, nullptr, LRShowPublicMessageView::lineTextColor(),
            LRShowPublicMessageView::kNoTime);
        giftShowView_->delegate = weakRoom();
        giftShowView_->setBackgroundColor(gfx::Color::clear());
        giftShowView_->bodyLabel()->isAutoAdjustWidht = true;
        giftShowView_->bodyLabel()->imageSize = {kGiftTickerPictureSide, kGiftTickerPictureSide};
        giftShowView_->bodyLabel()->textParseType = 0;
        giftShowView_->setBodyFont(gfx::Font::systemFont(kGiftTickerFontSize));
    }
    strip->addSubview(giftShowView_);
    page->addSubview(strip);

    auto divider = std::make_shared<ui::ImageView>(LRImageCategory::imageWithName("IM_gift_line"));
    divider->setFrame(kGiftDividerFrame);
    page->addSubview(divider);

    showChatTable(*page, kPublicTableFrame);
    setUpChatToolView();
}

void LRRoomViewController::showChatTable(ui::View& page, const ui::Rect& frame) {
    sharedTable();
    publicChatListTableView_->setDataSource(chatForwarder());
    publicChatListTableView_->setDelegate(chatForwarder());
    publicChatListTableView_->setFrame(frame);
    publicChatListTableView_->setHidden(false);
    page.addSubview(publicChatListTableView_);
    publicChatListTableView_->reloadData();
}

// ---- page 1 -----------------------------------------------------------------------------------

void LRRoomViewController::setupRecentView() {
    auto page = addPageView(kPrivateChatPageTag, false);
    updateRecentUserList();

    const uint32_t selected = partnerIndexOf(recentUserList_, currentUserItem_);
    if (recentUserListTableView_) recentUserListTableView_->removeFromSuperview();
    recentUserListTableView_ =
        JVQTabView::initWithTabFrame({0, 0, page->frame().width(), kPartnerTabsFrame.height()},
                                     recentUserList_, chatForwarder(), selected);
    recentUserListTableView_->setMaxTabWidth(kPartnerTabsFrame.width());
    recentUserListTableView_->setMinTabWidth(kPartnerTabsFrame.width() / kPartnerTabsPerStrip);
    recentUserListTableView_->setCurTabHeight(kPartnerTabsFrame.height());
    if (!recentUserList_.empty()) recentUserListTableView_->updateContentFrame();
    recentUserListTableView_->setBackgroundColor(gfx::Color::clear());
    page->addSubview(recentUserListTableView_);

    auto backdrop = std::make_shared<ui::ImageView>(
        LRImageCategory::imageWithName("BG_info", "png", kPrivateBackdropCap, kPrivateBackdropCap));
    backdrop->setFrame(kPrivateBackdropFrame);
    page->addSubview(backdrop);

    showChatTable(*page, kPrivateTableFrame);
    setUpChatToolView();
}

void LRRoomViewController::updateRecentUserList() {
    auto room = currentRoom();
    recentUserList_ = room ? room->recentUserList() : std::vector<std::shared_ptr<LRUserItem>>{};
}

void LRRoomViewController::updatePrivateChatView() {
    if (!recentUserListTableView_) return;
    updateRecentUserList();
    const uint32_t found = partnerIndexOf(recentUserList_, currentUserItem_);
    if (recentUserListTableView_->numberOfTabs() != recentUserList_.size())
        recentUserListTableView_->reloadData(recentUserList_);
    if (found != recentUserListTableView_->selectTabIndex())
        recentUserListTableView_->setSelectedTabIndex(found, true);
}

void LRRoomViewController::updatePrivateChatViewUnReadNum(
    const std::shared_ptr<LRBaseMessageItem>& message) {
    if (!recentUserListTableView_ || !message) return;
    for (size_t i = 0; i < recentUserList_.size(); ++i) {
        const int64_t id = recentUserList_[i] ? recentUserList_[i]->ID.get() : 0;
        if (id == message->fromID.get() || id == message->toID.get())
            recentUserListTableView_->reloadDataWithIndex(uint32_t(i));
    }
}

void LRRoomViewController::tabViewDidSelecedAtIndex(uint32_t index) {
    targetBeforeTabChoice_ = currentUserItem_;
    auto room = currentRoom();
    const auto partners = room ? room->recentUserList() : recentUserList_;
    if (index < partners.size()) setCurrentUserItem(partners[index]);
    if (publicChatListTableView_) publicChatListTableView_->reloadData();
}

void LRRoomViewController::tabViewDidRemoveTabAtIndex(uint32_t index) {
    // The strip chooses the tab that takes the closed one's place before it
    // reports the closing; the chat target stays what it was.
    auto keep = targetBeforeTabChoice_;
    if (auto room = currentRoom()) {
        std::shared_ptr<LRUserItem> closed;
        room->editRecentUserList([&](LRCurrentRoomItem::UserList& partners) {
            if (index < partners.size()) {
                closed = partners[index];
                partners.erase(partners.begin() + index);
            }
        });
        if (closed) closed->setAllPrivateMessageRead();
    }
    updateRecentUserList();
    if (keep != currentUserItem_) {
        currentUserItem_ = keep;
        updateCurrentChatTitle();
    }
    if (publicChatListTableView_) publicChatListTableView_->reloadData();
}

// ---- the table's rows -------------------------------------------------------------------------

int LRRoomViewController::chatNumberOfRows() {
    // What the table counts now is what a later refresh compares with.
    chatTableLines_ = chatLines();
    chatTableKey_ = chatLinesKey();
    return int(chatTableLines_.size());
}

std::vector<std::shared_ptr<LRBaseMessageItem>> LRRoomViewController::chatLines() const {
    if (currentSwitchActionIndex_ == kPublicChatPage) {
        auto room = currentRoom();
        return room ? room->publicMessageList() : LRCurrentRoomItem::MessageList{};
    }
    if (currentSwitchActionIndex_ == kPrivateChatPage && recentUserListTableView_) {
        const uint32_t tab = recentUserListTableView_->selectTabIndex();
        if (tab >= recentUserList_.size() || !recentUserList_[tab]) return {};
        return conversationOf(*recentUserList_[tab]);
    }
    return {};
}

std::pair<int, int64_t> LRRoomViewController::chatLinesKey() const {
    int64_t partner = 0;
    if (currentSwitchActionIndex_ == kPrivateChatPage && recentUserListTableView_) {
        const uint32_t tab = recentUserListTableView_->selectTabIndex();
        if (tab < recentUserList_.size() && recentUserList_[tab])
            partner = recentUserList_[tab]->ID.get();
    }
    return {currentSwitchActionIndex_, partner};
}

std::shared_ptr<ui::TableViewCell> LRRoomViewController::chatCellForRow(ui::TableView& table,
                                                                        int row) {
    if (currentSwitchActionIndex_ == kPublicChatPage) {
        auto cell = std::dynamic_pointer_cast<LRPublicMessageCell>(
            table.dequeueReusableCellWithIdentifier(LRPublicMessageCell::kReuseIdentifier));
        if (!cell)
            cell = LRPublicMessageCell::initWithStyle(ui::TableViewCellStyle::Default,
                                                      LRPublicMessageCell::kReuseIdentifier);
        auto room = currentRoom();
        const auto lines = room ? room->publicMessageList() : LRCurrentRoomItem::MessageList{};
        if (row < 0 || size_t(row) >= lines.size()) return cell;
        const auto& item = lines[size_t(row)];
        const double height = item ? item->contentHeight.get() : 0;
        cell->publicMessageView()->delegate = weakRoom();
        cell->publicMessageView()->updateWithMessageItem(item);
        cell->publicMessageView()->setFrame({0, 0, kPublicTableFrame.width(), height});
        cell->setFrame({0, 0, kPublicTableFrame.width(), height});
        return cell;
    }

    auto cell = std::dynamic_pointer_cast<LRPrivateChatCell>(
        table.dequeueReusableCellWithIdentifier(LRPrivateChatCell::kReuseIdentifier));
    if (!cell) {
        cell = LRPrivateChatCell::initWithStyle(ui::TableViewCellStyle::Default,
                                                LRPrivateChatCell::kReuseIdentifier);
        cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    }
    const uint32_t tab = recentUserListTableView_ ? recentUserListTableView_->selectTabIndex() : 0;
    std::vector<std::shared_ptr<LRBaseMessageItem>> lines;
    if (tab < recentUserList_.size() && recentUserList_[tab])
        lines = conversationOf(*recentUserList_[tab]);
    if (row >= 0 && size_t(row) < lines.size() && lines[size_t(row)]) {
        lines[size_t(row)]->setIsRead(true);
        recentUserListTableView_->reloadDataWithIndex(tab);
        cell->updateWithMessageItem(lines[size_t(row)], false);
    } else {
        cell->clearContent();
    }
    return cell;
}

double LRRoomViewController::chatHeightForRow(int row) {
    if (currentSwitchActionIndex_ == kPublicChatPage) {
        auto room = currentRoom();
        const auto lines = room ? room->publicMessageList() : LRCurrentRoomItem::MessageList{};
        if (row < 0 || size_t(row) >= lines.size()) return 0;
        if (!publicMessageViewCell_)
            publicMessageViewCell_ = LRPublicMessageCell::initWithStyle(
                ui::TableViewCellStyle::Default, LRPublicMessageCell::kReuseIdentifier);
        return publicMessageViewCell_->rowHeightForMessageItem(lines[size_t(row)]);
    }
    if (!recentUserListTableView_) return 0;
    const uint32_t tab = recentUserListTableView_->selectTabIndex();
    if (tab >= recentUserList_.size() || !recentUserList_[tab]) return 0;
    const auto lines = conversationOf(*recentUserList_[tab]);
    if (row < 0 || size_t(row) >= lines.size() || !lines[size_t(row)]) return 0;
    auto measure = LRPrivateChatCell::initWithStyle(ui::TableViewCellStyle::Default,
                                                    LRPrivateChatCell::kReuseIdentifier);
    measure->updateWithMessageItem(lines[size_t(row)], false);
    return measure->rowHeight();
}

// ---- following the bottom ---------------------------------------------------------------------

void LRRoomViewController::refresh() {
    if (!publicChatListTableView_) return;
    auto& table = *publicChatListTableView_;
    const double toEnd =
        table.contentSize().height - table.contentOffset().y - table.bounds().height();
    // The same lines with new ones at the end, some of the oldest gone: only
    // those rows change (the others keep their heights and cells).
    const std::vector<std::shared_ptr<LRBaseMessageItem>> before = chatTableLines_;
    const std::vector<std::shared_ptr<LRBaseMessageItem>> now = chatLines();
    std::optional<size_t> dropped;
    if (chatTableKey_ == chatLinesKey() && !before.empty())
        for (size_t k = 0; k < before.size() && !dropped; ++k)
            if (before.size() - k <= now.size() &&
                std::equal(before.begin() + long(k), before.end(), now.begin()))
                dropped = k;
    if (dropped) {
        std::vector<ui::IndexPath> gone, added;
        for (size_t i = 0; i < *dropped; ++i) gone.push_back({0, int(i)});
        for (size_t i = before.size() - *dropped; i < now.size(); ++i) added.push_back({0, int(i)});
        if (!gone.empty() || !added.empty()) table.updateRows(std::move(gone), std::move(added));
    } else {
        table.reloadData();
    }
    if (toEnd < kFollowBottomDistance) tableScrollPositionBottom(true);
}

void LRRoomViewController::tableScrollPositionBottom(bool scroll) {
    if (scroll && publicChatListTableView_)
        LRTableViewCategory::tableScrollPositionBottom(*publicChatListTableView_, false);
}

// ---- the chat target --------------------------------------------------------------------------

void LRRoomViewController::setCurrentUserItem(std::shared_ptr<LRUserItem> user) {
    if (!user || user->ID.get() == 0) {
        currentUserItem_.reset();
        if (!isPublic_) {
            isPublic_ = true;
            removeViewWithTag(kChatToolViewTag);
            setUpChatToolView();
        }
        updateCurrentChatTitle();
        return;
    }
    auto me = roomEnv_->currentUserItem();
    if (roomEnv_->utility().isNotUserItem(user->ID.get())) return;
    if (me && me->ID.get() == user->ID.get()) return;
    currentUserItem_ = user;
    if (auto room = currentRoom()) {
        room->editRecentUserList([&](LRCurrentRoomItem::UserList& partners) {
            if (std::find(partners.begin(), partners.end(), user) == partners.end())
                partners.push_back(user);
        });
    }
    // The gift panel over the screen (none in this edition) would take him too.
    updateCurrentChatTitle();
}

void LRRoomViewController::updateCurrentChatTitle() {
    if (!currentChatButton_) return;
    const std::string title = currentUserItem_
                                  ? currentUserItem_->name().value_or("")
                                  : platform::localizedString(kEverybodyKey, kEverybody);
    currentChatButton_->setTitle(title, ui::ControlStateNormal);
}

void LRRoomViewController::selectedUserID(int64_t userId) {
    auto room = currentRoom();
    auto user = room ? room->userItemWithId(userId) : nullptr;
    auto me = roomEnv_->currentUserItem();
    const ChatPagesTip* tip = nullptr;
    if (!user)
        tip = &kUserLeft;
    else if (me && me->ID.get() == user->ID.get())
        tip = &kNotMyself;
    else if (roomEnv_->utility().isNotUserItem(user->ID.get()))
        tip = &kNotAUser;
    if (tip) {
        addTipView(platform::localizedString(tip->key, tip->text));
        return;
    }
    setCurrentUserItem(user);
}

// ---- new lines --------------------------------------------------------------------------------

void LRRoomViewController::OnPublicChatNotify(std::shared_ptr<LRBaseMessageItem> message) {
    if (currentSwitchActionIndex_ != kPublicChatPage || !message) return;
    if (message->chatType.get() == model::kChatPublicGift) {
        giftMessageItemList_.push_back(std::move(message));
        if (giftShowIsEnd_) showGiftMessageView();
        return;
    }
    refresh();
}

void LRRoomViewController::OnPrivateChatNotify(std::shared_ptr<LRBaseMessageItem> message) {
    if (currentSwitchActionIndex_ != kPrivateChatPage || !message) return;
    updatePrivateChatView();
    updatePrivateChatViewUnReadNum(message);
    if (!recentUserListTableView_) return;
    const uint32_t tab = recentUserListTableView_->selectTabIndex();
    if (tab >= recentUserList_.size() || !recentUserList_[tab]) return;
    const int64_t partner = recentUserList_[tab]->ID.get();
    if (partner == message->fromID.get() || partner == message->toID.get()) refresh();
}

// ---- the gift ticker --------------------------------------------------------------------------

void LRRoomViewController::showGiftMessageView() {
    if (giftMessageItemList_.empty()) {
        giftShowIsEnd_ = true;
        return;
    }
    giftShowIsEnd_ = false;
    if (giftShowView_) {
        roomEnv_->router().pushAnimationWithView(giftShowView_, kPushFromTop,
                                                 kGiftTickerPushSeconds);
        giftShowView_->updateWithMessageItem(giftMessageItemList_.front());
    }
    giftMessageItemList_.erase(giftMessageItemList_.begin());
    performAfter(kGiftTickerKey, kGiftTickerSeconds, &LRRoomViewController::showGiftMessageView);
}

// ---- the unread badge -------------------------------------------------------------------------

void LRRoomViewController::updateBadgeView() {
    if (!unreadNumBadgeView_) return;
    auto room = currentRoom();
    unreadNum_ = room ? room->numUnreadMessage() : 0;
    showUnreadNum();
}

void LRRoomViewController::updateBadgeViewNot(const platform::Notification& notification) {
    if (!unreadNumBadgeView_) return;
    if (const int* step = std::any_cast<int>(&notification.object)) unreadNum_ += *step;
    showUnreadNum();
}

void LRRoomViewController::showUnreadNum() {
    if (unreadNum_ < 1) {
        unreadNumBadgeView_->setHidden(true);
        return;
    }
    unreadNumBadgeView_->setBadgeString(unreadNum_ < kBadgeOverflow ? std::to_string(unreadNum_)
                                                                    : std::string("..."));
    unreadNumBadgeView_->setHidden(false);
}
