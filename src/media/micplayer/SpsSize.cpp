/*
 * Works out the cropped picture size from one SPS NAL unit. SpsPictureSize first copies the
 * payload without its emulation prevention bytes, then walks the fields in bitstream order with a
 * BitReader, since each variable-length field must be read to find where the next begins. Read
 * errors are remembered in the reader and checked once before the size is computed, so a truncated
 * unit gives false instead of a wrong size.
 */
#include "media/micplayer/SpsSize.h"

#include <vector>

namespace micplayer {

namespace {

// Holds a reference to the bytes, so the vector must outlive the reader. A failed read clears ok_
// for good and yields 0, which lets callers read many fields and test ok() afterwards.
class BitReader {
  public:
    explicit BitReader(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
    bool ok() const { return ok_; }
    uint32_t bit() {
        if (pos_ >= bytes_.size() * 8) {
            ok_ = false;
            return 0;
        }
        uint32_t b = (bytes_[pos_ / 8] >> (7 - pos_ % 8)) & 1;
        ++pos_;
        return b;
    }
    uint32_t bits(int n) {
        uint32_t v = 0;
        while (n-- > 0) v = (v << 1) | bit();
        return v;
    }
    // Unsigned Exp-Golomb: n zeros, a 1, then n more bits, giving 2^n - 1 plus those bits. The
    // bits 00101 have two zeros and the tail 01, so the result is 3 + 1 = 4. More than 31 zeros
    // fails, which keeps the shift within 32 bits.
    uint32_t ue() {
        int zeros = 0;
        while (bit() == 0) {
            if (!ok_ || ++zeros > 31) {
                ok_ = false;
                return 0;
            }
        }
        return zeros ? ((1u << zeros) - 1 + bits(zeros)) : 0;
    }
    // Maps the unsigned codes 1, 2, 3, 4 to 1, -1, 2, -2.
    int32_t se() {
        uint32_t v = ue();
        return (v & 1) ? int32_t((v + 1) / 2) : -int32_t(v / 2);
    }

  private:
    const std::vector<uint8_t>& bytes_;
    size_t pos_ = 0;
    bool ok_ = true;
};

void SkipScalingList(BitReader& r, int size) {
    int last = 8, next = 8;
    for (int j = 0; j < size && r.ok(); ++j) {
        // Once next is 0 the remaining entries carry no bits, so nothing more may be read for
        // them.
        if (next != 0) next = (last + r.se() + 256) % 256;
        last = next == 0 ? last : next;
    }
}

}  // namespace

bool SpsPictureSize(const uint8_t* sps, size_t length, int* width, int* height) {
    if (length < 4 || (sps[0] & 0x1f) != 7) return false;
    std::vector<uint8_t> rbsp;  // emulation prevention bytes removed
    rbsp.reserve(length);
    for (size_t i = 1; i < length; ++i) {
        // 00 00 03 becomes 00 00. Left in, the 03 would shift every later field by eight bits.
        if (i + 2 < length && sps[i] == 0 && sps[i + 1] == 0 && sps[i + 2] == 3) {
            rbsp.push_back(0);
            rbsp.push_back(0);
            i += 2;
            continue;
        }
        rbsp.push_back(sps[i]);
    }
    BitReader r(rbsp);
    uint32_t profile = r.bits(8);
    r.bits(16);  // constraint flags, level
    r.ue();      // sps id
    uint32_t chromaFormat = 1;
    // Only these profiles carry the chroma and scaling fields; for the others the format stays 1
    // (4:2:0).
    if (profile == 100 || profile == 110 || profile == 122 || profile == 244 || profile == 44 ||
        profile == 83 || profile == 86 || profile == 118 || profile == 128 || profile == 138 ||
        profile == 139 || profile == 134 || profile == 135) {
        chromaFormat = r.ue();
        if (chromaFormat == 3) r.bit();  // separate colour planes
        r.ue();                          // luma bit depth
        r.ue();                          // chroma bit depth
        r.bit();                         // transform bypass
        if (r.bit()) {                   // scaling matrices present
            for (int i = 0; i < (chromaFormat != 3 ? 8 : 12) && r.ok(); ++i)
                if (r.bit()) SkipScalingList(r, i < 6 ? 16 : 64);
        }
    }
    r.ue();  // log2 max frame num
    uint32_t pocType = r.ue();
    if (pocType == 0) {
        r.ue();
    } else if (pocType == 1) {
        r.bit();
        r.se();
        r.se();
        uint32_t cycle = r.ue();
        if (cycle > 255) return false;
        for (uint32_t i = 0; i < cycle && r.ok(); ++i) r.se();
    }
    r.ue();   // max ref frames
    r.bit();  // gaps allowed
    uint32_t mbWidth = r.ue() + 1;
    uint32_t mapHeight = r.ue() + 1;
    uint32_t frameMbsOnly = r.bit();
    if (!frameMbsOnly) r.bit();
    r.bit();  // direct 8x8 inference
    uint32_t cropL = 0, cropR = 0, cropT = 0, cropB = 0;
    if (r.bit()) {
        cropL = r.ue();
        cropR = r.ue();
        cropT = r.ue();
        cropB = r.ue();
    }
    if (!r.ok() || mbWidth > 1024 || mapHeight > 1024) return false;
    int64_t w = int64_t(mbWidth) * 16;
    // Without frameMbsOnly the map height counts field rows, so it is doubled: 34 units give 34 *
    // 16 * 2 = 1088 lines.
    int64_t h = int64_t(mapHeight) * 16 * (2 - frameMbsOnly);
    int64_t cropX = chromaFormat == 1 || chromaFormat == 2 ? 2 : 1;
    // Crop offsets count chroma-sized units. For 4:2:0 frames a bottom crop of 4 removes 8 lines,
    // turning 1088 into 1080.
    int64_t cropY = (chromaFormat == 1 ? 2 : 1) * (2 - frameMbsOnly);
    w -= cropX * (int64_t(cropL) + cropR);
    h -= cropY * (int64_t(cropT) + cropB);
    if (w <= 0 || h <= 0) return false;
    *width = int(w);
    *height = int(h);
    return true;
}

}  // namespace micplayer
