/*
 * Decodes picture bytes into Cairo surfaces, keeps ready-made copies for drawing, and slices and
 * compares pictures. The public decoders read the header first and pass it to admits(), so an
 * oversized picture is turned away before its pixels are decoded. An Image owns one reference to
 * its surface; stretchable() and named() make new images on the same pixels. scaledSurface() and
 * keptDrawing() fill caches guarded by scaledMutex_ and return a reference that the caller must
 * release.
 */
#include "platform/gfx/Image.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/foundation/Log.h"
#include "platform/gfx/AnimatedImage.h"

namespace gfx {

// Takes over the caller's reference to the surface, which the destructor gives back; a surface
// already owned elsewhere must be referenced before it is passed in.
Image::Image(cairo_surface_t* surface, int width, int height)
    : surface_(surface), width_(width), height_(height) {}

Image::~Image() {
    cairo_surface_destroy(surface_);
    platform::MutexLock lock(scaledMutex_);
    if (scaled_) cairo_surface_destroy(scaled_);
    for (KeptDrawing& k : kept_)
        if (k.surface) cairo_surface_destroy(k.surface);
}

// Returns the drawing kept under key, or runs draw on a clear surface of the key's size and keeps
// the result. Null means the image is not marked decoded, the size is out of range or the surface
// could not be made. draw runs with scaledMutex_ held, so other threads wanting a copy of this
// image wait for it.
cairo_surface_t* Image::keptDrawing(const DrawingKey& key,
                                    const std::function<void(cairo_t*)>& draw) const {
    // No drawing larger than the window.
    constexpr int64_t kMaxPixels = int64_t(1024) * 768;
    if (!decoded_ || key.width <= 0 || key.height <= 0 || key.width > kMaxSide ||
        key.height > kMaxSide || int64_t(key.width) * key.height > kMaxPixels)
        return nullptr;
    platform::MutexLock lock(scaledMutex_);
    // Serves as a clock: the entry with the smallest stamp is the least recently used.
    ++keptUse_;
    auto find = [&key](std::vector<KeptDrawing>& list) {
        return std::find_if(list.begin(), list.end(),
                            [&key](const KeptDrawing& k) { return k.key == key; });
    };
    auto oldest = [](std::vector<KeptDrawing>& list) {
        return std::min_element(
            list.begin(), list.end(),
            [](const KeptDrawing& a, const KeptDrawing& b) { return a.used < b.used; });
    };
    if (auto k = find(kept_); k != kept_.end()) {
        k->used = keptUse_;
        return cairo_surface_reference(k->surface);
    }
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, key.width, key.height);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    cairo_t* cr = cairo_create(s);
    draw(cr);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    // Until the list is full a new drawing is added; after that it replaces the least recently
    // used one. A caller still holding the replaced surface keeps it alive through its own
    // reference.
    if (kept_.size() < size_t(kKeptDrawings)) {
        kept_.push_back({key, s, keptUse_});
    } else {
        auto k = oldest(kept_);
        cairo_surface_destroy(k->surface);
        *k = {key, s, keptUse_};
    }
    return cairo_surface_reference(s);
}

