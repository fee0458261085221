// The mics' pictures end to end: the media stand-in on loopback streams
// three mics (each a plain colour of its own with a white square sliding
// along the top), the real engine receives and decodes them on its video
// threads, the media bridge converts each frame and hands it to its
// delegate, which passes it on as the room screen does, through the mic feed
// into the tiles of the carousel; the main loop draws them. A probe in the
// middle of each tile sees its own mic's colour, upright, and two seconds
// after the streams stop every tile is back to its loading indicator.
//
// RC_LIVE_MICS_PNG=FILE writes the screen with the live tiles to FILE.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "app/widgets/DRNCircleView.h"
#include "app/widgets/LRMicVideoFeed.h"
#include "app/widgets/LRShowVideoView.h"
#include "localservice/media/MediaService.h"
#include "localservice/media/session/FixtureStreamer.h"
#include "localservice/media/session/MediaSessionScript.h"
#include "platform/testkit/HeadlessApp.h"
#include "services/media/LRMediaWebclientManger.h"
#include "tests/model/current/CurrentRoomTestEnvironment.h"
#include "tests/support/VideoFrames.h"
#include "tools/gallery/MicsScreen.h"

namespace {

using gallery::MicsScreen;
using rctest::Rgb;
using services::media::LRMediaWebclientManger;
using services::media::LRMediaWebclientMangerDelegate;
using services::media::MediaBridgeHooks;
using Tile = LRShowVideoView;

constexpr int64_t kLiveUser = 770021;
constexpr int64_t kLiveRoom = 6677;
constexpr int kStreamWidth = 320, kStreamHeight = 240;
// The streams' colours (tools/fixtures/make_mic_streams.sh) and how far the
// H.264 round trip and the studio-range conversion may move them.
constexpr Rgb kMicColour[MicsScreen::kMics] = {
    {0xC8, 0x30, 0x30}, {0x30, 0xA8, 0x48}, {0x30, 0x48, 0xC8}};
constexpr int kColourSlack = 12;
// The square: 40 pixels from y = 8 of the stream's 240.
constexpr int kSquareRow = 28;
// Frames each tile shows before it is looked at.
constexpr uint64_t kFramesEach = 8;

uint32_t liveAudioChannel(int mic) {
    return 0x11000u + uint32_t(mic);
}
uint32_t liveVideoChannel(int mic) {
    return 0x21000u + uint32_t(mic);
}

bool near(const Rgb& a, const Rgb& b, int slack) {
    for (size_t k = 0; k < 3; ++k)
        if (std::abs(a[k] - b[k]) > slack) return false;
    return true;
}

bool whitish(const Rgb& c) {
    return c[0] > 220 && c[1] > 220 && c[2] > 220;
}

// The room screen's part as the bridge's delegate: every frame to the feed.
class TilesDelegate : public LRMediaWebclientMangerDelegate {
  public:
    explicit TilesDelegate(std::shared_ptr<LRMicVideoFeed> feed) : feed_(std::move(feed)) {}
    void OnConnectionMediaResult(int result) override { results.push_back(result); }
    bool wantsMicVideo() const override { return true; }
    void playMicVideo(const uint8_t* rgb, int width, int height, int index) override {
        feed_->playMicVideo(rgb, width, height, index);
    }
    std::vector<int> results;  // main thread

  private:
    const std::shared_ptr<LRMicVideoFeed> feed_;
};

class LiveMicsTest : public ::testing::Test, public RoomFixture {
  protected:
    void SetUp() override {
        user->ID.set(kLiveUser);
        room->ID.set(kLiveRoom);
        room->token.set(4433221);
        user->currentRoomItem.set(room);
        for (int i = 0; i < 4; ++i) {
            auto m = std::make_shared<LRMicInfoItem>();
            m->initWithMicIndex(i, true, 0, 0, 0, 0);
            room->addMicInfoItem(m);
        }
        for (int mic = 1; mic <= MicsScreen::kMics; ++mic) {
            auto u = enter(2000 + mic, "speaker");
            u->micIndex.set(mic);
            auto a = std::make_shared<LRAvsAudioInfoItem>();
            a->mbyCodecType.set(4);
            a->mlSamplesPerSec.set(44100);
            a->mwKBitsPerSec.set(128);
            a->mbyChannels.set(2);
            a->mbyBitsPerSample.set(16);
            a->mulChannelID.set(liveAudioChannel(mic));
            u->audioInfoItem.set(a);
            auto v = std::make_shared<LRAvsVideoInfoItem>();
            v->mbyCodecType.set(7);
            v->mbyFramePerSecond.set(15);
            v->mwFrameWidth.set(kStreamWidth);
            v->mwFrameHeight.set(kStreamHeight);
            v->mwBitCount.set(24);
            v->mulChannelID.set(liveVideoChannel(mic));
            u->videoInfoItem.set(v);
            room->addSpeakerItem(u);
            ls::StreamMic s;
            s.mic = mic;
            s.audioChannel = liveAudioChannel(mic);
            s.videoChannel = liveVideoChannel(mic);
            s.aacPath = std::string(RC_MEDIA_FIXTURES) + "/aac_44100.aac";
            s.h264Path =
                std::string(RC_MIC_STREAMS) + "/mic" + std::to_string(mic) + "_320x240.h264";
            ASSERT_TRUE(streamer.addMic(s)) << s.h264Path;
        }
        // Pictures only: no mic's sound is asked for.
        script.onRecvState([this](const ls::RecvStateSeen& s) {
            streamer.setSending(int(s.mic), int(s.mediaType), s.mediaType == 2 && s.state != 0);
        });
        MediaBridgeHooks hooks;
        hooks.currentUser = [this] { return user; };
        hooks.isGetNetWorkType = [] { return true; };
        hooks.userSwitchAudio = [] { return false; };
        hooks.userSwitchVideo = [] { return true; };
        hooks.isWWAN = [] { return false; };
        hooks.stopVideoWhenWWAN = [] { return false; };
        bridge =
            LRMediaWebclientManger::create(services::media::realAvsEngine(), app.loop(), hooks);
        delegate = std::make_shared<TilesDelegate>(screen.feed);
        bridge->setDelegate(delegate);
    }
    void TearDown() override {
        streamer.stop();
        if (bridge) {
            bridge->setDelegate({});
            bridge->closeAvsMedia();
        }
        bridge.reset();
        screen.feed->clear();
    }

