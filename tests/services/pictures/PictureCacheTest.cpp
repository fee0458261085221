// The shared decoded pictures: one copy per key, a bound in bytes with the
// least recently shown dropped first, a dropped picture found again while a
// view still holds it, stored files decoded again only when they change.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/foundation/FileUtil.h"
#include "platform/gfx/Image.h"
#include "services/pictures/PictureCache.h"
#include "services/pictures/PictureRetry.h"
#include "tests/support/ScratchDir.h"

using namespace services::pictures;

namespace {

// 10x10 ARGB: 400 bytes.
gfx::ImagePtr picture(int side = 10) {
    return gfx::Image::create(side, side);
}

TEST(PictureCache, BoundDropsTheLeastRecentlyShownFirst) {
    PictureCache cache(1000);
    cache.insert("a", picture());
    cache.insert("b", picture());
    EXPECT_EQ(cache.heldBytes(), 800);
    ASSERT_TRUE(cache.find("a"));  // a shown after b
    cache.insert("c", picture());
    EXPECT_EQ(cache.heldCount(), 2u);
    EXPECT_EQ(cache.heldBytes(), 800);
    EXPECT_FALSE(cache.find("b"));
    EXPECT_TRUE(cache.find("a"));
    EXPECT_TRUE(cache.find("c"));
}

TEST(PictureCache, ADroppedPictureAViewHoldsIsFoundAgainNotCopied) {
    PictureCache cache(500);
    gfx::ImagePtr shown = picture();
    cache.insert("a", shown);
    cache.insert("b", picture());  // a dropped from the bound
    EXPECT_EQ(cache.heldCount(), 1u);
    EXPECT_EQ(cache.find("a"), shown);
    // Held again, and the bound holds: b went.
    EXPECT_EQ(cache.heldBytes(), 400);
    EXPECT_FALSE(cache.find("b"));
    // Once nobody holds it, a dropped picture is gone.
    cache.insert("c", picture());
    shown.reset();
    EXPECT_FALSE(cache.find("a"));
}

TEST(PictureCache, APictureOverTheWholeBoundIsNotHeld) {
    PictureCache cache(1000);
    cache.insert("small", picture());
    gfx::ImagePtr big = picture(20);  // 1600 bytes
    cache.insert("big", big);
    EXPECT_EQ(cache.heldBytes(), 400);
    EXPECT_EQ(cache.find("big"), big);
    big.reset();
    EXPECT_FALSE(cache.find("big"));
    EXPECT_TRUE(cache.find("small"));
}

TEST(PictureCache, AStoredFileIsDecodedOnceUntilItChanges) {
    rctest::ScratchDir scratch;
    const std::string path = scratch.file("p.png");
    auto bytes = picture(3)->pngBytes();
    ASSERT_TRUE(platform::writeFileAtomically(path, std::string(bytes.begin(), bytes.end())));
    PictureCache cache(1 << 20);
    gfx::ImagePtr first = cache.pictureAtPath(path, 1 << 20);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->name(), "p.png");
    EXPECT_EQ(cache.pictureAtPath(path, 1 << 20), first);
    bytes = picture(4)->pngBytes();
    ASSERT_TRUE(platform::writeFileAtomically(path, std::string(bytes.begin(), bytes.end())));
    gfx::ImagePtr second = cache.pictureAtPath(path, 1 << 20);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->pixelWidth(), 4);
    // Over the pixel limit: refused, nothing held.
    PictureCache strict(1 << 20);
    EXPECT_FALSE(strict.pictureAtPath(path, 15));
    EXPECT_EQ(strict.heldCount(), 0u);
    EXPECT_FALSE(cache.pictureAtPath(scratch.file("missing.png"), 1 << 20));
}

TEST(PictureRetry, WaitDoublesUpToTheLongestAndASuccessForgets) {
    PictureRetry retry(1000, 5000);
    EXPECT_EQ(retry.waitMs("u", 0), 0);
    EXPECT_EQ(retry.failed("u", 0), 1000);
    EXPECT_EQ(retry.waitMs("u", 400), 600);
    EXPECT_EQ(retry.waitMs("u", 1000), 0);
    EXPECT_EQ(retry.failed("u", 1000), 2000);
    EXPECT_EQ(retry.failed("u", 3000), 4000);
    EXPECT_EQ(retry.failed("u", 7000), 5000);
    for (int i = 0; i < 100; ++i) retry.failed("u", 7000);
    EXPECT_EQ(retry.waitMs("u", 7000), 5000);
    EXPECT_EQ(retry.waitMs("other", 7000), 0);
    retry.succeeded("u");
    EXPECT_EQ(retry.waitMs("u", 7000), 0);
    EXPECT_EQ(retry.failures("u"), 0);
}

TEST(PictureRetry, RemembersABoundedNumberOfAddresses) {
    PictureRetry retry(1000, 1000);
    for (size_t i = 0; i < PictureRetry::kMaxAddresses + 10; ++i)
        retry.failed("u" + std::to_string(i), int64_t(i));
    // The earliest went to make room; the latest are there.
    EXPECT_EQ(retry.failures("u0"), 0);
    EXPECT_EQ(retry.failures("u" + std::to_string(PictureRetry::kMaxAddresses + 9)), 1);
}

}  // namespace
