// The PCM a mic delivered, held against ffmpeg's decode of what the sender
// sent. The stand-in loops its AAC file, and AAC decoding carries state from
// frame to frame (the overlap of its transform, the noise generator), so the
// reference is the decode of the file played back to back (the *_loop.pcm
// fixtures): a decoder that hears every frame in order turns out the very
// same samples.
//
// Every block the engine hands out is one decoded frame (1024 samples a
// channel) or, while frames are missing, the last block again, each further
// one quieter by the concealment gain. A frame decoded just after missing
// ones lacks its predecessor's overlap and cannot match; every frame after
// that matches again.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace sessiontest {

using PcmBlock = std::vector<int16_t>;

class PcmReference {
  public:
    PcmReference() = default;
    PcmReference(const std::string& path, int channels) : channels_(channels) {
        std::ifstream in(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        samples_.resize(bytes.size() / 2);
        for (size_t i = 0; i < samples_.size(); ++i)
            samples_[i] = int16_t(uint8_t(bytes[2 * i]) | uint8_t(bytes[2 * i + 1]) << 8);
    }

    int Channels() const { return channels_; }
    // Length in sample frames (one sample of every channel).
    size_t Frames() const { return samples_.size() / size_t(channels_); }

    // `frames` sample frames from `at` on (empty past the end).
    PcmBlock Slice(size_t at, size_t frames) const {
        const size_t first = at * size_t(channels_), n = frames * size_t(channels_);
        if (first + n > samples_.size()) return {};
        return PcmBlock(samples_.begin() + long(first), samples_.begin() + long(first + n));
    }

    // Largest difference between the block and the reference from sample
    // frame `at` on; INT_MAX when the block runs past the reference. Stops
    // early once the difference is above `giveUpAbove`.
    int Distance(const PcmBlock& block, size_t at, int giveUpAbove = INT_MAX) const {
        const size_t first = at * size_t(channels_);
        if (first + block.size() > samples_.size()) return INT_MAX;
        int worst = 0;
        for (size_t i = 0; i < block.size(); ++i) {
            worst = std::max(worst, std::abs(int(block[i]) - int(samples_[first + i])));
            if (worst > giveUpAbove) break;
        }
        return worst;
    }

  private:
    int channels_ = 2;
    std::vector<int16_t> samples_;
};

// The concealment the engine plays while frames are missing: the last block
// again, or the last block times the gain (truncated, as 16-bit arithmetic
// does).
inline bool IsConcealmentOf(const PcmBlock& block, const PcmBlock& last) {
    if (block.size() != last.size() || block.empty()) return false;
    if (block == last) return true;
    constexpr float kGain = 0.616581f;
    for (size_t i = 0; i < block.size(); ++i)
        if (block[i] != int16_t(float(last[i]) * kGain)) return false;
    return true;
}

struct PcmCheck {
    long start = -1;             // sample frame of the first block in the reference
    size_t compared = 0;         // blocks held against their place
    size_t matched = 0;          // of these, within the bound
    size_t concealed = 0;        // concealment blocks
    size_t afterGap = 0;         // decoded just after missing frames
    size_t pastReference = 0;    // delivered beyond the reference's end
    int worst = 0;               // largest difference of the matched blocks
    std::vector<size_t> places;  // sample frame of each matched block
    std::string fault;           // the first block that broke the rules, if any
};

// Finds the first block's place: the first sample frame in [0, window) where
// it matches within the bound; -1 when there is none.
inline long AlignFirst(const PcmReference& ref, const PcmBlock& block, size_t window, int bound) {
    for (size_t at = 0; at < window; ++at)
        if (ref.Distance(block, at, bound) <= bound) return long(at);
    return -1;
}

// No loss: the blocks follow one another in the reference from the first
// one's place, every sample within the bound.
inline PcmCheck CheckInOrder(const PcmReference& ref, const std::vector<PcmBlock>& blocks,
                             size_t window, int bound) {
    PcmCheck c;
    if (blocks.empty()) {
        c.fault = "no block";
        return c;
    }
    c.start = AlignFirst(ref, blocks[0], window, bound);
    if (c.start < 0) {
        c.fault = "the first block has no place in the first " + std::to_string(window) +
                  " sample frames";
        return c;
    }
    size_t at = size_t(c.start);
    for (size_t i = 0; i < blocks.size(); ++i) {
        const int d = ref.Distance(blocks[i], at);
        if (d == INT_MAX) {
            c.pastReference = blocks.size() - i;
            break;
        }
        ++c.compared;
        if (d <= bound) {
            ++c.matched;
            c.worst = std::max(c.worst, d);
            c.places.push_back(at);
        } else if (c.fault.empty()) {
            c.fault = "block " + std::to_string(i) + " at sample frame " + std::to_string(at) +
                      " differs by " + std::to_string(d);
        }
        at += blocks[i].size() / size_t(ref.Channels());
    }
    return c;
}

// With loss and reordering: every block is a decoded frame in its place
// (places only move forward, by whole frames), a concealment of the block
// before it, or the one frame decoded right after a concealment. After such
// a frame the next block is looked for up to `reach` frames further on.
// With `silentGaps` a gap needs no concealment before it: a stream the
// server stopped and resumed comes back on with its sequence numbers
// unbroken and its frames further on.
inline PcmCheck CheckWholeBlocks(const PcmReference& ref, const std::vector<PcmBlock>& blocks,
                                 size_t window, int bound, size_t reach, bool silentGaps = false) {
    PcmCheck c;
    if (blocks.empty()) {
        c.fault = "no block";
        return c;
    }
    const size_t frame = blocks[0].size() / size_t(ref.Channels());
    size_t next = 0;      // place of the next frame when it follows on
    bool placed = false;  // the stream's place is known
    bool gap = false;     // a concealment since the last decoded block
    bool lost = false;    // only a lower bound of the place is known
    auto fail = [&](size_t i, const std::string& why) {
        if (c.fault.empty()) c.fault = "block " + std::to_string(i) + ": " + why;
    };
    for (size_t i = 0; i < blocks.size(); ++i) {
        const PcmBlock& b = blocks[i];
        if (b.size() != frame * size_t(ref.Channels())) {
            fail(i, "size " + std::to_string(b.size()));
            continue;
        }
        if (i > 0 && IsConcealmentOf(b, blocks[i - 1])) {
            ++c.concealed;
            gap = true;
            continue;
        }
        if (!placed) {
            // The first frames may be missing too: the first decoded one
            // after them is out of place, the next one is not.
            const long at = AlignFirst(ref, b, window, bound);
            if (at >= 0) {
                c.start = at;
                placed = true;
                next = size_t(at) + frame;
                ++c.compared;
                ++c.matched;
                c.worst = std::max(c.worst, ref.Distance(b, size_t(at)));
                c.places.push_back(size_t(at));
            } else if (c.afterGap == 0 || gap) {
                ++c.afterGap;
                gap = false;
            } else {
                fail(i, "no place found for the opening blocks");
                return c;
            }
            continue;
        }
        if (ref.Distance(b, next) == INT_MAX) {
            c.pastReference = blocks.size() - i;
            break;
        }
        // `next` is the earliest place this block can have: exactly its
        // place when nothing went missing since the last match.
        long at = -1;
        int d = INT_MAX;
        for (size_t k = 0; k < (lost ? reach : 1); ++k) {
            d = ref.Distance(b, next + k * frame, bound);
            if (d == INT_MAX) break;
            if (d <= bound) {
                at = long(next + k * frame);
                break;
            }
        }
        if (at >= 0) {
            ++c.compared;
            ++c.matched;
            c.worst = std::max(c.worst, d);
            c.places.push_back(size_t(at));
            next = size_t(at) + frame;
            gap = lost = false;
            continue;
        }
        if (!gap && !silentGaps) {
            fail(i, lost ? "no place within " + std::to_string(reach) + " frames after a gap"
                         : "differs by " + std::to_string(ref.Distance(b, next)) +
                               " at sample frame " + std::to_string(next) +
                               " with nothing missing before it");
            continue;
        }
        // The first frame after missing ones: at least one frame on, and
        // the next block at least one further. A block from an earlier
        // place is none: it is played again or out of order.
        for (size_t back = size_t(c.start); back < next; back += frame) {
            if (ref.Distance(b, back, bound) <= bound) {
                fail(i, "repeats sample frame " + std::to_string(back) + " after " +
                            std::to_string(next));
                break;
            }
        }
        ++c.afterGap;
        gap = false;
        lost = true;
        next += 2 * frame;
    }
    return c;
}

// The frames (by index, `frame` sample frames each) from the first matched
// place to the last that no block matched.
inline std::set<size_t> UnmatchedFrames(const PcmCheck& c, size_t frame) {
    std::set<size_t> missing;
    if (c.places.empty()) return missing;
    const std::set<size_t> matched(c.places.begin(), c.places.end());
    for (size_t at = c.places.front(); at <= c.places.back(); at += frame)
        if (!matched.count(at)) missing.insert(at / frame);
    return missing;
}

}  // namespace sessiontest