    void joinAndStream() {
        auto server = std::make_shared<LRAVSInfoItem>();
        server->initWithNameIpString(std::nullopt, "127.0.0.1", media.port());
        bridge->setAvsInfoList({server});
        bridge->createAvsMeaia();
        ASSERT_TRUE(app.loop().runUntil([&] { return !delegate->results.empty(); }));
        ASSERT_EQ(delegate->results.front(), 1);
        app.runUntilIdle();  // the queued mic openings
        streamer.start();
    }
    bool everyTileShown(uint64_t frames) {
        for (const auto& tile : screen.tiles)
            if (tile->frameSequence() < frames) return false;
        return true;
    }
    Rgb probe(ui::Point p) { return rctest::rgbOf(app.pixel(int(p.x), int(p.y))); }
    // A point of mic's picture (stream pixels from the top left) on the screen.
    ui::Point onScreen(int mic, double x, double y) {
        const auto& tile = screen.tiles[size_t(mic - 1)];
        return tile->convertPointToView({x * tile->bounds().width() / kStreamWidth,
                                         y * tile->bounds().height() / kStreamHeight},
                                        nullptr);
    }
    bool rowHasWhite(int mic, int row) {
        gfx::ImagePtr picture = app.render();
        for (int x = 2; x < kStreamWidth; x += 4) {
            const ui::Point p = onScreen(mic, x, row);
            if (whitish(rctest::rgbOf(picture->pixel(int(p.x), int(p.y))))) return true;
        }
        return false;
    }

    std::shared_ptr<LRCurrentUserItem> user = std::make_shared<LRCurrentUserItem>();
    MicsScreen screen = gallery::makeMicsScreen();
    testkit::HeadlessApp app{screen.window};
    ls::MediaService media;
    ls::MediaSessionScript script{media};
    ls::FixtureStreamer streamer{media};
    std::shared_ptr<LRMediaWebclientManger> bridge;
    std::shared_ptr<TilesDelegate> delegate;
};

TEST_F(LiveMicsTest, EachTileShowsItsOwnMicUprightAndLoadsAgainWhenTheStreamsStop) {
    app.render();
    joinAndStream();
    ASSERT_TRUE(app.loop().runUntil([&] { return everyTileShown(kFramesEach); }))
        << screen.tiles[0]->frameSequence() << " " << screen.tiles[1]->frameSequence() << " "
        << screen.tiles[2]->frameSequence();
    streamer.stop();
    // Frames still on their way are not wanted past this point.
    bridge->setDelegate({});
    app.runUntilIdle();
    if (const char* png = std::getenv("RC_LIVE_MICS_PNG")) app.renderPng(png);
    for (int mic = 1; mic <= MicsScreen::kMics; ++mic) {
        SCOPED_TRACE(mic);
        const auto& tile = screen.tiles[size_t(mic - 1)];
        EXPECT_EQ(tile->showVideoType(), Tile::kVideo);
        EXPECT_EQ(tile->width(), kStreamWidth);
        EXPECT_EQ(tile->height(), kStreamHeight);
        const Rgb middle = probe(screen.tileCentre(mic));
        EXPECT_TRUE(near(middle, kMicColour[mic - 1], kColourSlack))
            << middle[0] << "," << middle[1] << "," << middle[2];
    }
    // Upright: the square slides along the picture's top, never its bottom.
    EXPECT_TRUE(rowHasWhite(2, kSquareRow));
    EXPECT_FALSE(rowHasWhite(2, kStreamHeight - kSquareRow));
    // The streams stopped: two seconds after its last frame a tile loads again.
    app.advance(2.0);
    for (const auto& tile : screen.tiles) {
        EXPECT_EQ(tile->showVideoType(), Tile::kLoading);
        ASSERT_TRUE(tile->indicatorView());
        EXPECT_TRUE(tile->indicatorView()->isAnimating());
    }
}

TEST_F(LiveMicsTest, ATapBringsAnotherMicToTheMiddleWhileTheFramesCome) {
    app.render();
    joinAndStream();
    ASSERT_TRUE(app.loop().runUntil([&] { return everyTileShown(kFramesEach / 2); }));
    app.tap(screen.tileCentre(1));
    app.advance(0.35);
    EXPECT_EQ(screen.ring->selectedIndex(), 0);
    const uint64_t seen = screen.tiles[0]->frameSequence();
    ASSERT_TRUE(app.loop().runUntil([&] { return screen.tiles[0]->frameSequence() >= seen + 3; }));
    streamer.stop();
    app.runUntilIdle();
    EXPECT_EQ(screen.tileCentre(1).x, MicsScreen::kRingCentreX);
    EXPECT_TRUE(near(probe(screen.tileCentre(1)), kMicColour[0], kColourSlack));
    EXPECT_TRUE(near(probe(screen.tileCentre(2)), kMicColour[1], kColourSlack));
}

}  // namespace
