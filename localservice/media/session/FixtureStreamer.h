// Streams the generated media fixtures for the mics the way a sender does:
// per mic an ADTS AAC stream (one access unit a packet, its ADTS header
// kept) and an H.264 Annex B stream cut at its access-unit delimiters into
// frames of at most 960-byte pieces (a frame of n > 1 pieces carries the
// extension on every piece, the first with value n, the rest 0; the marker on
// every piece of a key frame). Both at their real pace, with millisecond
// timestamps on one clock per mic, looping the files.
//
// Packets go out through the MediaService's main socket under a seeded loss
// schedule of its own; a window of sent packets per channel answers the
// client's resend requests. A stream can be stopped and resumed (the
// receive-state changes). One thread paces everything on the given clock.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "localservice/media/LossSchedule.h"
#include "localservice/media/MediaService.h"
#include "localservice/media/session/MediaSessionScript.h"
#include "platform/foundation/Clock.h"

namespace ls {

struct StreamMic {
    int mic = 0;
    uint32_t audioChannel = 0;
    uint32_t videoChannel = 0;
    std::string aacPath;   // ADTS
    std::string h264Path;  // Annex B with access-unit delimiters
    int sampleRate = 44100;
    int fps = 15;
    // This mic's streams start this long after start(), so that several
    // mics' frames do not all fall on the same moments.
    int startOffsetMs = 0;
};

struct StreamCounts {
    uint64_t audioPackets = 0;
    uint64_t videoPackets = 0;
    uint64_t audioFrames = 0;
    uint64_t videoFrames = 0;
};

class FixtureStreamer {
  public:
    static constexpr uint8_t kAudioPayloadType = 11;
    static constexpr uint8_t kVideoPayloadType = 29;

    FixtureStreamer(MediaService& service, platform::Clock& clock = platform::steadyClock());
    ~FixtureStreamer();

    // Returns false when a file cannot be read or holds no frame.
    bool addMic(const StreamMic& mic);
    void setLossPlan(LossPlan plan);
    void start();
    void stop();
    // mediaType 1 audio, 2 video (the receive-state change's numbering).
    void setSending(int mic, int mediaType, bool on);
    bool sending(int mic, int mediaType);
    // Every stream on again.
    void resetSending();
    // Follows the receive choices of the client that joined last: each
    // accepted join starts them afresh (every stream on, as for a new
    // member), and that client's receive-state changes stop and resume
    // streams. One client's choices never outlive its membership. The script
    // must stop (its destructor does) before the streamer goes.
    void followClients(MediaSessionScript& script);
    StreamCounts counts(int mic);
    // Send time (clock ms) of a frame by channel and timestamp, for latency.
    int64_t sentAtMs(uint32_t channel, uint32_t timestamp);
    uint64_t resendsAnswered() const { return resends_; }

  private:
    struct Frame {
        Bytes bytes;
        bool key = false;
    };
    struct Stream {
        uint32_t channel = 0;
        uint8_t payloadType = 0;
        std::vector<Frame> frames;
        double frameMs = 0;
        size_t next = 0;
        uint64_t sent = 0;  // frames sent (timestamps follow it)
        uint16_t sequence = 0;
        bool on = true;
        uint64_t packets = 0;
    };
    struct Mic {
        int mic = 0;
        Stream audio, video;
        int64_t startMs = 0;
        int startOffsetMs = 0;
    };
    void loop();
    void sendDue(Mic& m, Stream& s, int64_t now);
    void sendFrame(Stream& s, const Frame& f, uint32_t timestamp);
    void sendPacket(uint32_t channel, const Bytes& packet, uint16_t sequence);
    void answerResends();

    MediaService& service_;
    platform::Clock& clock_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<Mic> mics_;
    LossSchedule schedule_;
    std::optional<Bytes> held_;
    struct Window {
        std::map<uint16_t, Bytes> packets;
        std::deque<uint16_t> order;
    };
    std::map<uint32_t, Window> window_;
    std::map<std::pair<uint32_t, uint32_t>, int64_t> sentAt_;
    std::deque<std::pair<uint32_t, uint32_t>> sentOrder_;
    uint64_t resendSeen_ = 0;  // resend requests answered or passed over
    std::atomic<uint64_t> resends_{0};
    std::atomic<bool> running_{false};
    std::thread thread_;
    platform::Clock::Subscription clockJumps_;  // wakes the pacing wait on a jump
};

// The frames of the fixture files, cut as above.
std::vector<Bytes> ReadAdtsFrames(const std::string& path);
std::vector<std::pair<Bytes, bool>> ReadH264AccessUnits(const std::string& path);

}  // namespace ls
