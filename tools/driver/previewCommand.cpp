// driver preview ROOM: the hall's live preview of a room, against the local
// service (or the hosts of the settings): the media bridge fetches the room's
// media servers and mic configuration over HTTP, joins with the device
// identifier, opens the room's mics once the mic notice is in, and shows one
// mic's video. Prints the connect result and the pictures as they come, and
// writes the chosen mic's last picture as PNG.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "model/current/LRCurrentUserItem.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/gfx/Image.h"
#include "services/media/LRLivePreviewRequests.h"
#include "services/media/LRMediaWebclientManger.h"
#include "services/web/WebHosts.h"
#include "tools/driver/Command.h"
#include "tools/driver/UtilHome.h"

namespace {

using namespace services::media;

// The video tile: keeps the shown mic's last picture.
class PreviewTile : public LRMediaWebclientMangerDelegate {
  public:
    explicit PreviewTile(int mic) : mic_(mic) {}
    // Stores the result that runPreview waits for. The lock covers the store but not the print, so
    // a slow terminal does not hold up the readers of the tile.
    void OnConnectionMediaResult(int result) override {
        std::printf("connect result %d\n", result);
        platform::MutexLock l(mutex_);
        result_ = result;
    }
    bool wantsMicVideo() const override { return true; }
    // Counts the picture under its mic and copies it when it is the shown mic's. The bytes are
    // copied into last_, so the caller's buffer is not needed after the return.
    void playMicVideo(const uint8_t* rgb, int width, int height, int index) override {
        platform::MutexLock l(mutex_);
        // An index outside 1 to 3 is counted in slot 0, which keeps the access inside the four
        // slots: index 2 raises frames_[2], index 7 raises frames_[0].
        ++frames_[index >= 1 && index <= 3 ? index : 0];
        if (index != mic_) return;
        // Three bytes per pixel, so 640x480 copies 921600 bytes. The casts come before the
        // products so that they are computed in size_t and not in int.
        last_.assign(rgb, rgb + size_t(width) * size_t(height) * 3);
        width_ = width;
        height_ = height;
    }
    // The index is not checked here: callers must pass 0 to 3. The --mic range and the loop in
    // runPreview keep it at 1 to 3.
    int frames(int mic) {
        platform::MutexLock l(mutex_);
        return frames_[mic];
    }
    int result() {
        platform::MutexLock l(mutex_);
        return result_;
    }
    // Holds the lock through the encoding, so that the pixels and the two sizes belong to the same
    // picture. The sizes are handed out even when the result is false.
    bool writePng(const std::string& path, int* width, int* height) {
        platform::MutexLock l(mutex_);
        auto image = gfx::Image::fromRGB24(last_.data(), last_.size(), width_, height_, true);
        *width = width_;
        *height = height_;
        return image && image->writePng(path);
    }

