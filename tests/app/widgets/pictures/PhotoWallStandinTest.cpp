// The photo wall against the web stand-in, end to end: the tiles' image views
// ask the hub's picture queue for the wall's photos, the queue downloads them
// over loopback and stores them in the temporary picture folder, and each
// tile shows its photo when it is announced; tiles made again later show the
// stored copy without a second download. Also: announcements from another
// thread while the view changes its URL (run under ThreadSanitizer too).
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/widgets/LRImageView.h"
#include "app/widgets/PhotoFlowView.h"
#include "localservice/web/PhotoWall.h"
#include "localservice/web/WebStandin.h"
#include "model/utility/LRUitily.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/CredentialStore.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/testkit/HeadlessApp.h"
#include "services/pictures/LRDownImageQueue.h"
#include "services/web/LRWebClientManager.h"
#include "tests/support/ScratchDir.h"

namespace {

class PhotoWallStandin : public ::testing::Test {
  protected:
    // Order matters here: standin.start() comes first because the hub's hosts and the photos'
    // addresses are built from standin.base(). The utility, hub and queue follow, each made from
    // the ones before it, and the shared picture source comes last because it is made over the
    // utility, the queue and the centre.
    void SetUp() override {
        ASSERT_TRUE(standin.start(0));
        ls::web::installPhotoWall(standin);
        folders = std::make_unique<platform::AppFolders>(scratch.path() + "/home");
        ASSERT_TRUE(folders->create());
        defaults = std::make_unique<platform::UserDefaults>(scratch.file("defaults.json"));
        credentials = std::make_unique<platform::CredentialStore>(scratch.file("credentials.json"));
        LRUitily::Environment env;
        env.defaults = defaults.get();
        env.credentials = credentials.get();
        env.folders = folders.get();
        env.settings = &settings;
        env.clock = &app.clock();
        utility = std::make_unique<LRUitily>(env);
        services::web::LRWebClientConfig config;
        config.hosts = services::web::WebHosts::allOn(standin.base());
        hub = std::make_unique<services::web::LRWebClientManager>(
            app.loop(), config, nullptr, services::web::LRWebClientCollaborators{}, nullptr,
            &center);
        queue = std::make_unique<services::pictures::LRDownImageQueue>(
            services::pictures::LRDownImageQueue::environmentOf(
                *hub, *utility, [this](int64_t n) { traffic += n; }, 5000));
        LRPictureSource::setShared(
            std::make_shared<LRQueuePictureSource>(*utility, *queue, center));
    }
    void TearDown() override {
        // The shared source goes first, since it was made over the queue; then the queue, whose
        // environment was taken from the hub; then the hub, and the server last.
        LRPictureSource::setShared(nullptr);
        queue.reset();
        hub.reset();
        standin.stop();
    }
    std::vector<PhotoFlowImage> wallImages() const {
        std::vector<PhotoFlowImage> out;
        for (const auto& p : ls::web::wallPhotos())
            out.push_back({double(p.height), standin.base() + p.path, p.title, p.count});
        return out;
    }
    // An empty wall counts as not shown, so a wait on this cannot succeed before the wall has made
    // a tile.
    static bool allShown(const PhotoFlowView& wall) {
        for (const auto& tile : wall.onScreenCells())
            if (!tile->imageView()->image()) return false;
        return !wall.onScreenCells().empty();
    }

