// The mics page: three mic tiles in the carousel fed by a generator thread at
// the mics' rate; "mics-tapped" after a tap on the right-hand tile (it glides
// to the middle), "mics-stopped" 2 s after the feed stopped (every tile back
// to its background and loading indicator).
#include <string>

#include "platform/testkit/HeadlessApp.h"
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

}  // namespace

RC_GALLERY_PAGE("mics", "three mic tiles in the carousel, fed at 15 frames a second",
                [] { return renderMics(""); });
RC_GALLERY_PAGE("mics-tapped", "the mics after a tap on the right-hand tile",
                [] { return renderMics("tapped"); });
RC_GALLERY_PAGE("mics-stopped", "the mics 2 s after their frames stopped",
                [] { return renderMics("stopped"); });