  private:
    // Never changes after construction, so it needs no guard.
    const int mic_;
    platform::Mutex mutex_;
    int frames_[4] GUARDED_BY(mutex_) = {};
    // -1 means that no result has come yet; runPreview waits for it to change.
    int result_ GUARDED_BY(mutex_) = -1;
    std::vector<uint8_t> last_ GUARDED_BY(mutex_);
    int width_ GUARDED_BY(mutex_) = 0;
    int height_ GUARDED_BY(mutex_) = 0;
};

// Works in two waits on the main loop, one for the connect result and one for the pictures, each
// with the whole --timeout-ms. With the default of 20000 the two can take 40 seconds together.
int runPreview(const driver::Args& args) {
    auto home = driver::openUtilHome(args);
    if (!home) return 1;
    const int64_t roomId = args.numberArgument(0);
    const int mic = int(args.number("--mic"));
    const int wanted = int(args.number("--frames"));
    const int64_t timeoutMs = args.number("--timeout-ms");
    const int64_t userId = args.number("--user");
    const std::string out = args.text("--out");

    auto& loop = platform::RunLoop::main();
    platform::NotificationCenter centre;
    LRCurrentUserServices services;
    services.utility = &home->utility;
    // Refers to home, which is declared first in this function and therefore destroyed after the
    // locals that use it.
    services.deviceIdentifier = [&home] { return home->device.uniqueGlobalDeviceIdentifier(); };
    services.mainLoop = &loop;
    services.notifications = &centre;
    auto user = std::make_shared<LRCurrentUserItem>(services);
    user->ID.set(userId);

    const services::web::WebHosts hosts(platform::Settings::instance());
    services::web::HttpClient http(loop);
    LRLivePreviewRequests requests(http);
    MediaBridgeHooks hooks;
    // Captures the shared pointer by value, so the user lives as long as any copy of the hook.
    hooks.currentUser = [user] { return user; };
    // This hook and the next give the bridge fixed answers about the network; nothing is probed
    // here.
    hooks.isGetNetWorkType = [] { return true; };
    hooks.examineNetWorkStatus = [] { return 1; };
    hooks.deviceIdentifier = [&home] { return home->device.uniqueGlobalDeviceIdentifier(); };
    hooks.addressBase = hosts.base(services::web::WebRole::Address);
    hooks.hallInfoBase = hosts.base(services::web::WebRole::MobileHallInfo);
    hooks.previewGet = requests.hook();
    auto bridge = LRMediaWebclientManger::create(realAvsEngine(), loop, hooks);
    auto tile = std::make_shared<PreviewTile>(mic);
    // The delegate is set before the room is opened, so that a connect result that comes early
    // still reaches the tile.
    bridge->setDelegate(tile);

    std::printf("preview of room %" PRId64 ", mic %d: servers from %s, mics from %s\n", roomId, mic,
                hooks.addressBase.c_str(), hooks.hallInfoBase.c_str());
    if (!bridge->openAvsMediaWithOurRoom(roomId, mic))
        return args.failure("the preview did not start");
    const bool joined = loop.runUntil([&] { return tile->result() != -1; }, timeoutMs);
    // Tells apart no result in time and a result other than 1, though both end in the same
    // failure. The bridge was opened, so it is closed before leaving.
    if (!joined || tile->result() != 1) {
        bridge->closeAvsMedia();
        return args.failure("no media server joined");
    }
    for (const auto& s : bridge->avsInfoList())
        std::printf("server %s %s:%u\n", s->avsName.get().value_or("").c_str(),
                    s->avsInet_aton().c_str(), s->voicePort.get());
    const bool pictures = loop.runUntil([&] { return tile->frames(mic) >= wanted; }, timeoutMs);
    // Prints one less than the stored number: a roomMicNum of 4 is shown as 3 mics.
    std::printf("mics: %d (mic notice %s)\n", bridge->roomMicNum.load() - 1,
                bridge->isMicChangeNotify ? "in" : "missing");
    // Printed before the timeout is judged, so that a failing run still shows which mics had
    // pictures.
    for (int n = 1; n <= 3; ++n) std::printf("mic %d: %d pictures\n", n, tile->frames(n));
    bridge->closeAvsMedia();
    // Lets the work that closing has queued run while the bridge, the tile and the HTTP client
    // still exist.
    loop.runUntilIdle();
    if (!pictures)
        return args.failure("fewer than " + std::to_string(wanted) + " pictures of mic " +
                            std::to_string(mic));
    int width = 0, height = 0;
    // At least one picture of the shown mic is kept at this point: --frames is 1 or more, and a
    // frame counted for that mic was also copied.
    if (!tile->writePng(out, &width, &height)) return args.failure("cannot write " + out);
    std::printf("wrote %s (%dx%d)\n", out.c_str(), width, height);
    return 0;
}

// Small enough that the conversion to int in runPreview loses nothing.
constexpr int64_t kMaxFrames = 100000;

// The ranges given here are relied on by runPreview, which does not check them again: the mic
// serves as an array index, and a minimum of one frame ensures a picture to write.
driver::DriverCommandRegistration previewCommandRegistration({
    .name = "preview",
    .summary = "a room's live preview, as the hall shows it",
    .about = "Previews a room as the hall does (media servers and mic configuration over HTTP, "
             "join with the device identifier, one mic's video) and writes that mic's last "
             "picture as PNG.",
    .options = driver::Options()
                   .numberArgument("ROOM", 1, driver::kMaxId, "the room")
                   .number("--mic", "N", 1, 3, "the mic shown")
                   .byDefault("1")
                   .number("--frames", "N", 1, kMaxFrames, "pictures to wait for")
                   .byDefault("10")
                   .text("--out", "FILE.png", "the picture written")
                   .byDefault("preview.png")
                   .nonEmpty()
                   .number("--user", "ID", 1, driver::kMaxId, "the user previewing")
                   .byDefault("90001")
                   .number("--timeout-ms", "MS", 1, driver::kMaxSeconds * 1000,
                           "how long the join and the pictures may each take")
                   .byDefault("20000")
                   .text("--home", "DIR", driver::kHomeHelp),
    .run = runPreview,
});

}  // namespace