// Keeps a single scaled copy: the same size again returns it, another size replaces it, so two
// sizes asked for in turn are drawn anew each time. Null under the same conditions as
// keptDrawing(), with a larger pixel limit.
cairo_surface_t* Image::scaledSurface(int width, int height) const {
    // A copy as large as the window or so at most.
    constexpr int64_t kMaxPixels = int64_t(2048) * 2048;
    if (!decoded_ || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide ||
        int64_t(width) * height > kMaxPixels)
        return nullptr;
    platform::MutexLock lock(scaledMutex_);
    if (scaled_ && cairo_image_surface_get_width(scaled_) == width &&
        cairo_image_surface_get_height(scaled_) == height)
        return cairo_surface_reference(scaled_);
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    // Sampled as a scaled draw samples it: each pixel's centre mapped back
    // into the picture, bilinear, edges padded; onto clear, so that drawing
    // the copy at whole pixels gives what the scaled draw gives.
    cairo_t* cr = cairo_create(s);
    // The scale has to come before the source, as Cairo ties the pattern to the transform in force
    // when it is set. A picture 100 wide in a copy 50 wide gets 0.5.
    cairo_scale(cr, double(width) / width_, double(height) / height_);
    cairo_set_source_surface(cr, surface_, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    if (scaled_) cairo_surface_destroy(scaled_);
    scaled_ = s;
    return cairo_surface_reference(s);
}

std::shared_ptr<Image> Image::create(int width, int height) {
    width = std::clamp(width, 1, kMaxSide);
    height = std::clamp(height, 1, kMaxSide);
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    return std::shared_ptr<Image>(new Image(s, width, height));
}

ImagePtr Image::fromFile(const std::string& path, int64_t maxPixels) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return nullptr;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    ImagePtr image = fromData(bytes, maxPixels);
    if (!image) RC_LOGW("Image::fromFile cannot decode %s", path.c_str());
    return image;
}

// The sides are checked first, which keeps the product below from overflowing. A GIF has a further
// limit on framePixels, since a small canvas can carry many frames.
bool Image::admits(const PictureHeader& h, int64_t maxPixels, const char* who) {
    if (h.width <= 0 || h.height <= 0 || h.width > kMaxSide || h.height > kMaxSide ||
        h.largestFrameSide > kMaxSide) {
        RC_LOGW("%s picture size %lldx%lld refused", who, static_cast<long long>(h.width),
                static_cast<long long>(h.height));
        return false;
    }
    if (h.width * h.height > maxPixels) {
        RC_LOGW("%s picture of %lldx%lld is over the limit of %lld pixels", who,
                static_cast<long long>(h.width), static_cast<long long>(h.height),
                static_cast<long long>(maxPixels));
        return false;
    }
    if (h.format == PictureFormat::Gif && h.framePixels > kMaxGifFramePixels) {
        RC_LOGW("%s GIF of %lld frames holds %lld pixels, refused", who,
                static_cast<long long>(h.frames), static_cast<long long>(h.framePixels));
        return false;
    }
    return true;
}

namespace {

// The header when the data is a picture the limit admits.
std::optional<PictureHeader> admitted(const std::vector<uint8_t>& bytes, int64_t maxPixels,
                                      const char* who) {
    std::optional<PictureHeader> h = readPictureHeader(bytes.data(), bytes.size());
    if (!h) {
        RC_LOGW("%s no picture header (%zu bytes)", who, bytes.size());
        return std::nullopt;
    }
    if (!Image::admits(*h, maxPixels, who)) return std::nullopt;
    return h;
}

}  // namespace

ImagePtr Image::fromData(const std::vector<uint8_t>& bytes, int64_t maxPixels) {
    std::optional<PictureHeader> h = admitted(bytes, maxPixels, "Image::fromData");
    if (!h) return nullptr;
    switch (h->format) {
        case PictureFormat::Png:
            return decodePng(bytes);
        case PictureFormat::Jpeg:
            return decodeJpeg(bytes);
        case PictureFormat::Gif:
            return decodeGif(bytes);
    }
    return nullptr;
}

// Accepts PNG only: another format that passes the header check still gives null. fromJpeg and
// fromGif apply the same rule to theirs.
ImagePtr Image::fromPng(const std::vector<uint8_t>& bytes) {
    auto h = admitted(bytes, kMaxPixels, "Image::fromPng");
    return h && h->format == PictureFormat::Png ? decodePng(bytes) : nullptr;
}

ImagePtr Image::fromJpeg(const std::vector<uint8_t>& bytes) {
    auto h = admitted(bytes, kMaxPixels, "Image::fromJpeg");
    return h && h->format == PictureFormat::Jpeg ? decodeJpeg(bytes) : nullptr;
}

