// The mics page: three mic tiles in the carousel fed by a generator thread at
// the mics' rate; "mics-tapped" after a tap on the right-hand tile (it glides
// to the middle), "mics-stopped" 2 s after the feed stopped (every tile back
// to its background and loading indicator); "mics-states" the tile's looks
// side by side.
#include <string>
#include <vector>

#include "app/widgets/LRFontCategory.h"
#include "app/widgets/LRShowVideoView.h"
#include "platform/testkit/HeadlessApp.h"
#include "platform/ui/Label.h"
#include "tools/gallery/MicFeed.h"
#include "tools/gallery/MicsScreen.h"
#include "tools/gallery/PageRegistry.h"

namespace {

constexpr int kFrameWidth = 352;
constexpr int kFrameHeight = 288;
// Frames of each mic before a picture is taken.
constexpr uint64_t kFramesShown = 4;

// Runs the feed until every tile has had a few frames, then stops it.
void feedAWhile(testkit::HeadlessApp& app, gallery::MicFeed& feed) {
    const uint64_t until = feed.framesSent() + kFramesShown;
    feed.start();
    app.loop().runUntil([&] { return feed.framesSent() >= until; });
    feed.stop();
    app.runUntilIdle();
}

gfx::ImagePtr renderMics(const std::string& variant) {
    gallery::MicsScreen s = gallery::makeMicsScreen();
    testkit::HeadlessApp app(s.window);
    gallery::MicFeed feed(kFrameWidth, kFrameHeight,
                          [&s](const uint8_t* rgb, size_t n, int w, int h, int mic) {
                              s.playMicVideo(rgb, n, w, h, mic);
                          });
    app.render();
    feedAWhile(app, feed);
    if (variant == "tapped") {
        app.tap(s.tileCentre(3));
        app.advance(0.35);  // the glide
        feedAWhile(app, feed);
    } else if (variant == "stopped") {
        app.advance(2.0);
    }
    return app.render();
}

// One tile per look: video, loading, video not open (2 and 5), audio only
// (4 and 6), and loading over the last frame without the background.
gfx::ImagePtr renderTileStates() {
    auto window = std::make_shared<ui::Window>();
    window->setBackgroundColor(gfx::Color::rgba(0.11, 0.12, 0.14));
    testkit::HeadlessApp app(window);
    struct Look {
        int state;
        bool overLastFrame;
        const char* caption;
    };
    const std::vector<Look> looks = {
        {LRShowVideoView::kVideo, false, "0 视频 video"},
        {LRShowVideoView::kLoading, false, "1 加载 loading"},
        {LRShowVideoView::kVideoNotOpen, false, "2 / 5 未开 not open"},
        {LRShowVideoView::kAudioOnly, false, "4 / 6 仅音频 audio only"},
        {LRShowVideoView::kLoading, true, "1 无背景 over the frame"},
        {LRShowVideoView::kAudioOnlyBySettings, true, "6 无背景 over the frame"}};
    constexpr double kW = 300, kH = 246, kGap = 30;
    std::vector<uint8_t> frame;
    gallery::MicFeed::fill(frame, 1, 6, 352, 288);
    for (size_t i = 0; i < looks.size(); ++i) {
        const double x = kGap + double(i % 3) * (kW + kGap), y = 40 + double(i / 3) * (kH + 80);
        auto tile = LRShowVideoView::initWithFrame({x, y, kW, kH}, nullptr);
        window->addSubview(tile);
        tile->setShowBgImageView(!looks[i].overLastFrame);
        if (looks[i].state == LRShowVideoView::kVideo || looks[i].overLastFrame) {
            tile->setImageBuffer(frame.data(), frame.size(), 288, 352);
            app.runUntilIdle();
        }
        if (looks[i].state != LRShowVideoView::kVideo) {
            tile->setShowVideoType(looks[i].state);
            app.runUntilIdle();
        }
        auto caption = std::make_shared<ui::Label>(ui::Rect{x, y + kH + 8, kW, 24});
        caption->setFont(LRFontCategory::middleFont());
        caption->setTextColor(gfx::Color::white(0.85));
        caption->setTextAlignment(gfx::TextAlignment::Center);
        caption->setText(looks[i].caption);
        window->addSubview(caption);
    }
    return app.render();
}

}  // namespace

RC_GALLERY_PAGE("mics-states", "the video tile's looks: video, loading, not open, audio only",
                [] { return renderTileStates(); });
RC_GALLERY_PAGE("mics", "three mic tiles in the carousel, fed at 15 frames a second",
                [] { return renderMics(""); });
RC_GALLERY_PAGE("mics-tapped", "the mics after a tap on the right-hand tile",
                [] { return renderMics("tapped"); });
RC_GALLERY_PAGE("mics-stopped", "the mics 2 s after their frames stopped",
                [] { return renderMics("stopped"); });
