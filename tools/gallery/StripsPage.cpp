// The strips page: the closable tab strip of private chats (one partner with
// unread lines, more tabs than fit, so it scrolls), the segmented views of
// the hall's tool bar (style 1), the gift categories (style 3) and the
// room's user list (style 4), an endless anchor strip with a selected tile,
// and a photo wall of thirty photos downloaded from the local web stand-in
// through the picture queue.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/widgets/IAInfiniteGridView.h"
#include "app/widgets/JVQTabView.h"
#include "app/widgets/LRCustomSegmentedView.h"
#include "app/widgets/LRImageCategory.h"
#include "app/widgets/LRPictureSource.h"
#include "app/widgets/PhotoFlowView.h"
#include "localservice/web/PhotoWall.h"
#include "localservice/web/WebStandin.h"
#include "model/items/LRPrivateConversation.h"
#include "model/utility/LRUitily.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/CredentialStore.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/testkit/HeadlessApp.h"
#include "platform/ui/Label.h"
#include "services/pictures/LRDownImageQueue.h"
#include "services/web/LRWebClientManager.h"
#include "tools/gallery/PageRegistry.h"

namespace {

using gfx::Color;
using gfx::Font;
using ui::Rect;

// Sizes the name table and is also the count the strip reports, so the two must change together: a
// missing name would leave a null pointer for a tile to show.
constexpr int kAnchors = 12;
const char* const kAnchorNames[kAnchors] = {"小美", "阿杰", "Lily", "糖糖", "大伟", "七七",
                                            "Mia",  "晴天", "阿宝", "小鱼", "Ken",  "月月"};

// The parent keeps the label. It is returned as well so that a caller can restyle it in the same
// statement, as the page title does with a larger font.
std::shared_ptr<ui::Label> caption(ui::View& parent, const Rect& frame, const std::string& text,
                                   const Color& color = Color::white(0.25)) {
    auto l = std::make_shared<ui::Label>(frame);
    l->setText(text);
    l->setFont(Font::boldSystemFont(13));
    l->setTextColor(color);
    l->setBackgroundColor(std::nullopt);
    parent.addSubview(l);
    return l;
}

// Returned so that a widget can be placed inside it: children's frames count from the panel's
// corner, not from the window's.
std::shared_ptr<ui::View> panel(ui::View& parent, const Rect& frame, const Color& color) {
    auto v = std::make_shared<ui::View>(frame);
    v->setBackgroundColor(color);
    v->setCornerRadius(6);
    parent.addSubview(v);
    return v;
}

// A line that stays unread. Showing the chat may try to mark it, but setIsRead drops the change,
// so the count on the tab does not depend on what the strip does first.
class UnreadLine : public LRConversationLine {
  public:
    bool isRead() const override { return false; }
    void setIsRead(bool) override {}
    std::string newMessageTime() const override { return "20:15"; }
};

// With a count of 3 the user gets a conversation of three unread lines; with 0 no conversation is
// set at all.
std::shared_ptr<LRUserItem> partner(const std::string& name, int unread) {
    auto user = std::make_shared<LRUserItem>();
    user->setName(name);
    if (unread > 0) {
        auto c = std::make_shared<LRPrivateConversation>();
        for (int i = 0; i < unread; ++i) c->add(std::make_shared<UnreadLine>());
        user->setPrivateMessageList(c);
    }
    return user;
}

// An anchor tile of the hall's strip: the framed photo and the name under
// it, in the selected or the normal look.
class AnchorTile : public ui::View, public IAInfiniteGridSelectableCell {
  public:
    // The size must match the grid size given to the strip below. The photo takes 7 to 171 across,
    // a margin of 7 on both sides of 178, and ends at 122, two points above the name.
    AnchorTile() : ui::View(Rect{0, 0, 178, 150}) {
        setBackgroundColor(std::nullopt);
        photo_ = std::make_shared<ui::ImageView>(Rect{7, 4, 164, 118});
        addSubview(photo_);
        name_ = std::make_shared<ui::Label>(Rect{7, 124, 164, 22});
        name_->setFont(Font::boldSystemFont(15));
        name_->setTextAlignment(gfx::TextAlignment::Center);
        name_->setBackgroundColor(std::nullopt);
        addSubview(name_);
        // Last, because it writes to both the photo and the label. It gives a new tile its normal
        // look before any selection reaches it.
        setSelectedState(false);
    }
    void setName(const std::string& n) { name_->setText(n); }
    // Changes the frame picture and the name's colour together; a tile keeps no flag of its own,
    // so its look is the only record of the state.
    void setSelectedState(bool selected) override {
        photo_->setImage(LRImageCategory::imageWithName(selected ? "BG_anthor_list_cell"
                                                                 : "Default_anthor_list_cell"));
        name_->setTextColor(selected ? Color::rgba(26 / 255.0, 193 / 255.0, 1)
                                     : Color::rgba(157 / 255.0, 117 / 255.0, 96 / 255.0));
    }

