// Creating and removing send channels through a session with no transfer:
// what each bad codec number, media type or size gives and which lines it
// writes, ids by media type, and the send list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SendFixture.h"
#include "media/engine/send/CAudioInputDevice.h"
#include "media/engine/session/CRtpSession.h"
#include "platform/foundation/Log.h"

using namespace sendtest;

namespace {

// Checks creation and removal on a bare CRtpSession, apart from any network. CreateSendChannel
// takes the caller's id and returns 1 or 0, while CreateSendChannelByType returns the new id, with
// 0 for failure. The tests then read the channel count and the id held for each media type back
// from the session, which shows whether a refused or failed channel left something behind.
TEST(SendChannelCreation, FailuresAndTheirLines) {
    struct Case {
        const char* name;
        uint8_t media;
        STRU_SEND_CHANNEL_PARAMS params;
        int result;
        std::vector<std::string> lines;
    };
    // Starts from a valid set and lets a row alter one field through a reference, so a failure can
    // be put down to that field. The unchanged 64x48 set is the "x264" row, which succeeds.
    auto video = [](auto change) {
        STRU_SEND_CHANNEL_PARAMS p = videoParams(64, 48, 10, 200);
        change(p.video);
        return p;
    };
    auto audio = [](auto change) {
        STRU_SEND_CHANNEL_PARAMS p = audioParams();
        change(p.audio);
        return p;
    };
    // The last line of a failing row tells the stage it reached: AddSendChannel for the media
    // type, CreateChannel for the codec numbers and the missing capture size, OpenChannel for the
    // 7 audio channels and the odd width.
    const Case cases[] = {
        {"media type 2",
         2,
         audioParams(),
         0,
         {"CRtpSession::CreateSendChannel AddSendChannel失败"}},
        {"video codec 7",
         1,
         video([](auto& v) { v.mbyCodec = 7; }),
         0,
         {"CEndPoint::CreateChannel:不支持的编码 类型",
          "CRtpSession::CreateSendChannel CreateChannel失败"}},
        {"audio codec 4",
         0,
         audio([](auto& a) { a.mbyCodec = 4; }),
         0,
         {"CEndPoint::CreateChannel: 没有匹配的编码格式!",
          "CRtpSession::CreateSendChannel CreateChannel失败"}},
        {"no capture size",
         1,
         video([](auto& v) { v.miCaptureWidth = 0; }),
         0,
         {"CVideoInputDevice::OpenDevice 失败", "CEndPoint::CreateChannel:打开视频设备失败",
          "CRtpSession::CreateSendChannel CreateChannel失败"}},
        {"audio with 7 channels",
         0,
         audio([](auto& a) { a.miChannels = 7; }),
         0,
         {"CRtpSession::CreateSendChannel OpenChannel失败"}},
        {"x264 with an odd width",
         1,
         video([](auto& v) { v.miCaptureWidth = 65; }),
         0,
         {"CRtpSession::CreateSendChannel OpenChannel失败"}},
        {"codec 10 at 24 bits", 1, video([](auto& v) { v.mbyCodec = 10; }), 1, {}},
        {"x264", 1, videoParams(64, 48, 10, 200), 1, {}},
        {"aac", 0, audioParams(), 1, {}},
    };
    // Counted up before use, so the nine rows take ids 101 to 109 and none is 0, which the id
    // getters give for no channel.
    uint32_t id = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new session for each row, since a channel kept from an earlier row would hold its
        // media type and change the count.
        CRtpSession session;
        platform::LogCapture log;
        EXPECT_EQ(session.CreateSendChannel(++id, c.media, c.params), c.result);
        for (const auto& line : c.lines) EXPECT_TRUE(log.contains(line)) << line;
        // With one attempt on an empty session the count must equal the result, 1 or 0.
        EXPECT_EQ(session.SendChannelCount(), c.result);
        if (c.result == 0) {
            EXPECT_EQ(session.AudioSendChannelId(), 0u);
            EXPECT_EQ(session.VideoSendChannelId(), 0u);
        } else {
            EXPECT_EQ(c.media == 0 ? session.AudioSendChannelId() : session.VideoSendChannelId(),
                      id);
        }
    }
}

TEST(SendChannelCreation, ChannelRefusesAnUnknownMediaType) {
    // The session turns media type 2 away at AddSendChannel, so the channel's own check is reached
    // here by calling it directly.
    CSendChannel channel(nullptr);
    platform::LogCapture log;
    EXPECT_EQ(channel.CreateChannel(3, audioParams()), 0);
    EXPECT_TRUE(log.contains("CEndPoint::CreateChannel:参数传递错误"));
}

