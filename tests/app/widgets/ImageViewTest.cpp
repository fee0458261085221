// The remote-picture image view over a recording source: the stored copy by
// save type, the download and its announcement under the URL, an empty URL,
// a stale URL's announcement (also one already on its way to the main loop),
// and URLs whose last component is no plain file name.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/widgets/LRImageView.h"
#include "platform/foundation/FileUtil.h"
#include "platform/testkit/HeadlessApp.h"
#include "tests/support/ScratchDir.h"

namespace {

// A source whose stored copies are files of a scratch folder, and which
// records lookups and downloads.
class RecordingSource : public LRPictureSource {
  public:
    // Maps a name and save type to the path of a file, so one name can have a separate copy for
    // each type.
    std::map<std::pair<std::string, int32_t>, std::string> stored;
    // Mutable because localPath is const and still has to record its calls.
    mutable std::vector<std::pair<std::string, int32_t>> lookups;
    // A request is merely noted and nothing is fetched; a test plays the finished download itself
    // with announce.
    std::vector<std::pair<std::string, int32_t>> downloads;
    platform::NotificationCenter center;

    std::optional<std::string> localPath(const std::string& name, int32_t type) const override {
        // Recorded before the search, so a lookup that finds nothing counts too.
        lookups.push_back({name, type});
        auto it = stored.find({name, type});
        if (it == stored.end()) return std::nullopt;
        return it->second;
    }
    void addDownImageWithImageUrl(const std::string& url, int32_t type) override {
        downloads.push_back({url, type});
    }
    // Hands out the source's own centre, which lets the tests post under a URL and count the
    // observers the view has left there.
    platform::NotificationCenter& notifications() override { return center; }
};

// The tests tell pictures apart by their size, so each picture in a test gets a width of its own
// where that matters.
gfx::ImagePtr picture(int w, int h) {
    return gfx::Image::create(w, h);
}

// Members are destroyed in reverse order: the view goes first, then the source it listens to, and
// the app with its main loop last.
struct ImageFixture {
    testkit::HeadlessApp app;
    rctest::ScratchDir scratch;
    std::shared_ptr<RecordingSource> source = std::make_shared<RecordingSource>();
    std::shared_ptr<LRImageView> view = std::make_shared<LRImageView>(ui::Rect{0, 0, 100, 90});
    ImageFixture() { view->setPictureSource(source); }
    // A stored copy of a w x h picture under that name and type.
    void store(const std::string& name, int32_t type, int w, int h) {
        // The type is part of the file name, so copies of one name under several types do not
        // overwrite each other.
        const std::string path = scratch.file(name + "." + std::to_string(type));
        // In a helper, ASSERT leaves the helper and not the test. A failed write is reported, and
        // the test then goes on without the stored copy.
        ASSERT_TRUE(picture(w, h)->writePng(path));
        source->stored[{name, type}] = path;
    }
    void announce(const std::string& url, const gfx::ImagePtr& image) {
        // The URL is the notification's name and the picture its object. Posting merely queues the
        // change of the view, so a test has to run the loop before it looks.
        source->center.post(url, image);
    }
};

// The two URLs differ in their last component, the name that stored copies are looked up by. The
// source only records, so nothing connects to them.
const std::string kUrl = "http://127.0.0.1:9/pic/room_10001.png";
const std::string kOther = "http://127.0.0.1:9/pic/room_10002.png";

}  // namespace

struct StoredCase {
    const char* name;
    int32_t type;
    bool stored;  // a copy under the URL's file name and that type
    // Exactly one of the two is true in each case: a copy that can be shown makes the download
    // needless.
    bool shownAtOnce, downloads;
};

class ImageStored : public ::testing::TestWithParam<StoredCase> {};

