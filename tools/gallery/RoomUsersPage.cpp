// The room's user list page: "room-users" on the list of all users with a
// hermit, a seller, managers, levels and five visitors folded into one row;
// "room-users-end" scrolled to the hermit and the visitors' row;
// "room-users-open" with one user's row opened on his profile;
// "room-users-search" with the search popover over the field.
#include <memory>
#include <string>

#include "app/base/LRBaseEnvironment.h"
#include "app/base/LRBaseViewController.h"
#include "app/base/LRNavigationController.h"
#include "app/room/screen/LRRoomScreenEnvironment.h"
#include "app/room/screen/LRRoomViewController.h"
#include "app/widgets/LRCustomSegmentedView.h"
#include "model/current/LRCurrentRoomItem.h"
#include "model/current/LRCurrentUserItem.h"
#include "model/items/LRMicInfoItem.h"
#include "model/items/LRUserItem.h"
#include "platform/testkit/HeadlessApp.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "tools/gallery/PageRegistry.h"

namespace {

constexpr int64_t kRoomId = 10001;

// A plain aggregate with a const char* name, which is what lets the table below be constexpr. The
// fields are filled by position, so a field added or moved here shifts the meaning of every row.
struct GalleryUser {
    int64_t id;
    const char* name;
    int peer, vip, power;
    bool seller, hermit, camera, female, visitor;
};

// Read a row in field order: Alice's is id 10002, peer 0, vip 130, power 0, then not a seller, not
// a hermit, camera on, female, not a visitor. The four trailing kinds of case each need at least
// one row here: the seller is 10001, the hermit 10004, the visitors the five ids from 900001.
constexpr GalleryUser kUsers[] = {
    {10001, "小美", 2, 5, 3, true, false, true, true, false},
    {10002, "Alice", 0, 130, 0, false, false, true, true, false},
    {10003, "主播阿明", 0, 12, 1, false, false, false, false, false},
    {10004, "隐身的路人", 0, 0, 0, false, true, false, false, false},
    {10005, "Bob", 0, 0, 0, false, false, false, false, false},
    {10006, "一位很长很长很长很长的昵称用户", 0, 137, 0, false, false, true, false, false},
    {10007, "Carol", 1, 0, 0, false, false, false, true, false},
    {900001, "游客900001", 0, 0, 0, false, false, false, false, true},
    {900002, "游客900002", 0, 0, 0, false, false, false, false, true},
    {900003, "游客900003", 0, 0, 0, false, false, false, false, true},
    {900004, "游客900004", 0, 0, 0, false, false, false, false, true},
    {900005, "游客900005", 0, 0, 0, false, false, false, false, true},
};

class UsersRoomEnvironment : public LRRoomScreenEnvironment {
  public:
    // Builds the whole room before any controller asks for it: mics first, then users, then the
    // current mic, and last the room is hung on the current user, through whom the screen finds
    // it. The current user, id 500, is not added to the room's own list.
    UsersRoomEnvironment() {
        user_ = std::make_shared<LRCurrentUserItem>();
        user_->ID.set(500);
        user_->setName(std::string("我"));
        auto room = std::make_shared<LRCurrentRoomItem>();
        room->initWithId(kRoomId);
        room->name.set(std::string("本地房间 local room"));
        // Four mics, 0 to 3. The zero after true leaves both the audio and the video flag unset,
        // and no speaker is added, so nothing has to feed video while the list is pictured.
        for (int i = 0; i <= 3; ++i) {
            auto mic = std::make_shared<LRMicInfoItem>();
            mic->initWithMicIndex(i, true, 0, 0, 0, 0);
            room->addMicInfoItem(mic);
        }
        // Each table row becomes one user item. Place, birth year and mood text are the same for
        // all of them, so whichever row is opened has a profile to show.
        for (const auto& g : kUsers) {
            auto u = std::make_shared<LRUserItem>();
            u->ID.set(g.id);
            u->setName(std::string(g.name));
            u->setPeerLevel(g.peer);
            u->vipLevel.set(g.vip);
            u->power.set(g.power);
            u->isSeller.set(g.seller);
            u->isHermitState.set(g.hermit);
            u->hasCamera.set(g.camera);
            // The table's flag becomes the item's number: 1 for female, 0 otherwise.
            u->sexType.set(g.female ? 1 : 0);
            u->isVisitor.set(g.visitor);
            u->province.set(std::string("广东"));
            u->city.set(std::string("深圳"));
            u->birthYear.set(1990);
            u->moodContent.set(std::string("今天心情很好，欢迎来聊天！"));
            room->addUserItem(u);
        }
        room->currentMicIndex.set(1);
        user_->currentRoomItem.set(room);
    }
    std::shared_ptr<LRCurrentUserItem> currentUserItem() const override { return user_; }

