// JPEG and GIF decoding for downloaded pictures: a GIF's first frame as a
// still picture, and all its frames with their delays.
#include <gif_lib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>

// jpeglib.h needs FILE declared first.
#include <jpeglib.h>

#include "platform/foundation/Log.h"
#include "platform/gfx/AnimatedImage.h"
#include "platform/gfx/Image.h"

namespace gfx {

namespace {

// libjpeg knows only the jpeg_error_mgr pointer it was given. mgr must stay the first member,
// since jpegFail casts that pointer back to the whole struct to reach jump.
struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

// libjpeg requires error_exit not to return, so this jumps back to the setjmp in decodeJpeg, whose
// frame must still be live.
void jpegFail(j_common_ptr info) {
    auto* err = reinterpret_cast<JpegError*>(info->err);
    std::longjmp(err->jump, 1);
}

// Drops warnings and trace messages. Data that ends early is only a warning to libjpeg, so a
// cut-off JPEG can still come out as a picture with its remaining part filled in by the library.
void jpegQuiet(j_common_ptr, int) {}

}  // namespace

// Decodes one scanline at a time into row and packs it into the surface. Any fatal libjpeg error,
// at whatever step, lands in the setjmp branch and gives nullptr.
ImagePtr Image::decodeJpeg(const std::vector<uint8_t>& bytes) {
    jpeg_decompress_struct info;
    JpegError err;
    info.err = jpeg_std_error(&err.mgr);
    // The default error_exit ends the process, so it has to be replaced before the first call that
    // can fail.
    err.mgr.error_exit = jpegFail;
    err.mgr.emit_message = jpegQuiet;
    // Everything the jump can skip lives outside this frame's locals that
    // change after setjmp.
    std::shared_ptr<Image> image;
    std::vector<uint8_t> row;
    // Returns 0 when first called and 1 when jpegFail jumps here. It must come before
    // jpeg_create_decompress, which can already raise an error.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&info);
        RC_LOGW("Image::fromJpeg bad JPEG data (%zu bytes)", bytes.size());
        return nullptr;
    }
    jpeg_create_decompress(&info);
    // The bytes are read in place, not copied, so they must outlive the decompression. Empty input
    // raises an error and ends in the branch above.
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    // Checked before the surface and the row buffer are allocated, and before the sizes are
    // narrowed to int.
    if (info.image_width == 0 || info.image_height == 0 || info.image_width > kMaxSide ||
        info.image_height > kMaxSide) {
        RC_LOGW("Image::fromJpeg bad size %ux%u", info.image_width, info.image_height);
        jpeg_destroy_decompress(&info);
        return nullptr;
    }
    // Has to be set after the header is read, which picks a default, and before decompression
    // starts. Greyscale is expanded to three channels, so the row layout below holds for it too.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    image = create(int(info.output_width), int(info.output_height));
    row.resize(size_t(info.output_width) * 3);
    cairo_surface_t* s = image->surface();
    cairo_surface_flush(s);
    unsigned char* dst = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[1] = {row.data()};
        // Taken before the read, because jpeg_read_scanlines advances output_scanline.
        unsigned y = info.output_scanline;
        jpeg_read_scanlines(&info, rows, 1);
        auto* out = reinterpret_cast<uint32_t*>(dst + size_t(y) * stride);
        // Bytes 0x12, 0x34, 0x56 become 0xFF123456. With full alpha the premultiplied value equals
        // the plain colour, so nothing is scaled.
        for (unsigned x = 0; x < info.output_width; ++x)
            out[x] = 0xFF000000u | (uint32_t(row[x * 3]) << 16) | (uint32_t(row[x * 3 + 1]) << 8) |
                     row[x * 3 + 2];
    }
    cairo_surface_mark_dirty(s);
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    image->decoded_ = true;
    return image;
}

namespace {

// The read position for giflib, which pulls its input through readGif. It borrows the vector,
// which must outlive the GifFileType.
struct GifReader {
    const std::vector<uint8_t>* bytes;
    size_t at = 0;
};

int readGif(GifFileType* gif, GifByteType* out, int length) {
    auto* r = static_cast<GifReader*>(gif->UserData);
    // at never passes the size, so the subtraction cannot wrap. With 5 bytes left and 8 asked for,
    // 5 are copied and returned; giflib takes the short count as a read error.
    size_t n = std::min(size_t(std::max(length, 0)), r->bytes->size() - r->at);
    std::memcpy(out, r->bytes->data() + r->at, n);
    r->at += n;
    return int(n);
}

}  // namespace