ImagePtr Image::fromGif(const std::vector<uint8_t>& bytes) {
    auto h = admitted(bytes, kMaxPixels, "Image::fromGif");
    return h && h->format == PictureFormat::Gif ? decodeGif(bytes) : nullptr;
}

// Counts the picture's own surface with its row padding, not the scaled or kept copies.
int64_t Image::byteCount() const {
    return int64_t(cairo_image_surface_get_stride(surface_)) * height_;
}

namespace {

struct PngReader {
    const std::vector<uint8_t>* bytes;
    size_t at = 0;
};

cairo_status_t readPng(void* closure, unsigned char* data, unsigned int length) {
    auto* r = static_cast<PngReader*>(closure);
    // Cairo asks for an exact count, so a short remainder is an error, not a partial read: at 8 of
    // 10 bytes, a request for 4 fails. As at never passes the end, the subtraction cannot wrap
    // round.
    if (r->bytes->size() - r->at < length) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, r->bytes->data() + r->at, length);
    r->at += length;
    return CAIRO_STATUS_SUCCESS;
}

cairo_status_t writeVector(void* closure, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<std::vector<uint8_t>*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

ImagePtr Image::decodePng(const std::vector<uint8_t>& bytes) {
    PngReader reader{&bytes};
    cairo_surface_t* s = cairo_image_surface_create_from_png_stream(readPng, &reader);
    // On failure Cairo returns an error surface instead of null, so the status has to be asked,
    // and the surface is still destroyed.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        RC_LOGW("Image::fromPng bad PNG data (%zu bytes)", bytes.size());
        cairo_surface_destroy(s);
        return nullptr;
    }
    int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    if (w > kMaxSide || h > kMaxSide) {
        RC_LOGW("Image::fromPng picture too large (%dx%d)", w, h);
        cairo_surface_destroy(s);
        return nullptr;
    }
    if (cairo_image_surface_get_format(s) != CAIRO_FORMAT_ARGB32) {
        // Keep one pixel format everywhere: copy RGB24 and A8 pictures over.
        cairo_surface_t* argb = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cairo_t* cr = cairo_create(argb);
        cairo_set_source_surface(cr, s, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_destroy(s);
        s = argb;
    }
    auto image = std::shared_ptr<Image>(new Image(s, w, h));
    // Lets scaledSurface() and keptDrawing() keep copies of this image; both return null without
    // it.
    image->decoded_ = true;
    return image;
}

// Packs count pixels of three bytes R, G, B into words 0x00RRGGBB and ORs fill into each; a fill
// of 0xFF000000 makes them opaque. src and dst must not overlap.
void rgb24ToXrgb32(const uint8_t* __restrict src, uint32_t* __restrict dst, int count,
                   uint32_t fill) {
    int x = 0;
    if constexpr (std::endian::native == std::endian::little) {
        // A pixel's three bytes and the next one's first as one word, turned
        // round: R, G, B land in their places. The last pixel has no next one.
        for (; x + 1 < count; ++x) {
            // Bytes 11 22 33 44 (hex) load as 0x44332211, turn to 0x11223344 and shift to
            // 0x00112233, which drops the next pixel's byte.
            uint32_t w;
            std::memcpy(&w, src + size_t(x) * 3, sizeof w);
            dst[x] = (__builtin_bswap32(w) >> 8) | fill;
        }
    }
    // Takes the last pixel, where a four-byte load would read past the data, or the whole row on a
    // big-endian machine.
    for (; x < count; ++x) {
        const uint8_t* p = src + size_t(x) * 3;
        dst[x] = fill | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    }
}

ImagePtr Image::fromRGB24(const uint8_t* data, size_t length, int width, int height,
                          bool bottomUp) {
    if (!data || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide ||
        length < size_t(width) * size_t(height) * 3) {
        RC_LOGW("Image::fromRGB24 %zu bytes do not hold %dx%d", length, width, height);
        return nullptr;
    }
    auto image = create(width, height);
    image->assignRGB24(data, length, width, height, bottomUp);
    return image;
}

bool Image::assignRGB24(const uint8_t* data, size_t length, int width, int height, bool bottomUp) {
    return assignRGB24(data, length, width, height, bottomUp, 0, 0, width, height);
}

// Overwrites pixels in place from a full-size RGB picture, but only inside x0..x1 and y0..y1, ends
// excluded. The box counts rows from the top even when the data is bottom up. Images that share
// the surface, as those from named() do, show the change too. False, with nothing written, for
// another size, short data or an image with caps.
bool Image::assignRGB24(const uint8_t* data, size_t length, int width, int height, bool bottomUp,
                        int x0, int y0, int x1, int y1) {
    if (!data || width != width_ || height != height_ || leftCap_ || topCap_ ||
        length < size_t(width) * size_t(height) * 3)
        return false;
    // An upper bound is never clamped below its lower one, so a reversed box such as 8..5 becomes
    // the empty 8..8 and nothing is copied.
    x0 = std::clamp(x0, 0, width), x1 = std::clamp(x1, x0, width);
    y0 = std::clamp(y0, 0, height), y1 = std::clamp(y1, y0, height);
    cairo_surface_t* s = surface_;
    // Direct access is framed by a flush before and a dirty mark after; without them Cairo may go
    // on using stale pixels.
    cairo_surface_flush(s);
    unsigned char* dst = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    for (int y = y0; y < y1; ++y) {
        // With height 10 and bottomUp, row 2 comes from source row 7.
        const uint8_t* src =
            data + (size_t(bottomUp ? height - 1 - y : y) * size_t(width) + size_t(x0)) * 3;
        auto* row = reinterpret_cast<uint32_t*>(dst + size_t(y) * stride);
        rgb24ToXrgb32(src, row + x0, x1 - x0, 0xFF000000u);
    }
    cairo_surface_mark_dirty_rectangle(s, x0, y0, x1 - x0, y1 - y0);
    return true;
}

// Caps are cut to at most size - 1, which leaves the one-pixel band that sliceImage() stretches: a
// cap of 12 on a width of 10 becomes 9. The new image does not take over the scaled or kept
// copies.
ImagePtr Image::stretchable(int leftCapWidth, int topCapHeight) const {
    cairo_surface_reference(surface_);
    auto copy = std::shared_ptr<Image>(new Image(surface_, width_, height_));
    copy->leftCap_ = std::clamp(leftCapWidth, 0, width_ - 1);
    copy->topCap_ = std::clamp(topCapHeight, 0, height_ - 1);
    copy->name_ = name_;
    copy->decoded_ = decoded_;
    return copy;
}

ImagePtr Image::named(const std::string& name) const {
    cairo_surface_reference(surface_);
    auto copy = std::shared_ptr<Image>(new Image(surface_, width_, height_));
    copy->leftCap_ = leftCap_;
    copy->topCap_ = topCap_;
    copy->name_ = name;
    copy->decoded_ = decoded_;
    return copy;
}

// The surface holds colours multiplied by alpha, so each is divided by it: red 64 at alpha 128
// gives 0.5. Points outside the picture are clear, and so is alpha 0, which also avoids dividing
// by zero.
Color Image::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return Color::clear();
    cairo_surface_flush(surface_);
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    int stride = cairo_image_surface_get_stride(surface_);
    uint32_t p = reinterpret_cast<const uint32_t*>(data + size_t(y) * stride)[x];
    double a = (p >> 24) / 255.0;
    if (a == 0) return Color::clear();
    auto c = [a](uint32_t v) { return std::min(1.0, (v & 0xFF) / 255.0 / a); };
    return {c(p >> 16), c(p >> 8), c(p), a};
}

