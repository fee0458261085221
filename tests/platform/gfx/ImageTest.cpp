/*
 * Tests decoding, raw RGB import, stretchable slicing, comparison and header reading of pictures.
 * The input is made in memory: libjpeg and giflib encode small real pictures, while other helpers
 * write or patch headers so that a few bytes declare a huge size. Those bytes go through
 * readPictureHeader, which must report the declared size, and through Image::fromData and
 * decodeGifFrames, which must refuse it before decoding. Refusals are also checked by their log
 * lines, so a LogCapture has to exist before the call it observes.
 */
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

// jpeglib.h needs FILE declared first.
#include <jpeglib.h>

#include "platform/foundation/Log.h"
#include "platform/gfx/AnimatedImage.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/PictureHeader.h"

using namespace gfx;

namespace {

// A 4x2 JPEG, left half red, right half blue, encoded here with libjpeg.
std::vector<uint8_t> makeJpeg(int w, int h) {
    jpeg_compress_struct info;
    jpeg_error_mgr err;
    // The standard error manager ends the process on a fatal error, so a failed encode stops the
    // run instead of returning bad bytes.
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    // Starts null so that libjpeg allocates the buffer itself; it then belongs to this function,
    // which frees it after copying the bytes out.
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = w;
    info.image_height = h;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    // Top quality keeps the two colours close enough to pure for the 0.9 and 0.1 thresholds in
    // JpegDecodes.
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    // One row serves the whole picture because the rows are identical. The vector starts zeroed,
    // so green stays 0 without being set.
    std::vector<uint8_t> row(size_t(w) * 3);
    for (int x = 0; x < w; ++x) {
        bool left = x < w / 2;
        row[x * 3] = left ? 255 : 0;
        row[x * 3 + 2] = left ? 0 : 255;
    }
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    // Finishing flushes the last data and sets the final out and size, so the copy below must come
    // after it.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<uint8_t> bytes(out, out + size);
    free(out);
    return bytes;
}

// giflib's output callback: UserData is the vector given to EGifOpen. Returning the full length
// reports success, as a smaller count would be taken as a write error.
int writeVector(GifFileType* gif, const GifByteType* data, int length) {
    auto* v = static_cast<std::vector<uint8_t>*>(gif->UserData);
    v->insert(v->end(), data, data + length);
    return length;
}

// A 3x2 two-frame GIF: frame one green with a transparent pixel, frame two red.
std::vector<uint8_t> makeGif() {
    std::vector<uint8_t> bytes;
    int error = 0;
    GifFileType* gif = EGifOpen(&bytes, writeVector, &error);
    GifColorType colours[4] = {{0, 0, 0}, {0, 255, 0}, {255, 0, 0}, {0, 0, 255}};
    ColorMapObject* map = GifMakeMapObject(4, colours);
    EGifPutScreenDesc(gif, 3, 2, 2, 0, map);
    GraphicsControlBlock gcb{};
    // Index 0 becomes transparent. The control block applies only to the image that follows it, so
    // the second frame has no transparent index.
    gcb.TransparentColor = 0;
    GifByteType ext[4];
    size_t n = EGifGCBToExtension(&gcb, ext);
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(n), ext);
    EGifPutImageDesc(gif, 0, 0, 3, 2, false, nullptr);
    // Both rows go out in one call, six pixels for 3x2. The 0 is the third pixel of the top row,
    // which is (2, 0).
    GifPixelType first[6] = {1, 1, 0, 1, 1, 1};
    EGifPutLine(gif, first, 6);
    EGifPutImageDesc(gif, 0, 0, 3, 2, false, nullptr);
    GifPixelType second[6] = {2, 2, 2, 2, 2, 2};
    EGifPutLine(gif, second, 6);
    EGifCloseFile(gif, &error);
    // The encoder keeps its own copy of the colour map, so this one still has to be freed here.
    GifFreeMapObject(map);
    return bytes;
}

}  // namespace

