#include "platform/gfx/PictureHeader.h"

#include <algorithm>
#include <cstring>

namespace gfx {

namespace {

uint32_t bigEndian32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

uint32_t bigEndian16(const uint8_t* p) {
    return (uint32_t(p[0]) << 8) | p[1];
}

uint32_t littleEndian16(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8);
}

std::optional<PictureHeader> pngHeader(const uint8_t* data, size_t size) {
    // Signature, then the first chunk, which must be IHDR: length, type,
    // width and height as 32-bit big-endian numbers.
    if (size < 24 || std::memcmp(data + 12, "IHDR", 4) != 0) return std::nullopt;
    PictureHeader h;
    h.format = PictureFormat::Png;
    h.width = bigEndian32(data + 16);
    h.height = bigEndian32(data + 20);
    return h;
}

bool isStartOfFrame(uint8_t marker) {
    // SOF0-SOF15 except DHT (C4), JPG (C8) and DAC (CC).
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

std::optional<PictureHeader> jpegHeader(const uint8_t* data, size_t size) {
    size_t at = 2;
    while (at < size) {
        if (data[at] != 0xFF) return std::nullopt;
        while (at < size && data[at] == 0xFF) ++at;  // fill bytes
        if (at >= size) return std::nullopt;
        const uint8_t marker = data[at++];
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;  // no length
        // The image's data or its end before any frame: no size.
        if (marker == 0xDA || marker == 0xD9) return std::nullopt;
        if (size - at < 2) return std::nullopt;
        const size_t length = bigEndian16(data + at);
        if (length < 2 || size - at < length) return std::nullopt;
        if (isStartOfFrame(marker)) {
            // Precision, height, width.
            if (length < 7) return std::nullopt;
            PictureHeader h;
            h.format = PictureFormat::Jpeg;
            h.height = bigEndian16(data + at + 3);
            h.width = bigEndian16(data + at + 5);
            return h;
        }
        at += length;
    }
    return std::nullopt;
}

// Skips a run of sub-blocks (a length byte, that many bytes, until a zero
// length); false when the data ends first.
bool skipSubBlocks(const uint8_t* data, size_t size, size_t& at) {
    while (at < size) {
        const size_t n = data[at++];
        if (n == 0) return true;
        if (size - at < n) return false;
        at += n;
    }
    return false;
}

std::optional<PictureHeader> gifHeader(const uint8_t* data, size_t size) {
    if (size < 13) return std::nullopt;
    PictureHeader h;
    h.format = PictureFormat::Gif;
    h.width = littleEndian16(data + 6);
    h.height = littleEndian16(data + 8);
    h.frames = 0;
    size_t at = 13;
    const uint8_t packed = data[10];
    if (packed & 0x80) at += size_t(3) << ((packed & 7) + 1);
    if (at > size) return std::nullopt;
    while (at < size) {
        const uint8_t block = data[at++];
        if (block == 0x3B) break;  // trailer
        if (block == 0x21) {
            if (at >= size) break;
            ++at;  // label
            if (!skipSubBlocks(data, size, at)) break;
        } else if (block == 0x2C) {
            if (size - at < 9) break;
            const int64_t w = littleEndian16(data + at + 4);
            const int64_t hh = littleEndian16(data + at + 6);
            const uint8_t flags = data[at + 8];
            at += 9;
            ++h.frames;
            h.largestFrameSide = std::max({h.largestFrameSide, w, hh});
            h.framePixels += w * hh;
            if (flags & 0x80) at += size_t(3) << ((flags & 7) + 1);
            if (at >= size) break;
            ++at;  // the LZW code size
            if (!skipSubBlocks(data, size, at)) break;
        } else {
            break;  // not a block of the format: the decoder stops here too
        }
    }
    if (h.frames == 0) return std::nullopt;
    return h;
}

}  // namespace

std::optional<PictureHeader> readPictureHeader(const uint8_t* data, size_t size) {
    if (!data) return std::nullopt;
    if (size >= 6 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0))
        return gifHeader(data, size);
    std::optional<PictureHeader> h;
    if (size >= 8 && std::memcmp(data, "\x89PNG\r\n\x1a\n", 8) == 0)
        h = pngHeader(data, size);
    else if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF)
        h = jpegHeader(data, size);
    if (h) {
        h->largestFrameSide = std::max(h->width, h->height);
        h->framePixels = h->width * h->height;
    }
    return h;
}

}  // namespace gfx