  private:
    std::shared_ptr<ui::ImageView> photo_;
    std::shared_ptr<ui::Label> name_;
};

class Anchors : public IAInfiniteGridDataSource {
  public:
    uint32_t numberOfInfiniteGrids(IAInfiniteGridView&) override { return kAnchors; }
    // Takes a used tile when the grid has one and makes a new one when it has none or it is of
    // another class. Only the name is set here, so a reused tile comes back with the look it last
    // had. Index 14 would show name 2, Lily; the index must not be negative, as % keeps the sign.
    ui::ViewPtr infiniteGridView(IAInfiniteGridView& grid, int32_t index) override {
        auto tile = std::dynamic_pointer_cast<AnchorTile>(grid.dequeueReusableGrid());
        if (!tile) tile = std::make_shared<AnchorTile>();
        tile->setName(kAnchorNames[index % kAnchors]);
        return tile;
    }
};

// The picture pipeline of the client over the stand-in: the utility object's
// folders under a scratch home, the hub, its picture queue and the source the
// image views read.
struct Pictures {
    // The order of the members follows their use: the later ones are built from pointers or
    // references to the earlier, so a new member belongs below everything it refers to.
    platform::NotificationCenter center;
    ls::web::WebStandin standin;
    std::string home;
    platform::Settings settings;
    std::unique_ptr<platform::AppFolders> folders;
    std::unique_ptr<platform::UserDefaults> defaults;
    std::unique_ptr<platform::CredentialStore> credentials;
    std::unique_ptr<LRUitily> utility;
    std::unique_ptr<services::web::LRWebClientManager> hub;
    std::unique_ptr<services::pictures::LRDownImageQueue> queue;

