// The picture queue against the web stand-in: one download per URL on its
// way, nothing stored or announced for what is no picture, stored files named
// only by plain names, traffic counted.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <ostream>
#include <set>

#include "localservice/web/WebStandin.h"
#include "model/items/LRGiftItem.h"
#include "model/items/LRRoomItem.h"
#include "model/utility/LRUitily.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/CredentialStore.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/gfx/Image.h"
#include "services/pictures/LRDownImageQueue.h"
#include "services/web/LRWebClientManager.h"
#include "tests/support/ScratchDir.h"

using namespace services::pictures;
namespace fs = std::filesystem;

namespace {

std::string pngBytes() {
    auto picture = gfx::Image::create(3, 2);
    auto bytes = picture->pngBytes();
    return std::string(bytes.begin(), bytes.end());
}

ls::web::Answer png() {
    ls::web::Answer a;
    a.body = pngBytes();
    a.contentType = "image/png";
    return a;
}

class PictureQueue : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(standin.start());
        folders = std::make_unique<platform::AppFolders>(scratch.path() + "/home");
        ASSERT_TRUE(folders->create());
        defaults = std::make_unique<platform::UserDefaults>(scratch.file("defaults.json"));
        credentials = std::make_unique<platform::CredentialStore>(scratch.file("credentials.json"));
        // Holds plain pointers, so the fixture keeps ownership and its members must outlive the
        // utility object.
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
        queue = std::make_unique<LRDownImageQueue>(LRDownImageQueue::environmentOf(
            *hub, *utility, [this](int64_t n) { traffic += n; }, 5000));
    }
    void TearDown() override {
        // Comes first so that an answer still held, for instance after a failed ASSERT, does not
        // keep a download waiting while the queue is taken down. The queue then goes before the
        // hub it was built from.
        standin.release();
        queue.reset();
        hub.reset();
        standin.stop();
    }

    std::string url(const std::string& path) const { return standin.base() + path; }
    // Counts the notifications of one URL (main loop).
    void observe(const std::string& u) {
        center.addObserver(this, u, [this](const platform::Notification& n) {
            // The pointer form of any_cast yields null for another type instead of throwing, so
            // only notifications that carry a picture are counted.
            if (std::any_cast<gfx::ImagePtr>(&n.object)) ++heard;
        });
    }
    // Every download has ended (the queue is empty) and the loop is idle.
    void settle() {
        // The downloads must end before the loop is drained; the other way round, whatever a
        // download posts at its end would still be waiting in the loop.
        queue->queue().waitUntilAllOperationsAreFinished();
        loop.runUntilIdle();
    }
    std::string documents() const { return folders->documents(); }

    rctest::ScratchDir scratch;
    ls::web::WebStandin standin;
    // Declared before the loop, which is constructed with a reference to it.
    platform::ManualClock clock;
    platform::RunLoop loop{clock};
    platform::NotificationCenter center;
    platform::Settings settings;
    std::unique_ptr<platform::AppFolders> folders;
    std::unique_ptr<platform::UserDefaults> defaults;
    std::unique_ptr<platform::CredentialStore> credentials;
    std::unique_ptr<LRUitily> utility;
    std::unique_ptr<services::web::LRWebClientManager> hub;
    std::unique_ptr<LRDownImageQueue> queue;
    // Atomic because the queue's traffic callback may add to it while the test's own thread is
    // busy elsewhere.
    std::atomic<int64_t> traffic{0};
    // A plain int is enough, as observers run on the loop that the test turns itself.
    int heard = 0;
};

