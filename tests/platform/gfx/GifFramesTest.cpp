// The frames and delays of animated GIFs: written here with giflib's encoder
// (sizes, delays, disposal modes and transparency chosen per case) and, as an
// independent writer, made by the ffmpeg command line.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/gfx/AnimatedImage.h"
#include "tests/support/Peers.h"
#include "tests/support/ScratchDir.h"

using namespace gfx;

namespace {

// Palette: 0 red, 1 green, 2 blue, 3 white.
struct GifFrameSpec {
    int left, top, width, height;
    int colour;       // palette index filling the frame
    int delay;        // hundredths of a second
    int disposal;     // DISPOSAL_UNSPECIFIED, DISPOSE_DO_NOT, DISPOSE_BACKGROUND, DISPOSE_PREVIOUS
    int transparent;  // index or NO_TRANSPARENT_COLOR
    int holeColour = -1;  // when set: the frame's middle pixel takes this index
};

int appendGifBytes(GifFileType* gif, const GifByteType* data, int length) {
    auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

std::vector<uint8_t> writeGif(int width, int height, const std::vector<GifFrameSpec>& frames) {
    std::vector<uint8_t> bytes;
    int error = 0;
    GifFileType* gif = EGifOpen(&bytes, appendGifBytes, &error);
    if (!gif) return {};
    GifColorType colours[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    ColorMapObject* map = GifMakeMapObject(4, colours);
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, width, height, 2, 0, map);
    for (const GifFrameSpec& f : frames) {
        GraphicsControlBlock gcb{f.disposal, false, f.delay, f.transparent};
        GifByteType ext[4];
        size_t n = EGifGCBToExtension(&gcb, ext);
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(n), ext);
        EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, false, nullptr);
        std::vector<GifPixelType> line(size_t(f.width), GifPixelType(f.colour));
        for (int y = 0; y < f.height; ++y) {
            std::vector<GifPixelType> row = line;
            if (f.holeColour >= 0 && y == f.height / 2)
                row[size_t(f.width / 2)] = GifPixelType(f.holeColour);
            EGifPutLine(gif, row.data(), f.width);
        }
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return bytes;
}

// "R", "G", "B", "W" or "-" (transparent) for a pixel of a frame.
std::string at(const ImageFrame& f, int x, int y) {
    Color c = f.image->pixel(x, y);
    if (c.a < 0.5) return "-";
    if (c.r > 0.9 && c.g > 0.9) return "W";
    if (c.r > 0.9) return "R";
    if (c.g > 0.9) return "G";
    if (c.b > 0.9) return "B";
    return "?";
}

}  // namespace

TEST(GifFrames, EveryFrameWithItsDelay) {
    auto bytes = writeGif(8, 6,
                          {{0, 0, 8, 6, 0, 0, DISPOSE_DO_NOT, NO_TRANSPARENT_COLOR},
                           {0, 0, 8, 6, 1, 5, DISPOSE_DO_NOT, NO_TRANSPARENT_COLOR},
                           {0, 0, 8, 6, 2, 20, DISPOSE_DO_NOT, NO_TRANSPARENT_COLOR},
                           {0, 0, 8, 6, 3, 1, DISPOSE_DO_NOT, NO_TRANSPARENT_COLOR}});
    ASSERT_FALSE(bytes.empty());
    auto frames = decodeGifFrames(bytes);
    ASSERT_EQ(frames.size(), 4u);
    const char* colours[] = {"R", "G", "B", "W"};
    const double delays[] = {0.01, 0.05, 0.20, 0.01};  // a delay of 0 lasts 0.01 s
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(frames[i].image->size(), (Size{8, 6}));
        EXPECT_EQ(at(frames[i], 4, 3), colours[i]) << i;
        EXPECT_DOUBLE_EQ(frames[i].duration, delays[i]) << i;
    }
    // A still picture through the same door: one frame.
    EXPECT_EQ(imageFramesFromData(bytes).size(), 4u);
}

struct DisposalCase {
    const char* name;
    int disposal;       // of the small blue frame drawn over the red one
    int transparent;    // of the third frame
    const char* small;  // the small frame's square in frame 3
    const char* hole;   // frame 3's transparent middle pixel
};

class GifDisposal : public ::testing::TestWithParam<DisposalCase> {};