TEST_P(ImageStored, ShowsTheStoredCopyOrDownloads) {
    const StoredCase& c = GetParam();
    ImageFixture f;
    // Copies lie under 0 and 7 as well, so when those types download, they do so in spite of a
    // copy and not for want of one.
    for (int32_t t : {0, 1, 2, 3, 7})
        if (c.stored) f.store("room_10001.png", t, 7, 5);
    f.view->setImageViewWithPath(kUrl, c.type);
    EXPECT_EQ(f.view->image() != nullptr, c.shownAtOnce);
    if (c.shownAtOnce) {
        // The stored copy is 7 wide and the announced one 3, so the width tells which of them is
        // on view.
        EXPECT_EQ(f.view->image()->pixelWidth(), 7);
    }
    EXPECT_EQ(f.source->downloads.size(), c.downloads ? 1u : 0u);
    if (c.downloads) {
        EXPECT_EQ(f.source->downloads[0], std::make_pair(kUrl, c.type));
        EXPECT_EQ(f.view->observedUrl(), kUrl);
        f.announce(kUrl, picture(3, 2));
        f.app.runUntilIdle();
        ASSERT_NE(f.view->image(), nullptr);
        EXPECT_EQ(f.view->image()->pixelWidth(), 3);
    } else {
        // With the stored copy shown there is nothing to wait for, so no observer may be
        // registered.
        EXPECT_EQ(f.source->center.observerCount(), 0u);
    }
    // Types 1 to 3 look up the URL's last path component.
    const bool looks = c.type >= 1 && c.type <= 3;
    ASSERT_EQ(f.source->lookups.size(), looks ? 1u : 0u);
    if (looks) {
        EXPECT_EQ(f.source->lookups[0], std::make_pair(std::string("room_10001.png"), c.type));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ImageStored,
    ::testing::Values(StoredCase{"DocumentsCopyIsShown", 1, true, true, false},
                      StoredCase{"RoomPicCopyIsShown", 2, true, true, false},
                      StoredCase{"UserPhotoCopyIsShown", 3, true, true, false},
                      StoredCase{"MissingCopyDownloads", 2, false, false, true},
                      StoredCase{"TypeZeroAlwaysDownloads", 0, true, false, true},
                      StoredCase{"OtherTypeAlwaysDownloads", 7, true, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LRImageView, EmptyUrlKeepsThePictureAndEndsTheObservation) {
    ImageFixture f;
    f.view->setImageViewWithPath(kUrl, 2);
    f.announce(kUrl, picture(3, 2));
    f.app.runUntilIdle();
    ASSERT_NE(f.view->image(), nullptr);
    // Kept to compare identity: the same picture object has to stay, not just one of equal size.
    const gfx::ImagePtr shown = f.view->image();
    f.view->setImageViewWithPath("", 2);
    EXPECT_EQ(f.view->image(), shown);
    EXPECT_EQ(f.source->center.observerCount(), 0u);
    // Its width of 9 would show if the view were still listening to the first URL.
    f.announce(kUrl, picture(9, 9));
    f.app.runUntilIdle();
    EXPECT_EQ(f.view->image(), shown);
    // The one download belongs to the first call; the second call asked for none.
    EXPECT_EQ(f.source->downloads.size(), 1u);
}

TEST(LRImageView, SecondUrlWinsOverALateAnnouncementOfTheFirst) {
    ImageFixture f;
    f.view->setImageViewWithPath(kUrl, 2);
    f.view->setImageViewWithPath(kOther, 2);
    f.announce(kOther, picture(4, 4));
    // The old URL is announced last, so a view that still listened to it would end up 8 wide.
    f.announce(kUrl, picture(8, 8));
    f.app.runUntilIdle();
    ASSERT_NE(f.view->image(), nullptr);
    EXPECT_EQ(f.view->image()->pixelWidth(), 4);
    EXPECT_EQ(f.view->observedUrl(), kOther);
    // The second call has to replace the first observation, not add to it.
    EXPECT_EQ(f.source->center.observerCount(), 1u);
}

TEST(LRImageView, AnnouncementAlreadyOnItsWayForTheOldUrlShowsNothing) {
    ImageFixture f;
    f.view->setImageViewWithPath(kUrl, 2);
    f.announce(kUrl, picture(8, 8));  // the hop to the main loop is queued
    f.view->setImageViewWithPath(kOther, 2);
    f.app.runUntilIdle();
    // Dropping the observer does not recall a hop that is already queued, so the view has to
    // compare the URL again when the hop arrives.
    EXPECT_EQ(f.view->image(), nullptr);
    f.announce(kOther, picture(4, 4));
    f.app.runUntilIdle();
    EXPECT_EQ(f.view->image()->pixelWidth(), 4);
}

TEST(LRImageView, LaterDownloadOfTheSameUrlUpdatesTheViewAgain) {
    ImageFixture f;
    f.view->setImageViewWithPath(kUrl, 2);
    f.announce(kUrl, picture(3, 3));
    f.app.runUntilIdle();
    // The observation outlives the first picture, so the same URL can be announced again without a
    // new call.
    f.announce(kUrl, picture(6, 6));
    // Not at once: on the main loop.
    EXPECT_EQ(f.view->image()->pixelWidth(), 3);
    f.app.runUntilIdle();
    EXPECT_EQ(f.view->image()->pixelWidth(), 6);
    // What is no picture is ignored.
    f.source->center.post(kUrl, std::string("not a picture"));
    f.app.runUntilIdle();
    EXPECT_EQ(f.view->image()->pixelWidth(), 6);
}

TEST(LRImageView, ViewThatIsGoneStopsListeningAndItsHopDoesNothing) {
    ImageFixture f;
    f.view->setImageViewWithPath(kUrl, 2);
    f.announce(kUrl, picture(3, 3));
    f.view.reset();
    // The hop is still queued here, so a count of 0 shows that it does not keep the view alive and
    // that the view's end removed the observer.
    EXPECT_EQ(f.source->center.observerCount(), 0u);
    f.app.runUntilIdle();
    // Nothing is left to check; posting and running the loop simply have to get through without
    // touching the destroyed view.
    f.announce(kUrl, picture(3, 3));
    f.app.runUntilIdle();
}

struct NameCase {
    const char* name;
    std::string url;
    std::optional<std::string> lookedUp;  // none: no lookup, straight to the download
};

class ImageNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(ImageNames, OnlyAPlainFileNameIsLookedUp) {
    const NameCase& c = GetParam();
    ImageFixture f;
    // Type 2 is one of those that look up a stored copy, so a missing lookup can only be due to
    // the name.
    f.view->setImageViewWithPath(c.url, 2);
    if (c.lookedUp) {
        ASSERT_EQ(f.source->lookups.size(), 1u);
        EXPECT_EQ(f.source->lookups[0].first, *c.lookedUp);
    } else {
        EXPECT_TRUE(f.source->lookups.empty());
    }
    // Nothing is stored in this test, so the download follows whether or not there was a lookup.
    EXPECT_EQ(f.source->downloads.size(), 1u);
}

// Query and fragment are cut off and the escapes resolved before the name is judged.
// ..%2F..%2Fetc%2Fpasswd holds no slash as written, so a check ahead of the decoding would let it
// through as one component. The same goes for the escaped backslash and the escaped NUL.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImageNames,
    ::testing::Values(NameCase{"LastComponent", "http://h/photo/77_3.png", "77_3.png"},
                      NameCase{"QueryLeftOut", "http://h/pic/a.png?v=2#top", "a.png"},
                      NameCase{"EscapesResolved", "http://h/pic/%E6%88%BF.png", "房.png"},
                      NameCase{"DotDot", "http://h/pic/..", std::nullopt},
                      NameCase{"EscapedSlash", "http://h/pic/..%2F..%2Fetc%2Fpasswd", std::nullopt},
                      NameCase{"EscapedBackslash", "http://h/pic/a%5Cb.png", std::nullopt},
                      NameCase{"EscapedNul", "http://h/pic/a%00.png", std::nullopt},
                      NameCase{"HostOnly", "http://h", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LRImageView, UnreadableStoredCopyIsFetchedAgain) {
    ImageFixture f;
    const std::string path = f.scratch.file("broken.png");
    ASSERT_TRUE(platform::writeFileAtomically(path, "not a picture"));
    // The lookup succeeds and yields a path, but the file does not decode, so the view has to fall
    // back to the download as if nothing were stored.
    f.source->stored[{"room_10001.png", 2}] = path;
    f.view->setImageViewWithPath(kUrl, 2);
    EXPECT_EQ(f.view->image(), nullptr);
    EXPECT_EQ(f.source->downloads.size(), 1u);
}