TEST(SendChannelCreation, ByMediaTypeOncePerTypeAndAgainAfterRemoval) {
    CRtpSession session;
    const uint32_t audio = session.CreateSendChannelByType(0, audioParams());
    ASSERT_NE(audio, 0u);
    EXPECT_EQ(session.AudioSendChannelId(), audio);
    EXPECT_EQ(session.CreateSendChannelByType(0, audioParams()), 0u);
    const uint32_t video = session.CreateSendChannelByType(1, videoParams(64, 48, 10, 200));
    ASSERT_NE(video, 0u);
    EXPECT_NE(video, audio);
    EXPECT_EQ(session.SendChannelCount(), 2);
    // A second channel under an id in use is refused.
    platform::LogCapture log;
    EXPECT_EQ(session.CreateSendChannel(audio, 0, audioParams()), 0);
    EXPECT_TRUE(log.contains("CRtpSession::CreateSendChannel AddSendChannel失败"));
    EXPECT_EQ(session.RemoveSendChannel(audio), 1);
    // Removing the same id twice is harmless but reported: the second call finds nothing and
    // returns 0.
    EXPECT_EQ(session.RemoveSendChannel(audio), 0);
    EXPECT_EQ(session.AudioSendChannelId(), 0u);
    EXPECT_NE(session.CreateSendChannelByType(0, audioParams()), 0u);
    // Two channels are open here, the first video one and the second audio one, and one call must
    // take both.
    session.CloseAll();
    EXPECT_EQ(session.SendChannelCount(), 0);
    EXPECT_EQ(session.VideoSendChannelId(), 0u);
}

TEST(SendChannelCreation, FailedOpenLeavesTheTypeFree) {
    CRtpSession session;
    STRU_SEND_CHANNEL_PARAMS bad = audioParams();
    // Seven channels get past AddSendChannel and CreateChannel and fail only in OpenChannel, so
    // the session has to undo an entry it had already made.
    bad.audio.miChannels = 7;
    EXPECT_EQ(session.CreateSendChannelByType(0, bad), 0u);
    EXPECT_EQ(session.AudioSendChannelId(), 0u);
    EXPECT_NE(session.CreateSendChannelByType(0, audioParams()), 0u);
}

TEST(SendChannelCreation, AudioChannelTakesItsParameters) {
    CRtpSession session;
    STRU_SEND_CHANNEL_PARAMS p = audioParams(16000, 1, 64);
    p.audio.miProcessing[3] = 3;
    p.audio.miProcessing[4] = 9;
    p.audio.mbyMute = 1;
    ASSERT_EQ(session.CreateSendChannel(55, 0, p), 1);
    session.WithSendChannel(55, [](CSendChannel& c) {
        // The cast holds only because channel 55 was created with media type 0.
        auto* d = static_cast<CAudioInputDevice*>(c.CaptureDevice());
        EXPECT_EQ(d->GetDeviceID(), 55u);
        // One channel of 16 bits gives 2 bytes.
        EXPECT_EQ(d->BytesPerSampleFrame(), 2);
        EXPECT_EQ(d->FramesPerPacket(), 1);
        EXPECT_EQ(d->NoiseReduction(), 0);
        EXPECT_EQ(d->Mute(), 1);
        // Processing entries 3 and 4 arrive as the analyser's mode and value.
        EXPECT_EQ(d->Analyser().Settings().mbyMode, 3);
        EXPECT_EQ(d->Analyser().Settings().miValue, 9);
        EXPECT_EQ(d->Analyser().Settings().miLevel, 3276);
        EXPECT_EQ(c.CodecNumber(), 11);
        EXPECT_LT(c.NextSequence(), 1000);
        EXPECT_NE(c.SendQueue(), nullptr);
        EXPECT_EQ(c.SendQueue()->Size(), 9);
        EXPECT_EQ(c.SendQueue()->Descriptors().Count(), 4);
        return 1;
    });
}

TEST(SendChannelCreation, EndpointNotRunningCreatesNothing) {
    CEndPoint endpoint;
    uint32_t id = 0;
    EXPECT_EQ(endpoint.CreateSendChannel(9, 0, audioParams()), 0);
    EXPECT_EQ(endpoint.CreateSendChannelByType(0, audioParams(), &id), 0);
    EXPECT_EQ(endpoint.SendAudioFrame(9, nullptr, 0, 0), 0);
    // Made after the audio call, so the line looked for belongs to the video call.
    platform::LogCapture log;
    EXPECT_EQ(endpoint.SendVideoFrame(9, nullptr, 0, 0), 0);
    EXPECT_TRUE(log.contains("CEndPoint::SendVideoFrame 发送视频数据 没有找到发送通道"));
}

}  // namespace
