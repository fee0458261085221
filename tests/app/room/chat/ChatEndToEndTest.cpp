// The room's chat end to end: the room screen over the application's
// composition, against the local service's stand-ins on loopback (the real
// room kernel and room manager, a small room with alice in it). A line typed
// with a face is sent and shown once; alice's public line arrives; her
// private line raises the badge and opens her tab.
#include <gtest/gtest.h>

#include "app/room/screen/LRRoomViewController.h"
#include "app/router/LRRouterEnvironment.h"
#include "app/router/LRViewUitily.h"
#include "app/shell/LRShellEnvironments.h"
#include "app/widgets/JVQTabView.h"
#include "app/widgets/UIBadgeView.h"
#include "platform/foundation/TextCodec.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "tests/app/router/RouterFixture.h"
#include "tests/app/shell/CompositionFixture.h"

namespace chat_e2e_test {

constexpr int64_t kAlice = 777;
constexpr uint32_t kFlowersAndPublicChat = 3;  // the room's state bits

// The router's pictures and faces from the composition's utility.
class FacesRouterEnvironment : public LRRouterEnvironment {
  public:
    explicit FacesRouterEnvironment(LRUitily& u) : u_(u) {}
    LRUitily& utility() override { return u_; }

  private:
    LRUitily& u_;
};

class ChatEndToEnd : public shelltest::CompositionFixture {
  public:
    void SetUp() override {
        CompositionFixture::SetUp();
        if (HasFatalFailure()) return;
        ls::room::RoomScript script = room->script();
        script.answer.roomState = kFlowersAndPublicChat;
        room->setScript(script);
        // The model tells the process's centre of unread lines; the screens
        // listen on the composition's.
        platform::NotificationCenter::defaultCenter().addObserver(
            this, "newPrivateMessage", [this](const platform::Notification& n) {
                app.notifications().post(n.name, n.object);
            });
        router = LRViewUitily::create(std::make_shared<FacesRouterEnvironment>(*utility),
                                      LRScreenRegistry::shared(), app.notifications());
        roomEnv = std::make_shared<LRShellRoomEnvironment>(*composition, router);
        baseEnv = std::make_shared<LRShellBaseEnvironment>(*composition, router);
    }
    void TearDown() override {
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        if (screen) screen->viewWillDisappear(false);
        screen.reset();
        if (roomEnv) roomEnv->detach();
        if (baseEnv) baseEnv->detach();
        CompositionFixture::TearDown();
    }

    int64_t me() { return hub().currentUserItem()->ID.get(); }
    std::shared_ptr<LRCurrentRoomItem> currentRoom() {
        return hub().currentUserItem()->currentRoomItem.get();
    }
    // My public lines in the room's list.
    int myPublicLines() {
        int n = 0;
        for (const auto& m : currentRoom()->publicMessageList())
            if (m->fromID.get() == me() && m->chatType.get() == model::kChatPublic) ++n;
        return n;
    }
    std::string badgeText() {
        auto b = screen->view()
                     ->viewWithTag(LRRoomViewController::kSwitchColumnTag)
                     ->viewWithTag(LRRoomViewController::kPageButtonTag + 1);
        for (const auto& v : b->subviews())
            if (auto badge = std::dynamic_pointer_cast<UIBadgeView>(v))
                return badge->isHidden() ? "(hidden)" : badge->badgeString();
        return "(none)";
    }

    std::shared_ptr<LRViewUitily> router;
    std::shared_ptr<LRShellRoomEnvironment> roomEnv;
    std::shared_ptr<LRShellBaseEnvironment> baseEnv;
    std::shared_ptr<LRRoomViewController> screen;
};

TEST_F(ChatEndToEnd, ALineWithAFaceIsShownOnceAndAlicesLinesArrive) {
    ASSERT_NO_FATAL_FAILURE(logIn("bob"));
    ASSERT_NO_FATAL_FAILURE(enterLocalRoom());
    screen = std::make_shared<LRRoomViewController>(roomEnv, baseEnv);
    app.showController(screen);
    app.runUntilIdle();
    screen->switchWithIndex(LRRoomViewController::kPublicChatPage);
    auto table = screen->publicChatListTableView();
    const int before = table->numberOfRowsInSection(0);

    // Typed: a word, then a face from the picker, then Send.
    auto field = screen->chatTextField();
    ASSERT_TRUE(field->becomeFirstResponder());
    app.typeText("hi");
    auto face = std::dynamic_pointer_cast<ui::Button>(
        screen->view()->viewWithTag(LRRoomViewController::kFaceButtonTag));
    ASSERT_NE(face, nullptr);
    screen->faceChatAction(*face);
    auto box = screen->styleBoxViewCellWithIndex(0);
    auto faceButton = std::dynamic_pointer_cast<ui::Button>(box->subviews().at(0));
    screen->selectedItemIndex1(*faceButton);
    const auto code = utility->getChatFaceStringExpressWithImageName(router->chatFaceList()[0]);
    ASSERT_TRUE(code);
    EXPECT_EQ(field->text(), "hi" + *code);
    app.pressKey(ui::Key::Return);
    EXPECT_EQ(field->text(), "");

    // The face travels as its placeholder, its name in the control text.
    ASSERT_TRUE(room->events().waitFor("chat " + std::to_string(me()) + " hi\x02"))
        << ::testing::PrintToString(room->events().events()) << " tip "
        << routertest::RouterFixture::tipText(screen);
    ASSERT_TRUE(runUntil([&] { return table->numberOfRowsInSection(0) == before + 1; }));
    EXPECT_EQ(myPublicLines(), 1);

    // Alice says a line to everybody: it comes after anything the room would
    // have sent back of mine.
    smallRoom->say(kAlice, 0, 0, platform::utf8ToGb("hello bob"));
    ASSERT_TRUE(runUntil([&] {
        for (const auto& m : currentRoom()->publicMessageList())
            if (m->fromID.get() == kAlice) return true;
        return false;
    }));
    EXPECT_TRUE(runUntil([&] { return table->numberOfRowsInSection(0) == before + 2; }))
        << table->numberOfRowsInSection(0);
    EXPECT_EQ(myPublicLines(), 1);

    // Alice whispers: the badge counts it while page 0 shows.
    smallRoom->say(kAlice, me(), 2, platform::utf8ToGb("just for you"));
    ASSERT_TRUE(runUntil([&] { return badgeText() == "1"; })) << badgeText();

    // Page 1 has her tab; shown, her line is read.
    screen->switchWithIndex(LRRoomViewController::kPrivateChatPage);
    app.runUntilIdle();
    auto tabs = screen->recentUserListTableView();
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->numberOfTabs(), 1u);
    EXPECT_EQ(tabs->tabsArray()[0]->textLabel()->text(), "alice");
    EXPECT_EQ(table->numberOfRowsInSection(0), 1);
    ASSERT_TRUE(runUntil([&] { return badgeText() == "(hidden)"; })) << badgeText();
}

}  // namespace chat_e2e_test