    // The centre outlives the window's views, which stop observing it.
    platform::NotificationCenter center;
    testkit::HeadlessApp app;
    rctest::ScratchDir scratch;
    ls::web::WebStandin standin;
    platform::Settings settings;
    std::unique_ptr<platform::AppFolders> folders;
    std::unique_ptr<platform::UserDefaults> defaults;
    std::unique_ptr<platform::CredentialStore> credentials;
    std::unique_ptr<LRUitily> utility;
    std::unique_ptr<services::web::LRWebClientManager> hub;
    std::unique_ptr<services::pictures::LRDownImageQueue> queue;
    // Atomic because the queue's traffic callback adds to it while the test reads it on the main
    // thread. It is destroyed before the members above, which is fine only because TearDown has
    // already reset the queue.
    std::atomic<int64_t> traffic{0};
};

TEST_F(PhotoWallStandin, WallIsFilledWithTheStandinsPhotos) {
    auto owner = std::make_shared<ui::ViewController>();
    auto wall = std::make_shared<PhotoFlowView>(ui::Rect{0, 0, 320, 460}, owner,
                                                [](ui::ViewController&, ui::GestureRecognizer&) {});
    app.show(wall);
    const auto photos = ls::web::wallPhotos();
    ASSERT_EQ(photos.size(), 30u);
    wall->setImages(wallImages());
    ASSERT_FALSE(wall->onScreenCells().empty());
    ASSERT_TRUE(app.loop().runUntil([&] { return allShown(*wall); }));
    for (const auto& tile : wall->onScreenCells()) {
        // Tile tags start at 100, so the tile tagged 103 shows photos[3].
        const auto& photo = photos[size_t(tile->tag() - 100)];
        const auto& image = tile->imageView()->image();
        EXPECT_EQ(image->pixelWidth(), ls::web::kWallPhotoWidth);
        EXPECT_EQ(image->pixelHeight(), photo.height);
        EXPECT_EQ(tile->imageView()->frame().height(), photo.height);
        EXPECT_TRUE(utility->PathAtTemporary("wall_" + std::to_string(photo.number) + ".png"));
        EXPECT_EQ(standin.requestCount(photo.path), 1u);
    }
    EXPECT_GT(traffic.load(), 0);

    // Down to the end: the rest is fetched as it comes into sight.
    const double bottom = wall->contentSize().height - 460;
    // Steps of 100 are shorter than the 460 point view, so neighbouring stops overlap and no photo
    // is jumped over. With a bottom of 1250 the loop ends at 1200, which is why the exact bottom
    // is visited separately afterwards.
    for (double y = 0; y <= bottom; y += 100) {
        wall->setContentOffset({0, y});
        ASSERT_TRUE(app.loop().runUntil([&] { return allShown(*wall); })) << y;
    }
    wall->setContentOffset({0, bottom});
    ASSERT_TRUE(app.loop().runUntil([&] { return allShown(*wall); }));
    for (const auto& p : photos) EXPECT_EQ(standin.requestCount(p.path), 1u) << p.path;

    // Back at the top the tiles are new and show the stored copies at once.
    wall->setContentOffset({0, 0});
    // The loop has not run since the offset changed, so this passes only if the new tiles get
    // their pictures within setContentOffset itself.
    EXPECT_TRUE(allShown(*wall));
    // Lets an unwanted second download finish, so that it would show up in the counts below.
    queue->queue().waitUntilAllOperationsAreFinished();
    for (const auto& p : photos) EXPECT_EQ(standin.requestCount(p.path), 1u) << p.path;
}

TEST_F(PhotoWallStandin, AnnouncementsFromAnotherThreadNeverShowAStaleUrl) {
    const std::string first = standin.base() + "/photo/wall_1.png";
    const std::string second = standin.base() + "/photo/wall_2.png";
    auto view = std::make_shared<LRImageView>(ui::Rect{0, 0, 100, 100});
    app.show(view);
    // An 11 pixel wide image serves as the mark: it is posted only under the first address, and
    // the last check looks for that width.
    auto stale = gfx::Image::create(11, 11);
    std::atomic<bool> stop{false};
    std::thread announcer([&] {
        while (!stop.load()) center.post(first, gfx::ImagePtr(stale));
    });
    for (int i = 0; i < 200; ++i) {
        // Even turns ask for the first address and odd turns for the second, so the view keeps
        // moving on and off the address the other thread is announcing.
        view->setImageViewWithPath(i % 2 ? second : first, 0);
        app.runUntilIdle();
    }
    // Set while the announcer still runs, so a post for the first address may be under way when
    // the view settles on the second.
    view->setImageViewWithPath(second, 0);
    stop = true;
    // Joined before the next ASSERT: an early return with the thread still joinable would end the
    // process in std::thread's destructor, and the thread uses locals by reference.
    announcer.join();
    app.runUntilIdle();
    // wall_2.png is wallPhotos()[1], so its height shows that the real second photo has arrived.
    ASSERT_TRUE(app.loop().runUntil([&] {
        return view->image() && view->image()->pixelHeight() == ls::web::wallPhotos()[1].height;
    }));
    // Downloads of the first address may still be running. They are finished and their
    // announcements delivered before the final look at the view.
    queue->queue().waitUntilAllOperationsAreFinished();
    app.runUntilIdle();
    EXPECT_NE(view->image()->pixelWidth(), 11);
}

}  // namespace