TEST(Image, PngRoundTripKeepsPixels) {
    auto image = Image::create(3, 2);
    uint8_t rgb[18] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30, 40, 50, 60, 70, 80, 90};
    ImagePtr src = Image::fromRGB24(rgb, sizeof rgb, 3, 2, false);
    ASSERT_TRUE(src);
    ImagePtr back = Image::fromData(src->pngBytes());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pixelWidth(), 3);
    EXPECT_EQ(compareImages(*src, *back).differingPixels, 0);
    EXPECT_EQ(back->pixel(1, 0).hex(), "#00ff00ff");
    // The second row starts at byte 9 of the array, where 10, 20, 30 is 0a 14 1e in hex.
    EXPECT_EQ(back->pixel(0, 1).hex(), "#0a141eff");
}

TEST(Image, Rgb24BottomUpFlipsRowsAndShortDataIsRefused) {
    uint8_t rgb[6] = {255, 0, 0, 0, 0, 255};  // 1x2: bottom red, top blue
    ImagePtr up = Image::fromRGB24(rgb, 6, 1, 2, true);
    ASSERT_TRUE(up);
    EXPECT_EQ(up->pixel(0, 0).hex(), "#0000ffff");
    EXPECT_EQ(up->pixel(0, 1).hex(), "#ff0000ff");
    platform::LogCapture log;
    // A 1x2 picture needs 1*2*3 = 6 bytes, so 5 are too few; the next call has enough bytes but no
    // width.
    EXPECT_FALSE(Image::fromRGB24(rgb, 5, 1, 2, true));
    EXPECT_FALSE(Image::fromRGB24(rgb, 6, 0, 2, true));
    EXPECT_TRUE(log.contains("Image::fromRGB24"));
}

// Rows of every length up to a few words, each byte its own value, in a
// buffer that ends with the last pixel (the sanitizers catch a read past it).
TEST(Image, Rgb24RowsBecomeWordsWithTheirAlpha) {
    // The fill supplies the top byte of each word. The first pixel is 250, 243, 236, so it becomes
    // 0x00FAF3EC with fill 0 and 0xFFFAF3EC with the opaque fill.
    for (uint32_t fill : {0u, 0xFF000000u})
        for (int count = 0; count <= 9; ++count) {
            std::vector<uint8_t> rgb(size_t(count) * 3);
            for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t(250 - 7 * i);
            // One word more than the row needs, holding a marker that must survive. With count 0
            // it is the only word, so an empty row must write nothing.
            std::vector<uint32_t> out(size_t(count) + 1, 0x12345678u);
            rgb24ToXrgb32(rgb.data(), out.data(), count, fill);
            for (int x = 0; x < count; ++x) {
                const uint8_t* p = rgb.data() + size_t(x) * 3;
                EXPECT_EQ(out[size_t(x)], fill | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2])
                    << count << " pixels, pixel " << x;
            }
            EXPECT_EQ(out[size_t(count)], 0x12345678u);  // nothing written past the row
        }
}

// A part of a picture takes a frame's pixels there alone.
TEST(Image, Rgb24IntoARegionLeavesTheRestAlone) {
    const int w = 5, h = 4;
    std::vector<uint8_t> rgb(size_t(w) * h * 3);
    // Multiples of 11 do not repeat modulo 256 within these 60 bytes, so a pixel taken from the
    // wrong place shows up.
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t(i * 11);
    auto whole = Image::fromRGB24(rgb.data(), rgb.size(), w, h, true);
    auto part = Image::create(w, h);
    // The region is left 1, top 2, right 4, bottom 9, with right and bottom exclusive. Bottom lies
    // beyond the height of 4 and is clipped, leaving rows 2 and 3. The coordinates are those of
    // the picture, top row first, even though the source rows run bottom up.
    ASSERT_TRUE(part->assignRGB24(rgb.data(), rgb.size(), w, h, true, 1, 2, 4, 9));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool inside = x >= 1 && x < 4 && y >= 2;
            EXPECT_EQ(part->pixel(x, y).hex(), inside ? whole->pixel(x, y).hex() : "#00000000")
                << x << "," << y;
        }
}