TEST_F(PictureQueue, DuplicateUrlOnItsWayGivesOneDownloadAndOneNotification) {
    ls::web::Answer held = png();
    // Keeps the answer back until release(), which leaves the first download in flight for as long
    // as the test needs.
    held.hold = true;
    standin.script("/pic/a.png", held);
    const std::string u = url("/pic/a.png");
    observe(u);
    queue->addDownImageWithImageUrl(u, kSaveTemporary);
    ASSERT_TRUE(standin.waitHeld(1));
    // Running, and another request waiting behind it: both are duplicates.
    queue->addDownImageWithImageUrl(u, kSaveTemporary);
    // Asks for another kind of storage and is still dropped: a duplicate is recognised by its URL
    // alone.
    queue->addDownImageWithImageUrl(u, kSaveDocuments);
    EXPECT_EQ(queue->queue().operationCount(), 1u);
    standin.release();
    settle();
    EXPECT_EQ(standin.requestCount("/pic/a.png"), 1u);
    EXPECT_EQ(heard, 1);
    // Bytes are counted once, for the one download, although the URL was asked for three times.
    EXPECT_EQ(traffic.load(), int64_t(pngBytes().size()));
    EXPECT_TRUE(platform::fileExists(folders->tmp() + "/RoomPic/a.png") ||
                utility->PathAtTemporary("a.png").has_value());

    // Once finished, the same URL is fetched again.
    standin.script("/pic/a.png", png());
    queue->addDownImageWithImageUrl(u, kSaveTemporary);
    settle();
    EXPECT_EQ(standin.requestCount("/pic/a.png"), 2u);
    EXPECT_EQ(heard, 2);
}

TEST_F(PictureQueue, EmptyUrlIsIgnored) {
    queue->addDownImageWithImageUrl("", kSaveDocuments);
    // Read without settle(), so it shows that no operation was queued at all.
    EXPECT_EQ(queue->queue().operationCount(), 0u);
}

// What comes back decides what is stored, counted and announced.
struct Outcome {
    const char* name;
    ls::web::Answer answer;
    bool stored;
    // Also decides the expected traffic: the body's size when announced, otherwise 0.
    bool announced;
};

void PrintTo(const Outcome& c, std::ostream* os) {
    *os << c.name;
}

// WithParamInterface adds the parameter to an existing fixture. TestWithParam would bring in a
// second ::testing::Test base.
class PictureAnswers : public PictureQueue, public ::testing::WithParamInterface<Outcome> {};

TEST_P(PictureAnswers, StoreCountAndAnnounceOnlyPictures) {
    const Outcome& o = GetParam();
    standin.script("/pic/b.png", o.answer);
    const std::string u = url("/pic/b.png");
    observe(u);
    queue->addDownImageWithImageUrl(u, kSaveDocuments);
    settle();
    EXPECT_EQ(platform::fileExists(documents() + "/b.png"), o.stored);
    EXPECT_EQ(heard, o.announced ? 1 : 0);
    // The HTML error page has a body too, yet its bytes are expected to count as 0.
    EXPECT_EQ(traffic.load(), o.announced ? int64_t(o.answer.body.size()) : 0);
}

ls::web::Answer html() {
    ls::web::Answer a;
    a.status = 404;
    a.contentType = "text/html";
    a.body = "<html><body>404 Not Found</body></html>";
    return a;
}
ls::web::Answer empty() {
    ls::web::Answer a;
    a.body = "";
    return a;
}
// Same body and content type as the good picture; only the abort flag differs, so this row shows
// the effect of the broken transfer alone.
ls::web::Answer broken() {
    ls::web::Answer a = png();
    a.abort = true;
    return a;
}

