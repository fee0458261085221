// The engine's shared-memory frames become pictures: both pixel layouts, and
// sizes that do not fit the bytes are refused.
#include <gtest/gtest.h>

#include <vector>

#include "platform/web/FrameCopy.h"

namespace {

using platform::web::copyFrame;
using platform::web::ShmFormat;

// A 3x2 frame with a stride of 16 bytes (4 bytes of padding a row); pixel
// (x, y) is blue x*40, green y*100, red 200, alpha 255 (premultiplied: opaque).
std::vector<uint8_t> frame(uint8_t alpha) {
    std::vector<uint8_t> bytes(16 * 2, 0xee);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            uint8_t* p = &bytes[y * 16 + x * 4];
            p[0] = uint8_t(x * 40);
            p[1] = uint8_t(y * 100);
            p[2] = 200;
            p[3] = alpha;
        }
    return bytes;
}

TEST(FrameCopy, CopiesRowsPastTheStride) {
    const auto bytes = frame(255);
    auto image = copyFrame(bytes.data(), bytes.size(), 3, 2, 16, uint32_t(ShmFormat::ARGB8888));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 3);
    EXPECT_EQ(image->pixelHeight(), 2);
    const auto c = image->pixel(2, 1);
    EXPECT_NEAR(c.b * 255, 80, 0.5);
    EXPECT_NEAR(c.g * 255, 100, 0.5);
    EXPECT_NEAR(c.r * 255, 200, 0.5);
    EXPECT_NEAR(c.a, 1, 0.001);
}

TEST(FrameCopy, NoAlphaLayoutBecomesOpaque) {
    const auto bytes = frame(0x12);  // the alpha byte is padding here
    auto image = copyFrame(bytes.data(), bytes.size(), 3, 2, 16, uint32_t(ShmFormat::XRGB8888));
    ASSERT_TRUE(image);
    EXPECT_NEAR(image->pixel(1, 0).a, 1, 0.001);
    EXPECT_NEAR(image->pixel(1, 0).b * 255, 40, 0.5);
}

struct BadFrame {
    int width, height, stride;
    size_t length;
    uint32_t format;
};

class FrameCopyRefuses : public ::testing::TestWithParam<BadFrame> {};

TEST_P(FrameCopyRefuses, SizesThatDoNotFit) {
    const auto bytes = frame(255);
    const auto p = GetParam();
    EXPECT_FALSE(copyFrame(bytes.data(), p.length, p.width, p.height, p.stride, p.format));
}

INSTANTIATE_TEST_SUITE_P(Frames, FrameCopyRefuses,
                         ::testing::Values(BadFrame{3, 2, 16, 31, 0},   // one byte short
                                           BadFrame{5, 2, 16, 32, 0},   // stride < width * 4
                                           BadFrame{0, 2, 16, 32, 0},   // no width
                                           BadFrame{3, -1, 16, 32, 0},  // negative height
                                           BadFrame{3, 2, 16, 32, 7},   // unknown layout
                                           BadFrame{9000, 1, 36000, 36000, 0}));  // too wide

}  // namespace
