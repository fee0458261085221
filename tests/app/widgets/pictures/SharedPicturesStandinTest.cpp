// Remote pictures shown by many views, end to end against the web stand-in:
// the views of one address share one decoded copy (also once the first view
// is gone), and a failed address shown again and again is not fetched each
// time it is shown.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/widgets/LRImageView.h"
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

constexpr int32_t kTemporary = services::pictures::kSaveTemporary;

class SharedPictures : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(standin.start(0));
        ls::web::installPhotoWall(standin, 3);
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
            services::pictures::LRDownImageQueue::environmentOf(*hub, *utility, {}, 5000));
        LRPictureSource::setShared(
            std::make_shared<LRQueuePictureSource>(*utility, *queue, center));
    }
    void TearDown() override {
        LRPictureSource::setShared(nullptr);
        queue.reset();
        hub.reset();
        standin.stop();
    }
    std::vector<std::shared_ptr<LRImageView>> views(int n, const std::string& url, int32_t type) {
        std::vector<std::shared_ptr<LRImageView>> out;
        for (int i = 0; i < n; ++i) {
            auto v = std::make_shared<LRImageView>(ui::Rect{double(i) * 20, 0, 20, 20});
            app.show(v);
            v->setImageViewWithPath(url, type);
            out.push_back(v);
        }
        return out;
    }
    void settle() {
        queue->queue().waitUntilAllOperationsAreFinished();
        app.runUntilIdle();
    }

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
};

// Save types 0 (kept nowhere) and 2 (the temporary folder): either way the
// views show the same pixels, decoded once.
class SharedPicturesBySaveType : public SharedPictures,
                                 public ::testing::WithParamInterface<int32_t> {};

TEST_P(SharedPicturesBySaveType, ViewsOfOneAddressShareOneDecodedCopy) {
    const std::string path = ls::web::wallPhotos(3)[0].path;
    const std::string url = standin.base() + path;
    auto shown = views(6, url, GetParam());
    ASSERT_TRUE(app.loop().runUntil([&] {
        for (auto& v : shown)
            if (!v->image()) return false;
        return true;
    }));
    for (auto& v : shown) EXPECT_EQ(v->image()->surface(), shown[0]->image()->surface());
    // Views made later take the same copy, with no second download.
    auto later = views(4, url, GetParam());
    settle();
    for (auto& v : later) {
        ASSERT_TRUE(v->image());
        EXPECT_EQ(v->image()->surface(), shown[0]->image()->surface());
    }
    EXPECT_EQ(standin.requestCount(path), 1u);
}

INSTANTIATE_TEST_SUITE_P(Types, SharedPicturesBySaveType, ::testing::Values(0, kTemporary));

TEST_F(SharedPictures, AStoredCopyIsDecodedOnceForAllItsViews) {
    const std::string path = ls::web::wallPhotos(3)[1].path;
    const std::string url = standin.base() + path;
    views(1, url, kTemporary);
    settle();
    ASSERT_TRUE(utility->PathAtTemporary("wall_2.png"));
    // A new queue (a new process): nothing decoded yet, the file is there.
    LRPictureSource::setShared(nullptr);
    queue = std::make_unique<services::pictures::LRDownImageQueue>(
        services::pictures::LRDownImageQueue::environmentOf(*hub, *utility, {}, 5000));
    LRPictureSource::setShared(std::make_shared<LRQueuePictureSource>(*utility, *queue, center));
    auto shown = views(5, url, kTemporary);
    for (auto& v : shown) {
        ASSERT_TRUE(v->image());
        EXPECT_EQ(v->image()->surface(), shown[0]->image()->surface());
    }
    EXPECT_EQ(queue->cache().heldCount(), 1u);
    EXPECT_EQ(standin.requestCount(path), 1u);
}

TEST_F(SharedPictures, AFailedAddressIsNotFetchedEachTimeItIsShown) {
    standin.script("/photo/missing.png", ls::web::Answer{404, "no", "text/plain"});
    const std::string url = standin.base() + "/photo/missing.png";
    // 25 s of a list showing the picture again every second.
    for (int s = 0; s < 25; ++s) {
        auto v = views(2, url, kTemporary);
        settle();
        app.advance(1.0);
    }
    settle();
    // The first fetch, then retries after 5, 10 (and not yet 20) seconds.
    EXPECT_EQ(standin.requestCount("/photo/missing.png"), 3u);
}

}  // namespace
