/*
 * Generates moving test pictures for three mics and passes them to a sink at a steady rate from
 * its own thread. Each pixel is computed from the mic, the frame number and the position alone, so
 * a test can work out the expected colour for itself. start() launches the loop, which sends a
 * round and then sleeps until the next is due or stop() wakes it.
 */
#include "tools/gallery/MicFeed.h"

#include <chrono>

namespace gallery {

namespace {

// The mics' stripe colours: red, green and blue, light and dark.
constexpr MicFeed::Rgb kLight[MicFeed::kMics] = {{214, 72, 64}, {64, 176, 96}, {72, 104, 214}};
constexpr MicFeed::Rgb kDark[MicFeed::kMics] = {{120, 36, 32}, {28, 96, 48}, {32, 52, 128}};
constexpr MicFeed::Rgb kTopBand = {248, 248, 248};
constexpr int kStripe = 24;     // pixels across a stripe
constexpr int kStripeStep = 4;  // pixels the stripes move a frame
constexpr int kDiscStep = 7;    // how far the disc's colour moves a frame

}  // namespace

MicFeed::MicFeed(int width, int height, Sink sink, int framesPerSecond)
    : width_(width), height_(height), framesPerSecond_(framesPerSecond), sink_(std::move(sink)) {}

MicFeed::~MicFeed() {
    stop();
}

MicFeed::Rgb MicFeed::discColour(int mic, uint64_t frame) {
    // The colour repeats only after 200 frames, as 7 and 200 share no factor; frame 29 gives 203 %
    // 200 = 3.
    const int v = int(frame * kDiscStep % 200);
    switch (mic % kMics) {
        case 0:
            return {236, v, 24};
        case 1:
            return {24, 236, v};
        default:
            return {v, 24, 236};
    }
}

MicFeed::Rgb MicFeed::colourAt(int mic, uint64_t frame, int x, int y, int width, int height) {
    if (y < height / 12) return kTopBand;
    const int dx = x - width / 2, dy = y - height / 2, r = height / 6;
    if (dx * dx + dy * dy <= r * r) return discColour(mic, frame);
    // Six frames move the stripes 24 pixels, one full stripe, so light and dark have then changed
    // places.
    const int band = int((uint64_t(x + y) + frame * kStripeStep) / kStripe % 2);
    return band ? kLight[mic % kMics] : kDark[mic % kMics];
}

void MicFeed::fill(std::vector<uint8_t>& out, int mic, uint64_t frame, int width, int height) {
    out.resize(size_t(width) * size_t(height) * 3);
    for (int y = 0; y < height; ++y) {
        // Row y from the top is row height - 1 - y in memory.
        uint8_t* row = out.data() + size_t(height - 1 - y) * size_t(width) * 3;
        for (int x = 0; x < width; ++x) {
            const Rgb c = colourAt(mic, frame, x, y, width, height);
            row[x * 3] = uint8_t(c[0]);
            row[x * 3 + 1] = uint8_t(c[1]);
            row[x * 3 + 2] = uint8_t(c[2]);
        }
    }
}

void MicFeed::sendOnce() {
    const uint64_t n = sent_.load();
    for (int mic = 0; mic < kMics; ++mic) {
        fill(frame_, mic, n, width_, height_);
        sink_(frame_.data(), frame_.size(), width_, height_, mic + 1);
    }
    // Counted after the sink has had all mics' pictures, so a reader that sees n + 1 knows round n
    // was delivered.
    sent_.store(n + 1);
}

void MicFeed::start() {
    if (thread_.joinable()) return;
    {
        platform::MutexLock lock(mutex_);
        stopping_ = false;
    }
    thread_ = std::thread([this] { run(); });
}

void MicFeed::stop() {
    if (!thread_.joinable()) return;
    {
        platform::MutexLock lock(mutex_);
        stopping_ = true;
    }
    wake_.notifyAll();
    // Joined with the mutex released, because run() needs it to see the flag.
    thread_.join();
}

void MicFeed::run() {
    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::microseconds(1'000'000 / framesPerSecond_);
    auto next = Clock::now();
    for (;;) {
        sendOnce();
        // Stepping from the planned time, not from now, keeps a slow round from delaying all later
        // ones.
        next += period;
        platform::MutexLock lock(mutex_);
        if (wake_.waitUntil(mutex_, next, [this]() REQUIRES(mutex_) { return stopping_; })) return;
    }
}

}  // namespace gallery