bool Image::writePng(const std::string& path) const {
    return cairo_surface_write_to_png(surface_, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

std::vector<uint8_t> Image::pngBytes() const {
    std::vector<uint8_t> out;
    cairo_surface_write_to_png_stream(surface_, writeVector, &out);
    return out;
}

// Pairs source boxes with target boxes, row by row: one when there are no caps, up to nine with
// both. Boxes without area are left out, so an empty dest gives an empty list.
std::vector<ImageSlice> sliceImage(const Image& image, const Rect& dest) {
    const double w = image.pixelWidth(), h = image.pixelHeight();
    // Columns (and rows): the caps keep their size, the 1-pixel band between
    // them takes up the rest; with cap 0 the axis scales whole.
    struct Band {
        double src0, src1, dst0, dst1;
    };
    auto bands = [](double size, int cap, double d0, double dsize) {
        std::vector<Band> out;
        if (cap <= 0) {
            out.push_back({0, size, d0, d0 + dsize});
            return out;
        }
        double lead = cap, trail = size - cap - 1;
        // The caps shrink together when dest is too small for both. Width 21 with cap 10 has lead
        // and trail 10: into 50 they keep 10 each and the middle gets 30; into 10, k is 0.5, each
        // gets 5 and there is no middle.
        double k = (lead + trail > dsize && lead + trail > 0) ? dsize / (lead + trail) : 1.0;
        double mid = std::max(0.0, dsize - (lead + trail) * k);
        out.push_back({0, lead, d0, d0 + lead * k});
        if (mid > 0) out.push_back({lead, lead + 1, d0 + lead * k, d0 + lead * k + mid});
        if (trail > 0) out.push_back({lead + 1, size, d0 + lead * k + mid, d0 + dsize});
        return out;
    };
    std::vector<ImageSlice> slices;
    for (const Band& row : bands(h, image.topCapHeight(), dest.y(), dest.height()))
        for (const Band& col : bands(w, image.leftCapWidth(), dest.x(), dest.width())) {
            if (col.dst1 <= col.dst0 || row.dst1 <= row.dst0) continue;
            slices.push_back({{col.src0, row.src0, col.src1 - col.src0, row.src1 - row.src0},
                              {col.dst0, row.dst0, col.dst1 - col.dst0, row.dst1 - row.dst0}});
        }
    return slices;
}

// Compares the stored bytes, so colours are seen multiplied by alpha. The mean takes in
// differences of any size, while a pixel counts as differing only when its worst channel is over
// the tolerance. With tolerance 2, differences of 0, 0, 3 and 1 make one differing pixel and add 4
// to the total.
ImageDiff compareImages(const Image& a, const Image& b, int tolerance) {
    ImageDiff diff;
    if (a.pixelWidth() != b.pixelWidth() || a.pixelHeight() != b.pixelHeight()) {
        // Unequal sizes get the largest possible mean, and the larger width times the larger
        // height as differing pixels: 10x20 against 20x10 gives 400.
        diff.meanDifference = 255;
        diff.differingPixels = int64_t(std::max(a.pixelWidth(), b.pixelWidth())) *
                               std::max(a.pixelHeight(), b.pixelHeight());
        return diff;
    }
    cairo_surface_flush(a.surface());
    cairo_surface_flush(b.surface());
    const unsigned char* pa = cairo_image_surface_get_data(a.surface());
    const unsigned char* pb = cairo_image_surface_get_data(b.surface());
    int sa = cairo_image_surface_get_stride(a.surface());
    int sb = cairo_image_surface_get_stride(b.surface());
    double total = 0;
    for (int y = 0; y < a.pixelHeight(); ++y)
        for (int x = 0; x < a.pixelWidth(); ++x) {
            const unsigned char* qa = pa + size_t(y) * sa + x * 4;
            const unsigned char* qb = pb + size_t(y) * sb + x * 4;
            int worst = 0;
            for (int c = 0; c < 4; ++c) {
                int d = std::abs(int(qa[c]) - int(qb[c]));
                total += d;
                worst = std::max(worst, d);
            }
            if (worst > tolerance) ++diff.differingPixels;
        }
    // Divides by the number of channel values, four per pixel, so the mean lies in 0..255.
    diff.meanDifference = total / (4.0 * a.pixelWidth() * a.pixelHeight());
    return diff;
}

}  // namespace gfx
