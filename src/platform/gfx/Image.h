// A picture in memory: a Cairo ARGB32 (premultiplied) surface with its name
// and, once made stretchable, its caps. Immutable after creation; pictures
// made stretchable share the pixels of their source.
//
// Decoders: PNG through Cairo, JPEG through libjpeg-turbo, GIF (first frame)
// through giflib. Every decoder checks the sizes it is given and answers
// nullptr with a log line for bad input.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Mutex.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/Geometry.h"
#include "platform/gfx/PictureHeader.h"

namespace gfx {

class Image;
using ImagePtr = std::shared_ptr<const Image>;

class Image {
  public:
    // Largest side accepted from a decoder (a guard against hostile headers).
    static constexpr int kMaxSide = 8192;
    // Pixels accepted when the caller sets no lower limit.
    static constexpr int64_t kMaxPixels = int64_t(kMaxSide) * kMaxSide;

    // A transparent picture of that size (at least 1x1).
    static std::shared_ptr<Image> create(int width, int height);
    static ImagePtr fromFile(const std::string& path, int64_t maxPixels = kMaxPixels);
    // Sniffs PNG, JPEG or GIF from the first bytes. The size the header
    // declares is checked before anything is decoded: a side over kMaxSide,
    // more than maxPixels, or a GIF whose frames hold more than
    // kMaxGifFramePixels, is refused with a log line.
    static ImagePtr fromData(const std::vector<uint8_t>& bytes, int64_t maxPixels = kMaxPixels);
    // Whether a picture with that header is decoded under that limit; a log
    // line (naming `who`) says why not.
    static bool admits(const PictureHeader& header, int64_t maxPixels, const char* who);
    // The decoders alone (the header is checked against kMaxPixels).
    static ImagePtr fromPng(const std::vector<uint8_t>& bytes);
    static ImagePtr fromJpeg(const std::vector<uint8_t>& bytes);
    static ImagePtr fromGif(const std::vector<uint8_t>& bytes);
    // Packed RGB, 3 bytes a pixel, rows of width*3 bytes; bottomUp when row 0
    // is the bottom of the picture. Null when length < width*height*3.
    static ImagePtr fromRGB24(const uint8_t* data, size_t length, int width, int height,
                              bool bottomUp);
    // The same into this picture's own pixels (a frame of a stream, without
    // a new picture each time); false, with nothing written, when the sizes
    // differ or the bytes are short.
    bool assignRGB24(const uint8_t* data, size_t length, int width, int height, bool bottomUp);
    // The same for the pixels [x0, x1) x [y0, y1) of the picture alone (rows
    // counted from its top), clamped to it; the others keep what they hold.
    bool assignRGB24(const uint8_t* data, size_t length, int width, int height, bool bottomUp,
                     int x0, int y0, int x1, int y1);

    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    int pixelWidth() const { return width_; }
    int pixelHeight() const { return height_; }
    Size size() const { return {double(width_), double(height_)}; }
    cairo_surface_t* surface() const { return surface_; }

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    // The same pixels and caps under another name.
    ImagePtr named(const std::string& name) const;

    // UIKit's stretchable picture: the column at leftCap and the row at topCap
    // stretch, the rest is drawn at its size; a cap of 0 scales that axis whole.
    ImagePtr stretchable(int leftCapWidth, int topCapHeight) const;
    int leftCapWidth() const { return leftCap_; }
    int topCapHeight() const { return topCap_; }
    bool isStretchable() const { return leftCap_ > 0 || topCap_ > 0; }

    // Decoded pictures (and their named and stretchable copies) never change
    // their pixels: drawn whole at another size in device pixels, such a
    // picture is scaled once (scaledSurface) rather than on every draw.
    bool isDecoded() const { return decoded_; }
    // The whole picture at width x height pixels as Cairo draws it scaled to
    // that many whole pixels (bilinear, edge pixels padded), with a
    // reference for the caller; the picture keeps the copy of the last size
    // asked. Null for a picture that is not decoded or a size out of range.
    // Any thread.
    cairo_surface_t* scaledSurface(int width, int height) const EXCLUDES(scaledMutex_);
    // A picture drawn scaled, stretched or between pixels, kept for the next
    // draws alike: where the drawing lands within a pixel (fractionX, Y, 0 to
    // 1), the context's scale and the size drawn (in the context's units)
    // make the key, the box of whole device pixels it touches the surface's
    // size. `draw` paints it onto a clear surface of that size. Every draw of
    // a key, the first too, paints what is kept, so that a picture shows the
    // same pixels wherever and whenever it is drawn there (sampling it again
    // at another device offset may round a level apart). Up to kKeptDrawings
    // drawings a picture (a picture that slides leaves one behind at most),
    // the least recently drawn dropped first; null (the
    // caller draws it itself) for a picture that is not decoded or a box out
    // of range. With a reference for the caller. Any thread.
    struct DrawingKey {
        int width = 0, height = 0;  // the box of device pixels
        double scaleX = 1, scaleY = 1, fractionX = 0, fractionY = 0;
        double drawnWidth = 0, drawnHeight = 0;
        bool operator==(const DrawingKey&) const = default;
    };
    static constexpr int kKeptDrawings = 2;
    cairo_surface_t* keptDrawing(const DrawingKey& key,
                                 const std::function<void(cairo_t*)>& draw) const
        EXCLUDES(scaledMutex_);

    // Unpremultiplied colour of one pixel; clear outside the picture.
    Color pixel(int x, int y) const;
    bool writePng(const std::string& path) const;
    std::vector<uint8_t> pngBytes() const;

    // Bytes of pixels held (shared by the pictures made from this one).
    int64_t byteCount() const;

  private:
    Image(cairo_surface_t* surface, int width, int height);
    static ImagePtr decodePng(const std::vector<uint8_t>& bytes);
    static ImagePtr decodeJpeg(const std::vector<uint8_t>& bytes);
    static ImagePtr decodeGif(const std::vector<uint8_t>& bytes);
    cairo_surface_t* surface_;
    int width_;
    int height_;
    int leftCap_ = 0;
    int topCap_ = 0;
    std::string name_;
    bool decoded_ = false;
    mutable platform::Mutex scaledMutex_;
    mutable cairo_surface_t* scaled_ GUARDED_BY(scaledMutex_) = nullptr;
    struct KeptDrawing {
        DrawingKey key;
        cairo_surface_t* surface = nullptr;
        uint64_t used = 0;
    };
    mutable std::vector<KeptDrawing> kept_ GUARDED_BY(scaledMutex_);
    mutable uint64_t keptUse_ GUARDED_BY(scaledMutex_) = 0;
};

// Packed RGB24 pixels (R, G, B bytes) to 32-bit words 0xAARRGGBB with the
// given alpha bits (fill: 0xFF000000 for opaque ARGB32, 0 for xRGB).
void rgb24ToXrgb32(const uint8_t* src, uint32_t* dst, int count, uint32_t fill);

// One piece of a stretched picture: where it comes from, where it goes.
struct ImageSlice {
    Rect source;
    Rect dest;
};
// The pieces (up to nine) that draw the picture into dest; a picture without
// caps gives one piece. Caps larger than dest shrink in proportion.
std::vector<ImageSlice> sliceImage(const Image& image, const Rect& dest);

// Mean absolute difference per channel (0..255) and the count of pixels that
// differ by more than `tolerance` in any channel. Different sizes: all differ.
struct ImageDiff {
    double meanDifference = 0;
    int64_t differingPixels = 0;
};
ImageDiff compareImages(const Image& a, const Image& b, int tolerance = 0);

}  // namespace gfx
