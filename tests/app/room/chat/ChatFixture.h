// The room screen's chat on the headless test app (the room screen fixture's
// room: Alice on mic 1, Bob on mic 2, me logged in), with a room manager
// that records each line handed to it and answers the code the test sets.
// Lines arrive as the room manager delivers them: filed into the room item,
// then announced to the screen.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/room/chat/LRRoomChatUserListViewController.h"
#include "app/room/messages/LRShowPublicMessageView.h"
#include "app/widgets/JVQTabView.h"
#include "app/widgets/UIBadgeView.h"
#include "model/items/ItemEnvironment.h"
#include "model/items/LRGiftItem.h"
#include "model/messages/LRMessageItem.h"
#include "model/messages/LRNoticeMessageItems.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "tests/app/room/screen/RoomScreenFixture.h"

namespace chattest {

using Screen = LRRoomViewController;

class ChatRoomEnvironment : public roomtest::FakeRoomEnvironment {
  public:
    int SendChat(int chatType, int64_t ID, const std::string& content, bool isPublic) override {
        calls.push_back("SendChat " + std::to_string(chatType) + " " + std::to_string(ID) + " [" +
                        content + "] " + (isPublic ? "public" : "private"));
        return code;
    }
    int code = 5;
};

// The model's view of the logged-in user and the room; its "main thread"
// is the test app's loop.
class ChatItemEnvironment : public model::LRItemEnvironment {
  public:
    ChatItemEnvironment(platform::RunLoop& loop, std::shared_ptr<LRCurrentUserItem> me,
                        std::shared_ptr<LRCurrentRoomItem> room)
        : loop_(loop), me_(std::move(me)), room_(std::move(room)) {}
    std::optional<int64_t> currentUserID() override { return me_->ID.get(); }
    std::shared_ptr<LRUserItem> currentUserItem() override { return me_; }
    std::shared_ptr<LRUserItem> userItemWithId(int64_t id) override {
        return room_->userItemWithId(id);
    }
    model::OptionalText nameWithID(int64_t id) override { return room_->nameWithID(id); }
    platform::RunLoop& mainLoop() override { return loop_; }

  private:
    platform::RunLoop& loop_;
    std::shared_ptr<LRCurrentUserItem> me_;
    std::shared_ptr<LRCurrentRoomItem> room_;
};

class ChatFixture : public roomtest::RoomFixture {
  public:
    void SetUp() override {
        chatEnv = std::make_shared<ChatRoomEnvironment>();
        roomEnv = chatEnv;
        RoomFixture::SetUp();
        previousItems = model::itemEnvironment();
        model::setItemEnvironment(
            std::make_shared<ChatItemEnvironment>(app.loop(), roomEnv->user, room));
        // The model tells the process's centre of newly unread and read
        // lines; the screen listens on the app's.
        platform::NotificationCenter::defaultCenter().addObserver(
            this, model::kNewPrivateMessage, [this](const platform::Notification& n) {
                app.notifications().post(n.name, n.object);
            });
    }
    void TearDown() override {
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        RoomFixture::TearDown();
        model::setItemEnvironment(previousItems);
    }

    // The screen pushed, showing the page.
    void openPage(int page) {
        pushRoomScreen();
        screen->switchWithIndex(page);
        app.runUntilIdle();
    }

    // A line of the room: filed, then announced.
    std::shared_ptr<LRMessageItem> line(int chatType, int64_t from, int64_t to,
                                        const std::string& content) {
        auto m = std::make_shared<LRMessageItem>();
        m->setMessageWithChatType(chatType, from, to, std::nullopt, std::nullopt, content);
        room->addMessageItem(m);
        return m;
    }
    std::shared_ptr<LRMessageItem> publicLine(int64_t from, const std::string& content) {
        auto m = line(model::kChatPublic, from, 0, content);
        screen->OnPublicChatNotify(m);
        return m;
    }
    std::shared_ptr<LRMessageItem> privateLine(int64_t from, int64_t to,
                                               const std::string& content) {
        auto m = line(model::kChatPrivate, from, to, content);
        app.runUntilIdle();  // the unread notice
        screen->OnPrivateChatNotify(m);
        return m;
    }
    // A public gift line of `count` roses for the ticker (not filed: the
    // room manager hands it on).
    static std::shared_ptr<LRGiftMessagetItem> giftLine(int count) {
        auto rose = std::make_shared<LRGiftItem>();
        rose->initWithDic(nlohmann::json{{"gift_id", 7001},
                                         {"gift_name", "Rose"},
                                         {"gift_price", 10},
                                         {"div", 0.5},
                                         {"gift_image", "http://gift.test/"}});
        auto g = std::make_shared<LRGiftMessagetItem>();
        g->chatType.set(model::kChatPublicGift);
        g->setFromId(kAliceId, std::nullopt, kBobId, std::nullopt, rose, count, count);
        return g;
    }

    std::shared_ptr<ui::TableView> table() const { return screen->publicChatListTableView(); }
    std::shared_ptr<UIBadgeView> badge() const {
        auto b = find(Screen::kSwitchColumnTag)->viewWithTag(Screen::kPageButtonTag + 1);
        for (const auto& v : b->subviews())
            if (auto badge = std::dynamic_pointer_cast<UIBadgeView>(v)) return badge;
        return nullptr;
    }
    std::string badgeText() const {
        auto b = badge();
        return !b ? "(none)" : b->isHidden() ? "(hidden)" : b->badgeString();
    }
    // The partner tab showing the name; null when there is none.
    std::shared_ptr<JQVTab> tabNamed(const std::string& name) const {
        auto tabs = screen->recentUserListTableView();
        if (!tabs) return nullptr;
        for (const auto& t : tabs->tabsArray())
            if (t->textLabel()->text() == name) return t;
        return nullptr;
    }
    ui::ViewPtr bar() const { return find(Screen::kChatToolViewTag); }
    // The bar's container and its element at x (container coordinates).
    ui::ViewPtr barBox() const { return bar() ? bar()->subviews().front() : nullptr; }
    std::string tip() const { return tipText(screen); }
    std::string targetTitle() const {
        auto b = screen->currentChatButton();
        auto t = b ? b->titleForState(ui::ControlStateNormal) : std::nullopt;
        return t.value_or("(none)");
    }
    int64_t targetId() const {
        return screen->currentUserItem() ? screen->currentUserItem()->ID.get() : 0;
    }

    static constexpr int64_t kAliceId = roomtest::kAlice, kBobId = roomtest::kBob;
    static constexpr int64_t kMeId = roomtest::kMe;
    std::shared_ptr<ChatRoomEnvironment> chatEnv;
    std::shared_ptr<model::LRItemEnvironment> previousItems;
};

}  // namespace chattest