TEST(Image, JpegDecodes) {
    ImagePtr image = Image::fromData(makeJpeg(16, 8));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 16);
    EXPECT_EQ(image->pixelHeight(), 8);
    // Sampled well away from the seam at x = 8, where compression could blend the colours.
    Color left = image->pixel(1, 4), right = image->pixel(14, 4);
    EXPECT_GT(left.r, 0.9);
    EXPECT_LT(left.b, 0.1);
    EXPECT_GT(right.b, 0.9);
    EXPECT_LT(right.r, 0.1);
}

TEST(Image, GifGivesItsFirstFrameWithTransparency) {
    ImagePtr image = Image::fromData(makeGif());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 3);
    EXPECT_EQ(image->pixel(0, 0).hex(), "#00ff00ff");
    EXPECT_EQ(image->pixel(2, 0).a, 0);  // transparent index
}

struct BadData {
    const char* name;
    std::vector<uint8_t> bytes;
};

class BadPictures : public ::testing::TestWithParam<BadData> {};

// Refusal means a null picture and at least one log line; the wording is left open because the
// cases fail at different stages.
TEST_P(BadPictures, AreRefusedWithALogLine) {
    platform::LogCapture log;
    EXPECT_FALSE(Image::fromData(GetParam().bytes));
    EXPECT_FALSE(log.lines().empty());
}

// Keeps at most the first n bytes. The min matters because resize would otherwise pad a shorter
// vector with zeros. The vector is taken by value, so the caller's copy stays whole.
std::vector<uint8_t> truncated(std::vector<uint8_t> v, size_t n) {
    v.resize(std::min(n, v.size()));
    return v;
}

// A JPEG header that claims 60000x60000 pixels.
std::vector<uint8_t> hugeJpeg() {
    std::vector<uint8_t> v = makeJpeg(8, 8);
    // Searches for the baseline frame header, FF C0. After the marker come two length bytes and
    // one precision byte, so the height is at i + 5 and the width at i + 7, high byte first; 60000
    // is 0xEA60. The loop bound keeps i + 8 inside the vector.
    for (size_t i = 0; i + 8 < v.size(); ++i)
        if (v[i] == 0xFF && v[i + 1] == 0xC0) {
            v[i + 5] = 0xEA, v[i + 6] = 0x60, v[i + 7] = 0xEA, v[i + 8] = 0x60;
            break;
        }
    return v;
}

// The names become part of the test names, so googletest needs them unique and free of spaces and
// punctuation. The GIF cut at 20 bytes ends inside its colour table, which runs from byte 13 to
// 24.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadPictures,
    ::testing::Values(BadData{"empty", {}}, BadData{"text", {'h', 'e', 'l', 'l', 'o', '!', '!'}},
                      BadData{"pngHeaderOnly", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0}},
                      BadData{"jpegTruncated", truncated(makeJpeg(8, 8), 40)},
                      BadData{"jpegHuge", hugeJpeg()},
                      BadData{"gifTruncated", truncated(makeGif(), 20)}),
    [](const auto& info) { return std::string(info.param.name); });

// A picture of w x h with its left and top caps, the rectangle to fill, and the expected pieces.
// Entry i of sources belongs to entry i of dests.
struct SliceCase {
    const char* name;
    int w, h, left, top;
    Rect dest;
    std::vector<Rect> sources;
    std::vector<Rect> dests;
};

class SliceTest : public ::testing::TestWithParam<SliceCase> {};

// Order counts as well as content: pieces are compared by index, left to right within a row and
// rows from the top. The size assertion comes first so that the loop cannot index past the
// expected lists.
TEST_P(SliceTest, Pieces) {
    const SliceCase& c = GetParam();
    ImagePtr image = Image::create(c.w, c.h)->stretchable(c.left, c.top);
    auto slices = sliceImage(*image, c.dest);
    ASSERT_EQ(slices.size(), c.sources.size());
    for (size_t i = 0; i < slices.size(); ++i) {
        EXPECT_EQ(slices[i].source, c.sources[i]) << i;
        EXPECT_EQ(slices[i].dest, c.dests[i]) << i;
    }
}