// Draws the first frame onto a transparent picture the size of the GIF's screen, so a smaller
// frame keeps clear margins.
ImagePtr Image::decodeGif(const std::vector<uint8_t>& bytes) {
    GifReader reader{&bytes};
    int error = 0;
    GifFileType* gif = DGifOpen(&reader, readGif, &error);
    if (!gif) {
        RC_LOGW("Image::fromGif cannot open GIF data (error %d)", error);
        return nullptr;
    }
    // Stays null on the failing paths below, so that they all still reach the one DGifCloseFile at
    // the end.
    ImagePtr result;
    // DGifSlurp reads every frame, so damage in a later frame can refuse the picture although only
    // the first is drawn.
    if (DGifSlurp(gif) != GIF_OK || gif->ImageCount < 1 || gif->SWidth <= 0 || gif->SHeight <= 0 ||
        gif->SWidth > kMaxSide || gif->SHeight > kMaxSide) {
        RC_LOGW("Image::fromGif bad GIF data (%zu bytes)", bytes.size());
    } else {
        const SavedImage& frame = gif->SavedImages[0];
        const GifImageDesc& d = frame.ImageDesc;
        // A frame's own colour table takes precedence over the shared one; either may be absent.
        const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
        // No index is negative, so -1 means that nothing is transparent when the frame has no
        // control block.
        int transparent = -1;
        GraphicsControlBlock gcb;
        if (DGifSavedExtensionToGCB(gif, 0, &gcb) == GIF_OK) transparent = gcb.TransparentColor;
        auto image = create(gif->SWidth, gif->SHeight);
        cairo_surface_t* s = image->surface();
        cairo_surface_flush(s);
        unsigned char* dst = cairo_image_surface_get_data(s);
        int stride = cairo_image_surface_get_stride(s);
        // The frame must lie wholly inside the screen, as the loop below writes without clipping.
        // The sums are 64-bit so they cannot overflow.
        bool ok = map && d.Width >= 0 && d.Height >= 0 && d.Left >= 0 && d.Top >= 0 &&
                  int64_t(d.Left) + d.Width <= gif->SWidth &&
                  int64_t(d.Top) + d.Height <= gif->SHeight && frame.RasterBits;
        for (int y = 0; ok && y < d.Height; ++y) {
            auto* out = reinterpret_cast<uint32_t*>(dst + size_t(d.Top + y) * stride) + d.Left;
            for (int x = 0; x < d.Width; ++x) {
                int index = frame.RasterBits[size_t(y) * d.Width + x];
                // An index beyond the colour table is treated like the transparent one: the pixel
                // stays clear.
                if (index == transparent || index >= map->ColorCount) continue;
                const GifColorType& c = map->Colors[index];
                out[x] = 0xFF000000u | (uint32_t(c.Red) << 16) | (uint32_t(c.Green) << 8) | c.Blue;
            }
        }
        cairo_surface_mark_dirty(s);
        image->decoded_ = true;
        if (ok)
            result = image;
        else
            RC_LOGW("Image::fromGif first frame lies outside the screen (%zu bytes)", bytes.size());
    }
    // Frees the saved frames and colour tables, so it must follow the last use of frame and map.
    DGifCloseFile(gif, &error);
    return result;
}

namespace {

// Paints one frame's pixels over the canvas (ARGB32), clipped to it; the
// transparent index leaves what is under it.
void composeFrame(const GifFileType* gif, const SavedImage& frame, int transparent,
                  cairo_surface_t* canvas) {
    const GifImageDesc& d = frame.ImageDesc;
    const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
    if (!map || !frame.RasterBits || d.Width <= 0 || d.Height <= 0) return;
    unsigned char* dst = cairo_image_surface_get_data(canvas);
    int stride = cairo_image_surface_get_stride(canvas);
    for (int y = 0; y < d.Height; ++y) {
        // Unlike decodeGif, a frame reaching past the screen is cut, not refused: 10 columns from
        // Left 95 on a screen 100 wide draw only columns 95 to 99.
        int64_t cy = int64_t(d.Top) + y;
        if (cy < 0 || cy >= gif->SHeight) continue;
        auto* out = reinterpret_cast<uint32_t*>(dst + size_t(cy) * stride);
        for (int x = 0; x < d.Width; ++x) {
            int64_t cx = int64_t(d.Left) + x;
            if (cx < 0 || cx >= gif->SWidth) continue;
            int index = frame.RasterBits[size_t(y) * size_t(d.Width) + size_t(x)];
            if (index == transparent || index >= map->ColorCount) continue;
            const GifColorType& c = map->Colors[index];
            out[cx] = 0xFF000000u | (uint32_t(c.Red) << 16) | (uint32_t(c.Green) << 8) | c.Blue;
        }
    }
}

// Sets the part of the frame's rectangle that lies on the screen to transparent. With Left 95,
// Width 10 and a screen 100 wide, x0 is 95 and x1 is 100, so 20 bytes a row are cleared.
void clearRect(const GifFileType* gif, const GifImageDesc& d, cairo_surface_t* canvas) {
    unsigned char* dst = cairo_image_surface_get_data(canvas);
    int stride = cairo_image_surface_get_stride(canvas);
    int64_t x0 = std::max<int64_t>(0, d.Left), y0 = std::max<int64_t>(0, d.Top);
    int64_t x1 = std::min<int64_t>(gif->SWidth, int64_t(d.Left) + d.Width);
    int64_t y1 = std::min<int64_t>(gif->SHeight, int64_t(d.Top) + d.Height);
    for (int64_t y = y0; y < y1; ++y)
        std::memset(dst + size_t(y) * stride + size_t(x0) * 4, 0,
                    size_t(std::max<int64_t>(0, x1 - x0)) * 4);
}

// One memcpy is enough because both surfaces have the same width and format and so the same
// stride.
std::shared_ptr<Image> copyOf(const Image& image) {
    auto out = Image::create(image.pixelWidth(), image.pixelHeight());
    cairo_surface_flush(image.surface());
    std::memcpy(cairo_image_surface_get_data(out->surface()),
                cairo_image_surface_get_data(image.surface()),
                size_t(cairo_image_surface_get_stride(image.surface())) * image.pixelHeight());
    cairo_surface_mark_dirty(out->surface());
    return out;
}

}  // namespace

