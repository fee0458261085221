// The preview's frame path from the engine's video thread while the main
// thread moves the preview from entry to entry: every frame is shown or
// dropped, none is lost or handed to a tile being let go (a program of its
// own, without artwork, so that it also runs under ThreadSanitizer).
#include <atomic>
#include <thread>

#include "tests/app/hall/screen/HallFixture.h"

namespace halltest {
namespace {

class HallFrames : public HallFixture {};

TEST_F(HallFrames, FramesFromTheEngineThreadWhileTheUserSwipes) {
    launch();
    answerAnchors(nlohmann::json::array({anchor(10001, 1, "小白"), anchor(10002, 2, "alice"),
                                         anchor(10003, 3, "bob"), anchor(10004, 1, "carol")}));
    app.advance(0.7);
    hallEnv->calls.clear();
    std::atomic<bool> stop{false};
    std::atomic<uint64_t> sent{0};
    // The engine's video thread feeds every mic while the main thread moves
    // the preview from entry to entry.
    std::thread engine([&] {
        std::vector<uint8_t> rgb(32 * 24 * 3, 90);
        while (!stop.load()) {
            for (int mic = 1; mic <= 3; ++mic)
                hall->videoSink()->playMicVideo(rgb.data(), 32, 24, mic);
            sent.fetch_add(3);
        }
    });
    bool fed = true;
    for (int i = 0; i < 12 && fed; ++i) {
        hall->rightAction();
        app.advance(0.8);
        // Frames keep coming between the changes (a deadline, not a sleep).
        const uint64_t mark = sent.load();
        fed = app.loop().runUntil([&] { return sent.load() > mark + 30; }, 20000);
    }
    EXPECT_TRUE(fed);
    stop.store(true);
    engine.join();
    app.runUntilIdle();
    EXPECT_EQ(hall->videoSink()->framesShown() + hall->videoSink()->framesDropped(), sent.load());
    EXPECT_GT(hall->videoSink()->framesShown(), 0u);
    EXPECT_EQ(hallEnv->count("open "), 12u);
}

}  // namespace
}  // namespace halltest