// The answers are built before any SetUp runs, which is why their makers are free functions that
// use nothing of the fixture.
INSTANTIATE_TEST_SUITE_P(Answers, PictureAnswers,
                         ::testing::Values(Outcome{"Png", png(), true, true},
                                           Outcome{"HtmlErrorPage", html(), false, false},
                                           Outcome{"EmptyBody", empty(), false, false},
                                           Outcome{"BrokenOff", broken(), false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The stored name is the URL's last path component, and only a plain one.
struct NameCase {
    const char* url;
    std::optional<std::string> name;
};

void PrintTo(const NameCase& c, std::ostream* os) {
    *os << c.url;
}

class PictureNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(PictureNames, LastPathComponentWhenPlain) {
    EXPECT_EQ(pictureFileName(GetParam().url), GetParam().name) << GetParam().url;
}

// Query and fragment are cut off, a trailing slash is ignored, and escapes are decoded before the
// name is judged. So "c%20d.jpg" becomes "c d.jpg", while "%2E%2E" turns into ".." and
// "..%2F..%2Fevil.png" gains slashes, and both are refused. A backslash, a zero byte or a URL
// without a path gives nullopt as well.
INSTANTIATE_TEST_SUITE_P(
    Names, PictureNames,
    ::testing::Values(NameCase{"http://h/pic/room_1.png", "room_1.png"},
                      NameCase{"http://h/pic/room_1.png?v=2#x", "room_1.png"},
                      NameCase{"http://h/a/b/c%20d.jpg", "c d.jpg"},
                      NameCase{"http://h/pic/", "pic"}, NameCase{"http://h/pic/..", std::nullopt},
                      NameCase{"http://h/pic/%2E%2E", std::nullopt},
                      NameCase{"http://h/pic/..%2F..%2Fevil.png", std::nullopt},
                      NameCase{"http://h/pic/a%5Cb.png", std::nullopt},
                      NameCase{"http://h/pic/a%00b.png", std::nullopt},
                      NameCase{"http://h", std::nullopt}, NameCase{"http://h/", std::nullopt}));

TEST_F(PictureQueue, UnsafeFileNameIsRefusedButThePictureIsAnnounced) {
    // The stand-in sees the escaped name; the client would store "a\b.png".
    standin.respond("/pic/a\\b.png", [](const ls::web::LoggedRequest&) { return png(); });
    standin.respond("/pic/a%5Cb.png", [](const ls::web::LoggedRequest&) { return png(); });
    const std::string u = url("/pic/a%5Cb.png");
    observe(u);
    queue->addDownImageWithImageUrl(u, kSaveDocuments);
    settle();
    ASSERT_EQ(standin.requestCount(), 1u);
    EXPECT_EQ(heard, 1);
    size_t files = 0;
    // Searches the whole home folder and matches the end of the name, so a file is found in any
    // subfolder and as "b.png", "a\b.png" or "a%5Cb.png" alike.
    for (const auto& e : fs::recursive_directory_iterator(scratch.path() + "/home"))
        files +=
            e.is_regular_file() && e.path().filename().string().find("b.png") != std::string::npos;
    EXPECT_EQ(files, 0u);
}

TEST_F(PictureQueue, UserPhotoGoesIntoItsFolder) {
    standin.script("/photo/77_3.png", png());
    queue->addDownImageWithImageUrl(url("/photo/77_3.png"), kSaveUserPhoto);
    settle();
    EXPECT_TRUE(platform::fileExists(documents() + "/userPhoto/77_3.png"));
    // The utility object finds the file by its bare name, so the queue and this lookup must agree
    // on the folder.
    EXPECT_TRUE(utility->PathAtDocumentUserPhoto("77_3.png").has_value());
}

TEST_F(PictureQueue, OtherKindsAreAnnouncedButNotStored) {
    standin.script("/pic/c.png", png());
    const std::string u = url("/pic/c.png");
    observe(u);
    // 9 differs from the kinds used in the other tests; the picture is still downloaded and
    // announced, but no file appears in the documents folder.
    queue->addDownImageWithImageUrl(u, 9);
    settle();
    EXPECT_EQ(heard, 1);
    EXPECT_FALSE(platform::fileExists(documents() + "/c.png"));
}

TEST_F(PictureQueue, GiftPicturesJoinTheGiftListOtherItemsLeaveItAlone) {
    for (const char* p : {"/gift/1_a_t.png", "/gift/2_a_t.png", "/pic/room.png"})
        standin.script(p, png());
    // The item travels with the request: id 1 goes with "/gift/1_a_t.png" and id 2 with
    // "/gift/2_a_t.png".
    for (int id : {1, 2}) {
        auto gift = std::make_shared<LRGiftItem>();
        gift->ID.set(id);
        queue->addDownImageWithImageUrl(url("/gift/" + std::to_string(id) + "_a_t.png"),
                                        kSaveDocuments, gift);
    }
    auto room = std::make_shared<LRRoomItem>();
    queue->addDownImageWithImageUrl(url("/pic/room.png"), kSaveDocuments, room);
    settle();
    // Shows that the room picture did arrive and was stored, so its absence from the gift list is
    // not due to a failed download.
    EXPECT_TRUE(platform::fileExists(documents() + "/room.png"));
    auto list = utility->localGiftList();
    ASSERT_TRUE(list && list->array());
    // The two downloads may finish in either order; both are in the list.
    std::set<int64_t> ids;
    for (const auto& v : *list->array())
        if (auto gift = v.object<LRGiftItem>()) ids.insert(gift->ID.get());
    EXPECT_EQ(ids, (std::set<int64_t>{1, 2}));
}

// A PNG of a few dozen bytes declaring width x height (IHDR only, CRC left
// zero: nothing may get as far as decoding it).
std::string pngDeclaring(uint32_t width, uint32_t height) {
    std::string v = "\x89PNG\r\n\x1a\n";
    auto put32 = [&](uint32_t x) {
        // Most significant byte first, as PNG wants it: 8192 is 0x2000 and is written as 00 00 20
        // 00.
        for (int s = 24; s >= 0; s -= 8) v.push_back(char(x >> s));
    };
    // The length of the chunk's data: 4 bytes of width, 4 of height and the 5 bytes that follow.
    put32(13);
    v += "IHDR";
    put32(width);
    put32(height);
    // The explicit length keeps the zero bytes, which would end a plain literal.
    v += std::string("\x08\x06\x00\x00\x00", 5);
    put32(0);
    return v;
}

TEST_F(PictureQueue, APictureOverThePixelLimitIsRefusedFromItsHeader) {
    platform::LogCapture log;
    for (auto [path, side] :
         {std::pair{"/pic/bomb.png", 8192u}, std::pair{"/pic/huge.png", 16000u}}) {
        ls::web::Answer a;
        // A side of 8192 declares 67,108,864 pixels and one of 16000 declares 256,000,000, while
        // the body itself is only 8 + 4 + 4 + 13 + 4 = 33 bytes.
        a.body = pngDeclaring(side, side);
        a.contentType = "image/png";
        standin.script(path, a);
        observe(url(path));
        queue->addDownImageWithImageUrl(url(path), kSaveDocuments);
    }
    settle();
    EXPECT_EQ(heard, 0);
    EXPECT_FALSE(platform::fileExists(documents() + "/bomb.png"));
    EXPECT_FALSE(platform::fileExists(documents() + "/huge.png"));
    EXPECT_EQ(queue->cache().heldCount(), 0u);
    EXPECT_TRUE(log.contains("over the limit"));
    EXPECT_TRUE(log.contains("refused"));
    // The truncated file would be a bad PNG to a decoder; the missing message shows that the
    // refusal came earlier.
    EXPECT_FALSE(log.contains("bad PNG"));
}

TEST_F(PictureQueue, TheDecodedPictureIsTheSharedCopy) {
    standin.script("/pic/s.png", png());
    const std::string u = url("/pic/s.png");
    gfx::ImagePtr announced;
    // The shared observe() only counts, so this test registers its own observer to keep the
    // picture.
    center.addObserver(this, u, [&](const platform::Notification& n) {
        if (auto* p = std::any_cast<gfx::ImagePtr>(&n.object)) announced = *p;
    });
    queue->addDownImageWithImageUrl(u, kSaveTemporary);
    settle();
    ASSERT_TRUE(announced);
    // Compares the pointers, so the cache must return the very object that was announced, not an
    // equal copy.
    EXPECT_EQ(queue->cache().find(u), announced);
}

// A failed address shown again and again is fetched once per back-off step,
// the wait doubling (first 5 s, then 10 s), and comes when the server mends.
TEST_F(PictureQueue, AFailedAddressIsRetriedWithABackOff) {
    standin.script("/pic/gone.png", html());
    const std::string u = url("/pic/gone.png");
    observe(u);
    queue->addDownImageWithImageUrl(u, kSaveTemporary);
    settle();
    ASSERT_EQ(standin.requestCount("/pic/gone.png"), 1u);
    auto showMany = [&] {
        // Twenty requests 100 ms apart make 2 s of showing.
        for (int i = 0; i < 20; ++i) {
            queue->addDownImageWithImageUrl(u, kSaveTemporary);
            loop.advance(100);
        }
        settle();
    };
    showMany();  // 2 s of showing
    EXPECT_EQ(standin.requestCount("/pic/gone.png"), 1u);
    // 2 s + 3 s reach the first wait of 5 s. Nothing is asked for at this point: the requests made
    // during the wait have left one retry behind.
    loop.advance(3000);  // the first wait is over: the one retry runs
    settle();
    EXPECT_EQ(standin.requestCount("/pic/gone.png"), 2u);
    // Only real attempts count as failures, the first download and the retry; the twenty requests
    // in between add nothing.
    EXPECT_EQ(queue->retry().failures(u), 2);
    showMany();
    loop.advance(7000);
    settle();
    EXPECT_EQ(standin.requestCount("/pic/gone.png"), 2u);  // 9 s of the 10 s wait
    // Changed while the second wait is still running, so the retry at 2 + 7 + 1 = 10 s is the
    // first to meet the good answer.
    standin.script("/pic/gone.png", png());
    loop.advance(1000);
    settle();
    EXPECT_EQ(standin.requestCount("/pic/gone.png"), 3u);
    EXPECT_EQ(heard, 1);
    // A success clears the record, so a later failure would start again with the first wait.
    EXPECT_EQ(queue->retry().failures(u), 0);
    // Nobody asks again: no more requests.
    loop.advance(600000);
    settle();
    EXPECT_EQ(standin.requestCount("/pic/gone.png"), 3u);
}

TEST_F(PictureQueue, CancelAllDropsWhatWaits) {
    ls::web::Answer held = png();
    held.hold = true;
    for (const char* p : {"/pic/1.png", "/pic/2.png", "/pic/3.png"}) standin.script(p, held);
    for (const char* p : {"/pic/1.png", "/pic/2.png", "/pic/3.png"})
        queue->addDownImageWithImageUrl(url(p), kSaveTemporary);
    ASSERT_TRUE(standin.waitHeld(2));
    // Must come before release(): once the two held downloads ended, the third would get its turn.
    queue->cancelAll();
    standin.release();
    settle();
    // Two at a time: the third never started.
    EXPECT_EQ(standin.requestCount("/pic/3.png"), 0u);
    EXPECT_EQ(standin.requestCount(), 2u);
}

}  // namespace

namespace {

// Picture addresses are sent with their own escapes kept.
TEST(PictureUrls, EscapesKeptOthersAdded) {
    struct Row {
        const char* in;
        const char* out;
    };
    // A "%" followed by two hex digits is an escape and stays, so "%5C" does not become "%255C",
    // which would name another path. In "100%.png" and "%zz.png" no hex digits follow, so the "%"
    // itself is escaped to %25. Spaces and UTF-8 bytes are escaped; "?", "=" and "/" keep their
    // role.
    for (const Row& r :
         {Row{"http://h/pic/a%5Cb.png", "http://h/pic/a%5Cb.png"},
          Row{"http://h/pic/a b.png", "http://h/pic/a%20b.png"},
          Row{"http://h/pic/100%.png", "http://h/pic/100%25.png"},
          Row{"http://h/pic/%zz.png", "http://h/pic/%25zz.png"},
          Row{"http://h/pic/照片.png?v=1", "http://h/pic/%E7%85%A7%E7%89%87.png?v=1"}})
        EXPECT_EQ(services::web::escapeUrlKeepingEscapes(r.in), r.out) << r.in;
}

}  // namespace