    // Builds the chain from the server up to the shared picture source. A false return can come
    // before the hub and the queue exist, leaving those pointers null, so callers must check the
    // result before using them.
    bool start(platform::RunLoop& loop, platform::Clock& clock) {
        if (!standin.start(0)) return false;
        ls::web::installPhotoWall(standin);
        // mkdtemp writes the unique name over the six X characters, so this has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/gallery-strips-XXXXXX";
        if (!mkdtemp(pattern)) return false;
        // Set once the directory really exists. The destructor deletes whatever home names, and an
        // empty home means there is nothing to delete.
        home = pattern;
        folders = std::make_unique<platform::AppFolders>(home + "/home");
        if (!folders->create()) return false;
        defaults = std::make_unique<platform::UserDefaults>(home + "/defaults.json");
        credentials = std::make_unique<platform::CredentialStore>(home + "/credentials.json");
        // The utility object gets bare pointers here. All but the clock are owned by this struct;
        // the clock belongs to the caller.
        LRUitily::Environment env;
        env.defaults = defaults.get();
        env.credentials = credentials.get();
        env.folders = folders.get();
        env.settings = &settings;
        env.clock = &clock;
        utility = std::make_unique<LRUitily>(env);
        services::web::LRWebClientConfig config;
        config.hosts = services::web::WebHosts::allOn(standin.base());
        hub = std::make_unique<services::web::LRWebClientManager>(
            loop, config, nullptr, services::web::LRWebClientCollaborators{}, nullptr, &center);
        queue = std::make_unique<services::pictures::LRDownImageQueue>(
            services::pictures::LRDownImageQueue::environmentOf(*hub, *utility, {}, 5000));
        // Published last, since image views reach the pictures through this shared source and it
        // needs the utility, the queue and the centre ready.
        LRPictureSource::setShared(
            std::make_shared<LRQueuePictureSource>(*utility, *queue, center));
        return true;
    }
    // Takes the chain down from the user's end: first the shared source, so that no view asks for
    // more pictures, then the queue, then the hub it was made from. The server stops once its
    // clients are gone, and the scratch folder goes last, when nothing here writes to it any more.
    // Each step also holds after a start that failed half way.
    ~Pictures() {
        LRPictureSource::setShared(nullptr);
        queue.reset();
        hub.reset();
        standin.stop();
        if (!home.empty()) std::filesystem::remove_all(home);
    }
};

gfx::ImagePtr renderStripsPage() {
    auto pictures = std::make_unique<Pictures>();
    testkit::HeadlessApp app;
    const bool served = pictures->start(app.loop(), app.clock());
    if (!served) RC_LOGE("gallery strips: the web stand-in could not start");
    auto window = app.window();
    window->setBackgroundColor(Color::white(0.94));
    caption(*window, {16, 8, 900, 24},
            "Strips: tab strip, segmented views, anchor strip, photo wall", Color::blackColor())
        ->setFont(Font::boldSystemFont(18));

    // Private chats: six partners in 440 points, the second one shown, the
    // fourth with unread lines.
    caption(*window, {16, 40, 440, 18}, "JVQTabView: 440 wide, max 440, min 440 / 4.5 (scrolls)");
    auto room = panel(*window, {16, 60, 460, 58}, Color::rgba(0.16, 0.11, 0.09));
    // The position in this list is the tab's index: the 1 passed below picks alice, and the
    // partner with three unread lines is at 3.
    JVQTabTitles titles = {partner("小明", 0),  partner("alice", 0), partner("主播小美", 0),
                           partner("糖糖🍬", 3), partner("Ken", 0),   partner("阿宝", 0)};
    auto tabs = JVQTabView::initWithTabFrame({10, 10, 440, 37.5}, titles, nullptr, 1);
    tabs->setMaxTabWidth(440);
    // 440 / 4.5 is about 97.8, so six tabs need at least 587 points. That is more than the 440
    // there are, which is what makes the strip scroll.
    tabs->setMinTabWidth(440 / 4.5);
    tabs->setCurTabHeight(37.5);
    // Called after the widths and the height, so that the layout is worked out from the new limits
    // and not from the defaults.
    tabs->updateContentFrame();
    room->addSubview(tabs);

    // Segmented views.
    caption(*window, {500, 40, 300, 18}, "Style 1 (hall tool bar), second selected");
    auto bar = panel(*window, {500, 60, 240, 58}, Color::whiteColor());
    // The number after the titles is the style. The frame counts from the panel: 18 at the left
    // plus 204 leaves 18 at the right of its 240.
    auto hallBar = std::make_shared<LRCustomSegmentedView>(
        Rect{18, 7, 204, 44}, std::vector<std::string>{"推荐", "全部"}, 1);
    hallBar->setSelectedIndex(1);
    bar->addSubview(hallBar);

    caption(*window, {16, 130, 460, 18}, "Style 4 (room user list), live counts, second selected");
    auto users = panel(*window, {16, 150, 460, 52}, Color::rgba(0.16, 0.11, 0.09));
    auto userList = std::make_shared<LRCustomSegmentedView>(
        Rect{10, 7, 440, 37.5}, std::vector<std::string>{"观众(128)", "管理(6)", "排麦(3)"}, 4);
    userList->setSelectedIndex(1);
    users->addSubview(userList);

    caption(*window, {16, 214, 460, 18}, "Style 3 (gift categories), first selected");
    auto gifts = panel(*window, {16, 234, 460, 52}, Color::rgba(0.16, 0.11, 0.09));
    // No index is set here, unlike in the two above, so the picture shows the selection the view
    // starts with.
    auto giftRow = std::make_shared<LRCustomSegmentedView>(
        Rect{10, 7, 440, 38}, std::vector<std::string>{"热门", "豪华", "幸运", "节日"}, 3);
    gifts->addSubview(giftRow);

    // The photo wall, from the stand-in.
    caption(*window, {500, 130, 500, 18}, "PhotoFlowView: 30 photos from the web stand-in");
    auto owner = std::make_shared<ui::ViewController>();
    auto wall = std::make_shared<PhotoFlowView>(Rect{500, 150, 330, 430}, owner,
                                                [](ui::ViewController&, ui::GestureRecognizer&) {});
    wall->setShouldShowRefreshView(true);
    window->addSubview(wall);
    std::vector<PhotoFlowImage> images;
    // Each photo's height goes in with its address, so the wall has it for the layout before the
    // picture itself has come.
    for (const auto& p : ls::web::wallPhotos())
        images.push_back({double(p.height), pictures->standin.base() + p.path, p.title, p.count});
    wall->setImages(images);
    // The loop has to run for downloads to arrive, so the wait is a condition checked from inside
    // it: every tile now on screen has its image. Photos further down are not waited for, and a
    // wall with no tiles counts as filled. When the server did not start, served ends the
    // expression before any waiting.
    const bool filled = served && app.loop().runUntil([&] {
        for (const auto& tile : wall->onScreenCells())
            if (!tile->imageView()->image()) return false;
        return true;
    });
    if (!filled) RC_LOGE("gallery strips: the photo wall was not filled from the stand-in");
    // Scrolled a little, so that tiles above the band have gone.
    wall->setContentOffset({0, 40});
    // Scrolling can bring in tiles whose photos were not needed before, so the condition is
    // checked again for the new set.
    app.loop().runUntil([&] {
        for (const auto& tile : wall->onScreenCells())
            if (!tile->imageView()->image()) return false;
        return true;
    });
    // Both numbers are read after the second wait, so they describe the scrolled wall; requests
    // made later are not in the count. The text has a line break, hence the zero line limit.
    caption(*window, {840, 150, 180, 120},
            served ? std::to_string(pictures->standin.requestCount()) + " photos fetched,\n" +
                         std::to_string(wall->onScreenCells().size()) + " tiles on screen"
                   : "stand-in missing")
        ->setNumberOfLines(0);

    // The hall's anchor strip: circular, paging, mark at 366, third selected.
    caption(*window, {16, 578, 600, 18}, "IAInfiniteGridView: anchor strip, circular, selected 2");
    // Held here until the render, so the tiles' source is there for the whole life of the picture,
    // whatever the strip itself keeps.
    auto anchors = std::make_shared<Anchors>();
    auto strip = std::make_shared<IAInfiniteGridView>(Rect{0, 598, 1024, 150});
    // The size, the modes, the selection and the source all come before reloadData, which builds
    // the tiles from them. At 178 a tile, 1024 points hold five whole ones and part of a sixth.
    strip->setGridSize({178, 150});
    strip->setCircular(true);
    strip->setPaging(true);
    strip->setSelectedShowX(366);
    strip->setSelectedIndex(2);
    strip->setBackgroundColor(Color::rgba(0.16, 0.11, 0.09));
    strip->setDataSource(anchors);
    window->addSubview(strip);
    strip->reloadData();
    // The queue is null when start gave up early, so this must stay behind served. The wait blocks
    // until the downloads still running are over; running the loop afterwards lets their results
    // reach the views.
    if (served) {
        pictures->queue->queue().waitUntilAllOperationsAreFinished();
        app.runUntilIdle();
    }
    // The tabs' moves and the indicator's slide come to rest.
    app.advance(1);
    return app.render();
}

}  // namespace

// With no variants to choose from, the function itself is registered, without a lambda around it.
RC_GALLERY_PAGE("strips", "tab strip, segmented views, anchor strip and photo wall",
                renderStripsPage);