  private:
    std::shared_ptr<LRCurrentUserItem> user_;
};

// The app's own notices (the keyboard's among them) reach the screen.
class UsersBaseEnvironment : public LRBaseEnvironment {
  public:
    // Keeps a reference, not a copy, so the centre handed in must outlive this environment. In
    // renderUsers it belongs to the app, which is declared before the controllers.
    explicit UsersBaseEnvironment(platform::NotificationCenter& c) : centre_(c) {}
    bool isLogin() const override { return true; }
    platform::NotificationCenter& notifications() override { return centre_; }

  private:
    platform::NotificationCenter& centre_;
};

class GalleryHall : public LRBaseViewController {
  public:
    const char* className() const override { return "LRHallViewController"; }
};

// Brings the room up once, moves to its user list, then does the one extra step the variant names.
// An empty variant, or one no branch knows, gives the plain list.
gfx::ImagePtr renderUsers(const std::string& variant) {
    auto window = std::make_shared<ui::Window>(LRRoomViewController::kScreenFrame);
    // Declared ahead of the environments and controllers, so it is destroyed after them: locals go
    // in reverse order.
    testkit::HeadlessApp app(window);
    auto env = std::make_shared<UsersRoomEnvironment>();
    auto hall = std::make_shared<GalleryHall>();
    auto nav = LRNavigationController::initWithRootViewController(hall);
    app.showController(nav);
    auto room = std::make_shared<LRRoomViewController>(
        env, std::make_shared<UsersBaseEnvironment>(app.notifications()));
    room->setWantsFullScreenLayout(true);
    nav->pushViewController(room, false);
    app.runUntilIdle();
    // The mic list is delivered after the push has settled, when the screen's view is already in
    // the window.
    room->OnMicList(nullptr);
    // The title bar and the bubble go by themselves.
    app.advance(LRRoomViewController::kToolViewShownSeconds + 1);
    // The page is switched before its segmented view and table are looked up; the variants below
    // find the table through this page's tag.
    room->switchWithIndex(LRRoomViewController::kUserListPage);
    if (auto seg = room->segmentedView())
        if (auto b = seg->buttonAt(2))
            b->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    app.runUntilIdle();
    if (variant == "open") {
        // Whatever the last subview is, the loop settles on the last table view among the page's
        // subviews. The cast gives null for another kind of view, and back() needs the page to
        // have at least one subview.
        auto table = std::dynamic_pointer_cast<ui::TableView>(
            room->view()->viewWithTag(LRRoomViewController::kUserListPageTag)->subviews().back());
        for (const auto& v :
             room->view()->viewWithTag(LRRoomViewController::kUserListPageTag)->subviews())
            if (auto t = std::dynamic_pointer_cast<ui::TableView>(v)) table = t;
        // Calls the selection handler directly instead of sending a touch. Row 1 counts from zero,
        // so it is the second row, Alice's.
        if (table) room->userListDidSelectRow(*table, 1);
        app.runUntilIdle();
    } else if (variant == "end") {
        // The last row's index is the count less one: a section of eight rows gives {0, 7}.
        // Nothing is animated, so the list stands at its end when the picture is taken.
        for (const auto& v :
             room->view()->viewWithTag(LRRoomViewController::kUserListPageTag)->subviews())
            if (auto t = std::dynamic_pointer_cast<ui::TableView>(v))
                t->scrollToRowAtIndexPath({0, t->numberOfRowsInSection(0) - 1},
                                          ui::TableViewScrollPosition::Bottom, false);
        app.runUntilIdle();
    } else if (variant == "search") {
        auto field = room->searchTextField();
        // The field takes the focus first, since typed text and the Return key go to the first
        // responder. The second that follows gives the popover time to come up.
        field->becomeFirstResponder();
        app.typeText("a");
        app.pressKey(ui::Key::Return);
        app.advance(1);
    }
    auto picture = app.render();
    // Popped after the picture is taken and while the app still runs, so the room screen leaves
    // the stack and its pending work drains before the locals are destroyed.
    nav->popToRootViewControllerAnimated(false);
    app.runUntilIdle();
    return picture;
}

}  // namespace

// A page's render function takes no arguments, so each of the four lambdas fixes one variant of
// renderUsers.
RC_GALLERY_PAGE("room-users", "the room's user list page on all users, visitors in one row",
                [] { return renderUsers(""); });
RC_GALLERY_PAGE("room-users-end", "the user list's end: a hermit, then the visitors' row",
                [] { return renderUsers("end"); });
RC_GALLERY_PAGE("room-users-open", "the user list with Alice's row opened on her profile",
                [] { return renderUsers("open"); });
RC_GALLERY_PAGE("room-users-search", "the user search popover for the text a",
                [] { return renderUsers("search"); });
