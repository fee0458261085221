// The session half of the media stand-in with its fixture streams, driven by
// plain sockets with hand-made control records: a client's stop and resume
// choices hold for its own membership only.
#include <gtest/gtest.h>

#include <string>

#include "localservice/common/Bytes.h"
#include "localservice/media/MediaService.h"
#include "localservice/media/session/FixtureStreamer.h"
#include "localservice/media/session/MediaSessionScript.h"
#include "tests/localservice/media/UdpPeer.h"

namespace {

using mediastandin::Peer;

constexpr uint32_t kRoomToken = 4242;
constexpr int kAudio = 1, kVideo = 2;

// A control record that asks for an acknowledgement: payload type 104,
// marker, extension with value 0, as the client sends them.
ls::Bytes control(uint16_t sequence, const ls::Bytes& payload) {
    ls::RtpHeader h;
    h.payloadType = 104;
    h.marker = true;
    h.extension = true;
    h.sequence = sequence;
    return ls::makeRtp(h, payload);
}

// Pack 11: user, version, room token.
ls::Bytes join(uint16_t sequence, int64_t user, uint32_t token) {
    return control(sequence, ls::Writer().u16(11).i64(user).u16(1).u32(token).take());
}

// Pack 100: user, mic, channel, media type, state, acknowledgement id.
ls::Bytes recvState(uint16_t sequence, int64_t user, uint32_t mic, uint32_t type, bool on) {
    return control(sequence, ls::Writer()
                                 .u16(100)
                                 .i64(user)
                                 .u32(mic)
                                 .u32(0x10000 + mic)
                                 .u32(type)
                                 .u32(on ? 1 : 0)
                                 .u32(sequence)
                                 .take());
}

class MediaSession : public ::testing::Test {
  protected:
    void SetUp() override {
        for (int mic = 1; mic <= 3; ++mic) {
            ls::StreamMic s;
            s.mic = mic;
            s.audioChannel = 0x10000u + uint32_t(mic);
            s.videoChannel = 0x20000u + uint32_t(mic);
            s.aacPath = std::string(RC_MEDIA_FIXTURES) + "/aac_44100.aac";
            s.h264Path = std::string(RC_MEDIA_FIXTURES) + "/h264_176x144.h264";
            ASSERT_TRUE(streamer.addMic(s)) << "media fixtures missing";
        }
        script.requireToken(kRoomToken);
        streamer.followClients(script);
    }
    void TearDown() override { service.stop(); }

    // Waits until the script has taken n receive-state changes: every record
    // sent before them has been handled too (one thread, in order).
    bool tookStates(size_t n) {
        return service.waitUntil([&] { return script.recvStates().size() >= n; });
    }

    // The stand-in hands on each sequence number once, whoever sends it.
    uint16_t next() { return ++sequence_; }

    ls::MediaService service;
    ls::MediaSessionScript script{service};
    ls::FixtureStreamer streamer{service};

  private:
    uint16_t sequence_ = 0;
};

TEST_F(MediaSession, OneClientsStopsEndWithItsMembership) {
    Peer first;
    first.send(service.port(), join(next(), 500, kRoomToken));
    first.send(service.port(), recvState(next(), 500, 2, kAudio, false));
    first.send(service.port(), recvState(next(), 500, 3, kAudio, false));
    ASSERT_TRUE(tookStates(2));
    EXPECT_TRUE(streamer.sending(1, kAudio));
    EXPECT_FALSE(streamer.sending(2, kAudio));
    EXPECT_FALSE(streamer.sending(3, kAudio));

    // The next client joins: it hears every mic until it says otherwise.
    Peer second;
    second.send(service.port(), join(next(), 501, kRoomToken));
    second.send(service.port(), recvState(next(), 501, 2, kVideo, false));
    ASSERT_TRUE(tookStates(3));
    EXPECT_TRUE(streamer.sending(2, kAudio));
    EXPECT_TRUE(streamer.sending(3, kAudio));
    EXPECT_FALSE(streamer.sending(2, kVideo));

    // A refused join is no membership: the second client's choices stay.
    Peer refused;
    refused.send(service.port(), join(next(), 502, kRoomToken + 1));
    second.send(service.port(), recvState(next(), 501, 1, kVideo, false));
    ASSERT_TRUE(tookStates(4));
    EXPECT_FALSE(streamer.sending(2, kVideo));
    EXPECT_FALSE(streamer.sending(1, kVideo));

    // Its own new join starts the same client afresh too.
    second.send(service.port(), join(next(), 501, kRoomToken));
    second.send(service.port(), recvState(next(), 501, 3, kVideo, true));
    ASSERT_TRUE(tookStates(5));
    EXPECT_TRUE(streamer.sending(1, kVideo));
    EXPECT_TRUE(streamer.sending(2, kVideo));
}

}  // namespace