// Behind a cap lies a band one pixel wide that stretches, and what remains is the opposite cap. In
// leftOnly, 30 splits into 10, 1 and 19, so at width 100 the band takes 100-10-19 = 71. In shrunk,
// two caps of 10 must fit into 10, so each is halved to 5 and the band disappears. A cap of 0
// leaves that direction in one piece.
INSTANTIATE_TEST_SUITE_P(
    Caps, SliceTest,
    ::testing::Values(
        SliceCase{"noCaps", 10, 10, 0, 0, {5, 5, 40, 20}, {{0, 0, 10, 10}}, {{5, 5, 40, 20}}},
        // 10/0: three columns, the height scaled whole.
        SliceCase{"leftOnly",
                  30,
                  20,
                  10,
                  0,
                  {0, 0, 100, 40},
                  {{0, 0, 10, 20}, {10, 0, 1, 20}, {11, 0, 19, 20}},
                  {{0, 0, 10, 40}, {10, 0, 71, 40}, {81, 0, 19, 40}}},
        // 1/1 on 3x3: nine pieces of one pixel, the middle band stretched.
        SliceCase{"nine",
                  3,
                  3,
                  1,
                  1,
                  {0, 0, 10, 6},
                  {{0, 0, 1, 1},
                   {1, 0, 1, 1},
                   {2, 0, 1, 1},
                   {0, 1, 1, 1},
                   {1, 1, 1, 1},
                   {2, 1, 1, 1},
                   {0, 2, 1, 1},
                   {1, 2, 1, 1},
                   {2, 2, 1, 1}},
                  {{0, 0, 1, 1},
                   {1, 0, 8, 1},
                   {9, 0, 1, 1},
                   {0, 1, 1, 4},
                   {1, 1, 8, 4},
                   {9, 1, 1, 4},
                   {0, 5, 1, 1},
                   {1, 5, 8, 1},
                   {9, 5, 1, 1}}},
        // Narrower than the two caps: they shrink in proportion, no band.
        SliceCase{"shrunk",
                  21,
                  10,
                  10,
                  0,
                  {0, 0, 10, 10},
                  {{0, 0, 10, 10}, {11, 0, 10, 10}},
                  {{0, 0, 5, 10}, {5, 0, 5, 10}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Image, CompareCountsDifferingPixels) {
    uint8_t a[6] = {0, 0, 0, 100, 100, 100}, b[6] = {1, 0, 0, 200, 100, 100};
    ImagePtr ia = Image::fromRGB24(a, 6, 2, 1, false), ib = Image::fromRGB24(b, 6, 2, 1, false);
    // The first pixel is off by 1, within the tolerance of 2; the second is off by 100 and counts.
    // The next line shows that a difference equal to the tolerance still passes.
    EXPECT_EQ(compareImages(*ia, *ib, 2).differingPixels, 1);
    EXPECT_EQ(compareImages(*ia, *ib, 100).differingPixels, 0);
    // Different sizes still give a count: 2x1 against 3x1 reports 3, one for each pixel of the
    // wider picture.
    EXPECT_EQ(compareImages(*ia, *Image::create(3, 1)).differingPixels, 3);
}

namespace {

// The CRC-32 that PNG chunks carry, computed bit by bit without a table. The subtraction turns the
// low bit into a mask of all ones or all zeros, so the polynomial is applied only when that bit is
// set.
uint32_t crc32Of(const uint8_t* p, size_t n) {
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return c ^ 0xFFFFFFFFu;
}

// Appends the high byte first, as PNG stores its integers: 13 becomes 0, 0, 0, 13.
void putBig32(std::vector<uint8_t>& v, uint32_t x) {
    for (int s = 24; s >= 0; s -= 8) v.push_back(uint8_t(x >> s));
}

// A PNG of a few dozen bytes that declares width x height: the signature, an
// IHDR chunk (8-bit RGBA) with its CRC, and IEND.
std::vector<uint8_t> pngDeclaring(uint32_t width, uint32_t height) {
    std::vector<uint8_t> v = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    putBig32(v, 13);
    // The CRC covers the chunk's type and data but not its length, so the start of the type is
    // remembered: 4 + 13 = 17 bytes are summed.
    const size_t type = v.size();
    for (char c : std::string("IHDR")) v.push_back(uint8_t(c));
    putBig32(v, width);
    putBig32(v, height);
    for (int b : {8, 6, 0, 0, 0}) v.push_back(uint8_t(b));
    putBig32(v, crc32Of(v.data() + type, v.size() - type));
    putBig32(v, 0);
    // IEND has no data, so its CRC is constant and can be written out. The letters are cast to int
    // because the list needs a single element type.
    for (int b : {int('I'), int('E'), int('N'), int('D'), 0xAE, 0x42, 0x60, 0x82})
        v.push_back(uint8_t(b));
    return v;
}

// A real 8x8 JPEG whose frame header is changed to declare width x height.
std::vector<uint8_t> jpegDeclaring(int width, int height) {
    std::vector<uint8_t> v = makeJpeg(8, 8);
    for (size_t i = 0; i + 8 < v.size(); ++i)
        if (v[i] == 0xFF && v[i + 1] == 0xC0) {
            v[i + 5] = uint8_t(height >> 8), v[i + 6] = uint8_t(height);
            v[i + 7] = uint8_t(width >> 8), v[i + 8] = uint8_t(width);
            break;
        }
    return v;
}

// A 3x2 GIF written byte by byte whose one image descriptor declares
// frameSide x frameSide (larger than its screen).
std::vector<uint8_t> gifWithFrame(int frameSide) {
    // GIF stores its numbers low byte first: a side of 9000, or 0x2328, is written as 0x28, 0x23.
    std::vector<uint8_t> v = {'G', 'I', 'F', '8', '9', 'a', 3, 0, 2, 0, 0x80, 0, 0,
                              // two colours
                              0, 0, 0, 255, 255, 255,
                              // image descriptor: left 0, top 0, width, height, no table
                              0x2C, 0, 0, 0, 0, uint8_t(frameSide), uint8_t(frameSide >> 8),
                              uint8_t(frameSide), uint8_t(frameSide >> 8), 0,
                              // LZW code size, no data, trailer
                              2, 0, 0x3B};
    return v;
}

struct HeaderCase {
    const char* name;
    std::vector<uint8_t> bytes;
    PictureFormat format;
    // For PNG and JPEG largestFrameSide is the longer side of the picture. For a GIF it comes from
    // the image descriptors and can exceed the screen, as with 9000 on a 3x2 screen.
    int64_t width, height, frames, largestFrameSide;
};

class PictureHeaders : public ::testing::TestWithParam<HeaderCase> {};

// The assertion on h guards the dereferences after it. Some inputs have no usable pixel data
// behind their header, so these values can only come from the header itself.
TEST_P(PictureHeaders, SizeReadWithoutDecoding) {
    const HeaderCase& c = GetParam();
    auto h = readPictureHeader(c.bytes.data(), c.bytes.size());
    ASSERT_TRUE(h);
    EXPECT_EQ(h->format, c.format);
    EXPECT_EQ(h->width, c.width);
    EXPECT_EQ(h->height, c.height);
    EXPECT_EQ(h->frames, c.frames);
    EXPECT_EQ(h->largestFrameSide, c.largestFrameSide);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PictureHeaders,
    ::testing::Values(
        HeaderCase{"png", Image::create(5, 3)->pngBytes(), PictureFormat::Png, 5, 3, 1, 5},
        HeaderCase{"png16000", pngDeclaring(16000, 16000), PictureFormat::Png, 16000, 16000, 1,
                   16000},
        HeaderCase{"jpeg", makeJpeg(16, 8), PictureFormat::Jpeg, 16, 8, 1, 16},
        HeaderCase{"jpeg8192", jpegDeclaring(8192, 8192), PictureFormat::Jpeg, 8192, 8192, 1, 8192},
        HeaderCase{"gifTwoFrames", makeGif(), PictureFormat::Gif, 3, 2, 2, 3},
        HeaderCase{"gifBigFrame", gifWithFrame(9000), PictureFormat::Gif, 3, 2, 1, 9000}),
    [](const auto& info) { return std::string(info.param.name); });

// Each cut falls before the size is complete: the PNG ends after its width (8+4+4+4 = 20 bytes),
// the JPEG before its frame header, and the GIF one byte short of its 13-byte header and screen
// descriptor. The last input has a foreign signature.
TEST(PictureHeaders, NoneForCutOrForeignData) {
    for (const std::vector<uint8_t>& bytes :
         {std::vector<uint8_t>{}, truncated(pngDeclaring(4, 4), 20), truncated(makeJpeg(8, 8), 4),
          truncated(makeGif(), 12), std::vector<uint8_t>{'B', 'M', 0, 0, 0, 0, 0, 0}})
        EXPECT_FALSE(readPictureHeader(bytes.data(), bytes.size())) << bytes.size();
}

struct LimitCase {
    const char* name;
    std::vector<uint8_t> bytes;
    // Passed to Image::fromData as the most pixels a picture may declare.
    int64_t maxPixels;
};

class DeclaredSizes : public ::testing::TestWithParam<LimitCase> {};

// Refused from the header: no decoder runs (none of their failure lines),
// so no memory is given to the declared pixels.
TEST_P(DeclaredSizes, RefusedBeforeAnyDecoding) {
    platform::LogCapture log;
    EXPECT_FALSE(Image::fromData(GetParam().bytes, GetParam().maxPixels));
    // Either wording is accepted, because the limit can be reported in two ways.
    EXPECT_TRUE(log.contains("refused") || log.contains("over the limit"));
    EXPECT_FALSE(log.contains("bad PNG") || log.contains("bad JPEG") || log.contains("bad GIF"));
}

constexpr int64_t kOneMegapixel = 1024 * 1024;

// 8192x8192 is 67108864 pixels against a limit of 1048576, while 1025x1024 exceeds it by a single
// column. The GIF's screen is only 6 pixels, so its refusal has to come from the frame's declared
// size.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeclaredSizes,
    ::testing::Values(LimitCase{"png8192UnderALimit", pngDeclaring(8192, 8192), kOneMegapixel},
                      LimitCase{"jpeg8192UnderALimit", jpegDeclaring(8192, 8192), kOneMegapixel},
                      LimitCase{"png16000", pngDeclaring(16000, 16000), Image::kMaxPixels},
                      LimitCase{"png16000UnderALimit", pngDeclaring(16000, 16000), kOneMegapixel},
                      LimitCase{"gifFrameOverItsScreen", gifWithFrame(9000), Image::kMaxPixels},
                      LimitCase{"pngOnePixelOver", pngDeclaring(1025, 1024), kOneMegapixel}),
    [](const auto& info) { return std::string(info.param.name); });

// The limit is inclusive: 16x8 decodes with a limit of 128 and is refused with 127. The GIF is
// measured by its 3x2 screen, not by the sum of its two frames.
TEST(DeclaredSizes, APictureAtTheLimitDecodes) {
    EXPECT_TRUE(Image::fromData(Image::create(16, 8)->pngBytes(), 16 * 8));
    EXPECT_TRUE(Image::fromData(makeJpeg(16, 8), 16 * 8));
    EXPECT_TRUE(Image::fromData(makeGif(), 3 * 2));
    EXPECT_FALSE(Image::fromData(makeJpeg(16, 8), 16 * 8 - 1));
}

// The animation decoder is a separate entry point and must refuse an oversized frame too,
// returning an empty list.
TEST(DeclaredSizes, AnimatedGifWithAFrameOverItsScreenGivesNoFrames) {
    platform::LogCapture log;
    EXPECT_TRUE(decodeGifFrames(gifWithFrame(9000)).empty());
    EXPECT_TRUE(log.contains("refused"));
}

}  // namespace