// Frame 1 fills 8x8 red; frame 2 paints a blue 4x4 at (2, 2); frame 3 paints
// a green 2x2 at (3, 3) whose pixel (4, 4) has index 3 (white, or
// transparent in the transparent cases). Frame 3 shows what frame 2's
// disposal left.
TEST_P(GifDisposal, ComposesFramesByTheirDisposal) {
    const DisposalCase& c = GetParam();
    auto bytes = writeGif(8, 8,
                          {{0, 0, 8, 8, 0, 10, DISPOSE_DO_NOT, NO_TRANSPARENT_COLOR},
                           {2, 2, 4, 4, 2, 10, c.disposal, NO_TRANSPARENT_COLOR},
                           {3, 3, 2, 2, 1, 10, DISPOSE_DO_NOT, c.transparent, 3}});
    auto frames = decodeGifFrames(bytes);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(at(frames[1], 2, 2), "B");
    EXPECT_EQ(at(frames[1], 0, 0), "R");
    EXPECT_EQ(at(frames[2], 2, 2), c.small);  // the blue square's corner after its disposal
    EXPECT_EQ(at(frames[2], 3, 3), "G");
    EXPECT_EQ(at(frames[2], 4, 4), c.hole);  // index 3: white, or what lies under it
    EXPECT_EQ(at(frames[2], 7, 7), "R");
}

INSTANTIATE_TEST_SUITE_P(
    Modes, GifDisposal,
    ::testing::Values(
        DisposalCase{"keep", DISPOSE_DO_NOT, NO_TRANSPARENT_COLOR, "B", "W"},
        DisposalCase{"unspecified", DISPOSAL_UNSPECIFIED, NO_TRANSPARENT_COLOR, "B", "W"},
        DisposalCase{"background", DISPOSE_BACKGROUND, NO_TRANSPARENT_COLOR, "-", "W"},
        DisposalCase{"previous", DISPOSE_PREVIOUS, NO_TRANSPARENT_COLOR, "R", "W"},
        DisposalCase{"transparentKeep", DISPOSE_DO_NOT, 3, "B", "B"},
        DisposalCase{"transparentCleared", DISPOSE_BACKGROUND, 3, "-", "-"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GifFrames, APartialFrameLeavesTheRestAsItWas) {
    auto bytes = writeGif(4, 4,
                          {{0, 0, 4, 4, 0, 10, DISPOSE_DO_NOT, NO_TRANSPARENT_COLOR},
                           {2, 0, 2, 4, 2, 10, DISPOSE_DO_NOT, NO_TRANSPARENT_COLOR}});
    auto frames = decodeGifFrames(bytes);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(at(frames[1], 1, 1), "R");
    EXPECT_EQ(at(frames[1], 3, 1), "B");
}

TEST(GifFrames, BadDataGivesNoFrames) {
    auto good = writeGif(4, 4,
                         {{0, 0, 4, 4, 0, 10, DISPOSE_DO_NOT, NO_TRANSPARENT_COLOR},
                          {0, 0, 4, 4, 1, 10, DISPOSE_DO_NOT, NO_TRANSPARENT_COLOR}});
    EXPECT_TRUE(decodeGifFrames({}).empty());
    EXPECT_TRUE(decodeGifFrames({'G', 'I', 'F', '8', '9', 'a'}).empty());
    EXPECT_TRUE(decodeGifFrames({0x89, 'P', 'N', 'G'}).empty());
    std::vector<uint8_t> cut(good.begin(), good.begin() + long(good.size() / 2));
    EXPECT_TRUE(decodeGifFrames(cut).empty());
    EXPECT_TRUE(imageFramesFromData({1, 2, 3}).empty());
}

TEST(GifFrames, AnFfmpegAnimationReadsBackFrameByFrame) {
    RC_REQUIRE_PEER(rctest::HaveProgram("/usr/bin/ffmpeg"), "ffmpeg");
    rctest::ScratchDir dir;
    std::string out = dir.file("anim.gif");
    std::string cmd =
        "/usr/bin/ffmpeg -loglevel error -nostdin -y -f lavfi -i "
        "testsrc=size=32x24:rate=10 -frames:v 5 '" +
        out + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream in(out, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    auto frames = decodeGifFrames(bytes);
    ASSERT_EQ(frames.size(), 5u);
    for (const ImageFrame& f : frames) {
        EXPECT_EQ(f.image->size(), (Size{32, 24}));
        EXPECT_DOUBLE_EQ(f.duration, 0.1);
        EXPECT_GT(f.image->pixel(16, 12).a, 0.5);  // composed: no holes in the picture
    }
    // The test pattern moves: consecutive frames differ.
    EXPECT_GT(compareImages(*frames[0].image, *frames[4].image).differingPixels, 0);
}
