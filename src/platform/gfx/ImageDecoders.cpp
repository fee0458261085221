// JPEG and GIF decoding for downloaded pictures (GIF: the first frame only).
#include <gif_lib.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

// jpeglib.h needs FILE declared first.
#include <jpeglib.h>

#include "platform/foundation/Log.h"
#include "platform/gfx/Image.h"

namespace gfx {

namespace {

struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

void jpegFail(j_common_ptr info) {
    auto* err = reinterpret_cast<JpegError*>(info->err);
    std::longjmp(err->jump, 1);
}

void jpegQuiet(j_common_ptr, int) {}

}  // namespace

ImagePtr Image::fromJpeg(const std::vector<uint8_t>& bytes) {
    jpeg_decompress_struct info;
    JpegError err;
    info.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegFail;
    err.mgr.emit_message = jpegQuiet;
    // Everything the jump can skip lives outside this frame's locals that
    // change after setjmp.
    std::shared_ptr<Image> image;
    std::vector<uint8_t> row;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&info);
        RC_LOGW("Image::fromJpeg bad JPEG data (%zu bytes)", bytes.size());
        return nullptr;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    if (info.image_width == 0 || info.image_height == 0 || info.image_width > kMaxSide ||
        info.image_height > kMaxSide) {
        RC_LOGW("Image::fromJpeg bad size %ux%u", info.image_width, info.image_height);
        jpeg_destroy_decompress(&info);
        return nullptr;
    }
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
        unsigned y = info.output_scanline;
        jpeg_read_scanlines(&info, rows, 1);
        auto* out = reinterpret_cast<uint32_t*>(dst + size_t(y) * stride);
        for (unsigned x = 0; x < info.output_width; ++x)
            out[x] = 0xFF000000u | (uint32_t(row[x * 3]) << 16) | (uint32_t(row[x * 3 + 1]) << 8) |
                     row[x * 3 + 2];
    }
    cairo_surface_mark_dirty(s);
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return image;
}

namespace {

struct GifReader {
    const std::vector<uint8_t>* bytes;
    size_t at = 0;
};

int readGif(GifFileType* gif, GifByteType* out, int length) {
    auto* r = static_cast<GifReader*>(gif->UserData);
    size_t n = std::min(size_t(std::max(length, 0)), r->bytes->size() - r->at);
    std::memcpy(out, r->bytes->data() + r->at, n);
    r->at += n;
    return int(n);
}

}  // namespace

ImagePtr Image::fromGif(const std::vector<uint8_t>& bytes) {
    GifReader reader{&bytes};
    int error = 0;
    GifFileType* gif = DGifOpen(&reader, readGif, &error);
    if (!gif) {
        RC_LOGW("Image::fromGif cannot open GIF data (error %d)", error);
        return nullptr;
    }
    ImagePtr result;
    if (DGifSlurp(gif) != GIF_OK || gif->ImageCount < 1 || gif->SWidth <= 0 || gif->SHeight <= 0 ||
        gif->SWidth > kMaxSide || gif->SHeight > kMaxSide) {
        RC_LOGW("Image::fromGif bad GIF data (%zu bytes)", bytes.size());
    } else {
        const SavedImage& frame = gif->SavedImages[0];
        const GifImageDesc& d = frame.ImageDesc;
        const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
        int transparent = -1;
        GraphicsControlBlock gcb;
        if (DGifSavedExtensionToGCB(gif, 0, &gcb) == GIF_OK) transparent = gcb.TransparentColor;
        auto image = create(gif->SWidth, gif->SHeight);
        cairo_surface_t* s = image->surface();
        cairo_surface_flush(s);
        unsigned char* dst = cairo_image_surface_get_data(s);
        int stride = cairo_image_surface_get_stride(s);
        bool ok = map && d.Width >= 0 && d.Height >= 0 && d.Left >= 0 && d.Top >= 0 &&
                  int64_t(d.Left) + d.Width <= gif->SWidth &&
                  int64_t(d.Top) + d.Height <= gif->SHeight && frame.RasterBits;
        for (int y = 0; ok && y < d.Height; ++y) {
            auto* out = reinterpret_cast<uint32_t*>(dst + size_t(d.Top + y) * stride) + d.Left;
            for (int x = 0; x < d.Width; ++x) {
                int index = frame.RasterBits[size_t(y) * d.Width + x];
                if (index == transparent || index >= map->ColorCount) continue;
                const GifColorType& c = map->Colors[index];
                out[x] = 0xFF000000u | (uint32_t(c.Red) << 16) | (uint32_t(c.Green) << 8) | c.Blue;
            }
        }
        cairo_surface_mark_dirty(s);
        if (ok)
            result = image;
        else
            RC_LOGW("Image::fromGif first frame lies outside the screen (%zu bytes)", bytes.size());
    }
    DGifCloseFile(gif, &error);
    return result;
}

}  // namespace gfx