// Plays the frames onto one running canvas and stores a full copy after each, so every result is a
// complete picture that can be shown alone. Failure gives an empty vector.
std::vector<ImageFrame> decodeGifFrames(const std::vector<uint8_t>& bytes) {
    std::vector<ImageFrame> frames;
    if (bytes.size() < 6 || (std::memcmp(bytes.data(), "GIF87a", 6) != 0 &&
                             std::memcmp(bytes.data(), "GIF89a", 6) != 0)) {
        RC_LOGW("decodeGifFrames not GIF data (%zu bytes)", bytes.size());
        return frames;
    }
    // The frames' indices are all read into memory: their declared sizes
    // are checked first.
    std::optional<PictureHeader> header = readPictureHeader(bytes.data(), bytes.size());
    if (!header || !Image::admits(*header, Image::kMaxPixels, "decodeGifFrames")) return frames;
    GifReader reader{&bytes};
    int error = 0;
    GifFileType* gif = DGifOpen(&reader, readGif, &error);
    if (!gif) {
        RC_LOGW("decodeGifFrames cannot open GIF data (error %d)", error);
        return frames;
    }
    if (DGifSlurp(gif) != GIF_OK || gif->ImageCount < 1 || gif->SWidth <= 0 || gif->SHeight <= 0 ||
        gif->SWidth > Image::kMaxSide || gif->SHeight > Image::kMaxSide) {
        RC_LOGW("decodeGifFrames bad GIF data (%zu bytes)", bytes.size());
        DGifCloseFile(gif, &error);
        return frames;
    }
    size_t count = size_t(gif->ImageCount);
    int64_t pixels = int64_t(gif->SWidth) * gif->SHeight;
    // Each kept frame costs a whole screen of pixels, whatever its own size, so the budget is
    // divided by the screen area. At least one frame is allowed; pixels is above zero after the
    // check above.
    size_t byPixels = size_t(std::max<int64_t>(1, kMaxGifFramePixels / pixels));
    size_t keep = std::min({count, kMaxGifFrames, byPixels});
    if (keep < count)
        RC_LOGW("decodeGifFrames keeps %zu of %zu frames of %dx%d", keep, count, gif->SWidth,
                gif->SHeight);
    // The canvas starts transparent (the background colour is not painted,
    // as browsers and the platform's image source do).
    auto canvas = Image::create(gif->SWidth, gif->SHeight);
    cairo_surface_t* s = canvas->surface();
    cairo_surface_flush(s);
    for (size_t i = 0; i < keep; ++i) {
        const SavedImage& frame = gif->SavedImages[i];
        // These values stand for a frame without a control block, which is why the call's result
        // is ignored.
        GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
        DGifSavedExtensionToGCB(gif, int(i), &gcb);
        std::shared_ptr<Image> before;
        // Must be taken before the frame is painted, as it is what the canvas returns to
        // afterwards.
        if (gcb.DisposalMode == DISPOSE_PREVIOUS) before = copyOf(*canvas);
        composeFrame(gif, frame, gcb.TransparentColor, s);
        cairo_surface_mark_dirty(s);
        // A copy is stored because the canvas goes on changing. DelayTime is in hundredths of a
        // second: 25 gives 0.25, unless kMinimumFrameDelay is larger.
        frames.push_back({copyOf(*canvas), std::max(kMinimumFrameDelay, gcb.DelayTime / 100.0)});
        cairo_surface_flush(s);
        // Disposal comes after the frame is stored and affects only what the next frame is painted
        // over.
        if (gcb.DisposalMode == DISPOSE_BACKGROUND) {
            clearRect(gif, frame.ImageDesc, s);
        } else if (gcb.DisposalMode == DISPOSE_PREVIOUS && before) {
            // Replacing canvas releases the old surface, so s must be fetched again before the
            // next turn.
            canvas = before;
            s = canvas->surface();
            cairo_surface_flush(s);
        }
    }
    DGifCloseFile(gif, &error);
    return frames;
}

// A still picture becomes a single frame with delay 0, which is not raised to kMinimumFrameDelay.
// Data that cannot be decoded gives an empty vector.
std::vector<ImageFrame> imageFramesFromData(const std::vector<uint8_t>& bytes) {
    if (bytes.size() >= 3 && std::memcmp(bytes.data(), "GIF", 3) == 0)
        return decodeGifFrames(bytes);
    ImagePtr still = Image::fromData(bytes);
    if (!still) return {};
    return {{still, 0}};
}

}  // namespace gfx
