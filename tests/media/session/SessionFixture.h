// An engine object joined to the media stand-in on loopback, with recorders
// for its events and per-mic callbacks; the fixture streams of three mics.
#pragma once

#include <dirent.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "RoomKernel/base/pack/MicRecords.h"
#include "localservice/media/MediaService.h"
#include "localservice/media/session/FixtureStreamer.h"
#include "localservice/media/session/MediaSessionScript.h"
#include "media/engine/facade/CChatRoomVideo.h"
#include "tests/support/Threads.h"
#include "tests/support/Wait.h"

namespace sessiontest {

using rctest::liveThreads;

// RC_MEDIA_FIXTURES has to be a string literal set by the build; without it this header does not
// compile.
inline std::string fixture(const std::string& name) {
    return std::string(RC_MEDIA_FIXTURES) + "/" + name;
}

// The frames of a reference decode, by content.
inline std::set<std::string> referenceFrames(const std::string& yuvPath, size_t frameBytes) {
    // A file that cannot be opened is not reported: the string stays empty, so does the set, and a
    // sink comparing against it matches nothing.
    std::ifstream in(yuvPath, std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::set<std::string> frames;
    // Whole frames only: of 250 bytes with frameBytes 100, the frames at 0 and 100 are taken and
    // the last 50 bytes left out. Equal frames fold into one, so the set can be smaller than the
    // frame count. frameBytes must be above zero, as the loop steps by it.
    for (size_t at = 0; at + frameBytes <= all.size(); at += frameBytes)
        frames.insert(all.substr(at, frameBytes));
    return frames;
}

// What one mic delivered.
struct MicSink {
    int mic = 0;
    // Video and Audio hold this while they change the fields below. A test that reads a field
    // directly while delivery still runs has to take it too; Frames and Blocks take it themselves.
    std::mutex mutex;
    uint64_t frames = 0;
    uint64_t matched = 0;
    uint64_t pcmBlocks = 0;
    uint64_t pcmBytes = 0;
    uint64_t loudBlocks = 0;
    int endOfVideo = 0;
    int endOfAudio = 0;
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> lastFrame;
    // Borrowed: the set has to outlive the deliveries. While it is null, matched stays 0.
    const std::set<std::string>* reference = nullptr;
    // Every PCM block in delivery order, up to a bound (about 35 s of
    // 44.1 kHz audio).
    std::vector<std::vector<int16_t>> pcm;
    static constexpr size_t kMaxPcmBlocks = 1500;

    // ctx must be the MicSink itself. A null frame marks the end of the video and leaves the size
    // and lastFrame of the last real one in place.
    static int Video(void* ctx, STRU_VIDEO_FRAME* f) {
        auto* s = static_cast<MicSink*>(ctx);
        std::lock_guard<std::mutex> lock(s->mutex);
        if (f == nullptr) {
            ++s->endOfVideo;
            return 0;
        }
        ++s->frames;
        s->width = f->miWidth;
        s->height = f->miHeight;
        s->lastFrame.assign(f->mpData, f->mpData + f->miSize);
        // The match is on every byte of the frame but not on its place in the stream, so a frame
        // delivered twice counts twice.
        if (s->reference &&
            s->reference->count(std::string(reinterpret_cast<const char*>(f->mpData), f->miSize)))
            ++s->matched;
        return 0;
    }
    // The lent planes, packed and taken as the frame callback takes them.
    static int Planes(void* ctx, const STRU_VIDEO_PLANES* planes) {
        // Video takes the mutex, which is not recursive, so nothing here may hold it when calling
        // on.
        if (planes == nullptr) return Video(ctx, nullptr);
        const uint32_t w = planes->miWidth, h = planes->miHeight;
        std::vector<uint8_t> packed;
        for (int p = 0; p < 3; ++p) {
            // Planes 1 and 2 have half the width and height, rounded up. A 5x3 picture packs into
            // 15 + 6 + 6 = 27 bytes.
            const uint32_t pw = p ? (w + 1) / 2 : w, ph = p ? (h + 1) / 2 : h;
            for (uint32_t row = 0; row < ph; ++row) {
                // Rows start a stride apart, which may be more than the width. Copying pw bytes
                // from each leaves the padding out, as the comparison with reference frames needs.
                const uint8_t* from = planes->mpPlane[p] + int64_t(row) * planes->miStride[p];
                packed.insert(packed.end(), from, from + pw);
            }
        }
        // The frame points into packed, which ends with this call; that is enough because Video
        // copies what it keeps.
        STRU_VIDEO_FRAME f = {0, packed.data(), uint32_t(packed.size()), w, h};
        return Video(ctx, &f);
    }
    static int Audio(void* ctx, const uint8_t* pcm, uint32_t size) {
        auto* s = static_cast<MicSink*>(ctx);
        std::lock_guard<std::mutex> lock(s->mutex);
        if (pcm == nullptr) {
            ++s->endOfAudio;
            return 0;
        }
        ++s->pcmBlocks;
        s->pcmBytes += size;
        int peak = 0;
        for (uint32_t i = 0; i + 1 < size; i += 2) {
            // Samples are read low byte first, and the cast restores the sign: 0x18 0xfc gives
            // 0xfc18, which is -1000. The loop's bound skips an odd last byte.
            const int v = int16_t(pcm[i] | pcm[i + 1] << 8);
            // The sample is held as an int, so -32768 can be negated to 32768 without overflow.
            peak = std::max(peak, v < 0 ? -v : v);
        }
        if (peak > 1000) ++s->loudBlocks;
        // Past the bound blocks are no longer kept, but the counters above go on, so pcmBlocks can
        // be larger than pcm.size().
        if (s->pcm.size() < kMaxPcmBlocks) {
            std::vector<int16_t> block(size / 2);
            std::memcpy(block.data(), pcm, block.size() * 2);  // pcm need not be aligned
            s->pcm.push_back(std::move(block));
        }
        return 0;
    }
    uint64_t Frames() {
        std::lock_guard<std::mutex> lock(mutex);
        return frames;
    }
    uint64_t Blocks() {
        std::lock_guard<std::mutex> lock(mutex);
        return pcmBlocks;
    }
};

struct EventSink {
    // Each event becomes one text entry, its number and, for four types, the details tests wait
    // on: a receive state for mic 2, media type 1, state 0 ends in ":2/1/0". The type decides how
    // data is cast, so the two must belong together.
    static int Bus(void* ctx, uint32_t type, void* data) {
        auto* s = static_cast<EventSink*>(ctx);
        std::string e = std::to_string(type);
        if (type == kAvsConnMediaServerDone)
            e += ":" + std::to_string(static_cast<STRU_CONN_MEDIA_SERVER_DONE*>(data)->result);
        if (type == kAvsTokenChanged)
            e += ":" + std::to_string(static_cast<STRU_TOKEN_CHANGED*>(data)->result) + ":" +
                 std::to_string(static_cast<STRU_TOKEN_CHANGED*>(data)->token);
        if (type == kAvsRecvStateConfirmed) {
            auto* c = static_cast<STRU_RECV_STATE_CONFIRMED*>(data);
            e += ":" + std::to_string(c->micIndex) + "/" + std::to_string(c->mediaType) + "/" +
                 std::to_string(c->state);
        }
        if (type == kAvsChannelNetState)
            e += ":" + std::to_string(static_cast<STRU_CHANNEL_NET_STATE*>(data)->channelId);
        s->log.add(e);
        return 0;
    }
    rctest::EventLog log;
};

constexpr int64_t kUser = 880011;
constexpr int64_t kRoom = 5566;

// Audio and video ids keep apart for mic numbers below 0x10000: mic 3 has 0x10003 here and 0x20003
// for video.
inline uint32_t audioChannel(int mic) {
    return 0x10000u + uint32_t(mic);
}
inline uint32_t videoChannel(int mic) {
    return 0x20000u + uint32_t(mic);
}

inline STRU_AUDIO_INFO audioInfo(int mic) {
    STRU_AUDIO_INFO a;
    a.codecId = 4;  // aac
    a.samplesPerSecond = 44100;
    a.bitRateKbps = 128;
    a.channels = 2;
    a.bitsPerSample = 16;
    a.channelId = audioChannel(mic);
    return a;
}

inline STRU_VIDEO_INFO videoInfo(int mic, int width, int height) {
    STRU_VIDEO_INFO v;
    v.codecId = 7;  // x264
    v.framesPerSecond = 15;
    // Both sizes are cut to 16 bits, so they have to be at most 65535.
    v.width = uint16_t(width);
    v.height = uint16_t(height);
    v.bitCount = 24;
    v.channelId = videoChannel(mic);
    return v;
}

}  // namespace sessiontest
