// Pictures of the chat for a person to look at (written below the build
// folder, chat-snapshots/): the public page with lines, faces and the gift
// ticker; the private page with two partners' tabs and the badge; the face
// picker over the keyboard's place; the chat target list in its popover.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/widgets/MYShowBoxScrollView.h"
#include "tests/app/room/chat/ChatFixture.h"

namespace chat_snapshot_test {

using chattest::ChatFixture;
using chattest::Screen;

class ChatSnapshots : public ChatFixture {
  public:
    void SetUp() override {
        ChatFixture::SetUp();
        dir = std::filesystem::path(RC_BINARY_DIR) / "chat-snapshots";
        std::filesystem::create_directories(dir);
    }
    // A line with faces from the room's face list, as a peer sends it.
    std::shared_ptr<LRMessageItem> faceLine(int64_t from, const std::string& words) {
        const auto faces = screen->roomEnvironment().router().chatFaceList();
        auto& u = screen->roomEnvironment().utility();
        auto m = std::make_shared<LRMessageItem>();
        m->initWithContent(words + *u.getChatFaceStringExpressWithImageName(faces[0]) + "!" +
                               *u.getChatFaceStringExpressWithImageName(faces[3]),
                           0, model::kChatPublic);
        m->controlString();
        m->isMine.set(false);
        m->fromID.set(from);
        m->setValues();
        room->addMessageItem(m);
        screen->OnPublicChatNotify(m);
        return m;
    }
    void render(const std::string& name) {
        app.runUntilIdle();
        ASSERT_TRUE(app.renderPng((dir / name).string()));
    }
    // Something other than the background is drawn in the rectangle.
    bool drawn(const ui::Rect& r) {
        // One picture for the whole look: each app.pixel() renders anew.
        const gfx::ImagePtr picture = app.render();
        if (!picture) return false;
        const auto first = picture->pixel(int(r.x()), int(r.y()));
        for (int y = int(r.y()); y < int(r.y() + r.height()); y += 3)
            for (int x = int(r.x()); x < int(r.x() + r.width()); x += 3) {
                const auto p = picture->pixel(x, y);
                if (std::abs(p.r - first.r) + std::abs(p.g - first.g) + std::abs(p.b - first.b) >
                    0.3)
                    return true;
            }
        return false;
    }

    std::filesystem::path dir;
};

TEST_F(ChatSnapshots, PublicPage) {
    openPage(Screen::kPublicChatPage);
    publicLine(kAliceId, "大家好，欢迎来到本地房间！");
    faceLine(kBobId, "Hello everybody ");
    publicLine(kAliceId,
               "A longer line that goes on and on so that it has to wrap onto a second "
               "line of the public chat table, to see the rows grow with their text.");
    screen->OnPublicChatNotify(giftLine(9));
    screen->chatTextField()->setText("typing a line");
    render("public-page.png");
    EXPECT_TRUE(drawn({180, 521, 700, 30}));  // the first row
    EXPECT_TRUE(drawn({180, 482, 400, 20}));  // the ticker
}

TEST_F(ChatSnapshots, PrivatePage) {
    openPage(Screen::kPublicChatPage);
    privateLine(kAliceId, kMeId, "你好，我在一麦");
    privateLine(kBobId, kMeId, "hi, are you there?");
    privateLine(kBobId, kMeId, "second line from Bob");
    screen->setCurrentUserItem(alice);
    screen->switchWithIndex(Screen::kPrivateChatPage);
    privateLine(kAliceId, kMeId, "第二句话");
    render("private-page.png");
    EXPECT_TRUE(drawn({165, 470, 775, 37}));  // the tabs
    EXPECT_EQ(badgeText(), "2");              // Bob's two
}

TEST_F(ChatSnapshots, FacePicker) {
    openPage(Screen::kPublicChatPage);
    auto face =
        std::dynamic_pointer_cast<ui::Button>(barBox()->viewWithTag(Screen::kFaceButtonTag));
    screen->faceChatAction(*face);
    app.advance(1.0);  // the picker's pages come one per 0.3 s
    render("face-picker.png");
    EXPECT_TRUE(drawn({0, 416, 1024, 352}));
}

TEST_F(ChatSnapshots, ChatTargetList) {
    openPage(Screen::kPublicChatPage);
    screen->setCurrentUserItem(alice);
    screen->showChatUserList(*screen->currentChatButton());
    app.advance(0.5);
    render("chat-target-list.png");
    ASSERT_TRUE(screen->chatUserListPopover()->isPopoverVisible());
}

}  // namespace chat_snapshot_test
