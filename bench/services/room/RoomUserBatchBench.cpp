// A room of 500 users arriving in one batch of the extended user list, as the
// room kernel hands it to the receivers on its network thread: the receiver's
// conversions plus the user area's work per entry (the room item's user list
// updated under its lock, "userNumChange" and OnUserEnter posted to the main
// loop), then the main-loop drain of what the batch posted. The receiver's
// conversions alone are the reference of the same run. The bench thread plays
// the network thread; the main loop runs only in the drain.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "model/current/LRCurrentRoomItem.h"
#include "model/items/LRUserItem.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TextCodec.h"
#include "services/room/LRRoomKernelReceiver.h"

namespace {

constexpr int kBatch = 500;

// What the user area does with an entering user, reduced to its cost: find or
// make the item, set it, file it, and post the two main-loop tasks.
class UserAreaHandler : public LRRoomKernelHandler {
  public:
    UserAreaHandler(platform::RunLoop& loop, platform::NotificationCenter& centre)
        : loop_(loop), centre_(centre) {}
    void OnUserEnter(int64_t userId, const std::string& nickName, int photoNum, int power,
                     int userState, int, int, bool isLast) override {
        auto user = room->userItemWithId(userId);
        const bool fresh = !user;
        if (fresh) user = std::make_shared<LRUserItem>();
        user->setUserID(userId, nickName, photoNum, power, userState, 0, 0);
        if (fresh) room->addUserItem(user);
        loop_.post([this, userId] {
            ++entered;
            (void)userId;
        });
        loop_.post([this] { centre_.post("userNumChange"); });
        if (isLast) loop_.post([this] { ++refreshes; });
    }
    std::shared_ptr<LRCurrentRoomItem> room = std::make_shared<LRCurrentRoomItem>();
    int entered = 0;
    int refreshes = 0;

  private:
    platform::RunLoop& loop_;
    platform::NotificationCenter& centre_;
};

class CountingHandler : public LRRoomKernelHandler {
  public:
    void OnUserEnter(int64_t, const std::string& nickName, int, int, int, int, int, bool) override {
        bytes += nickName.size();
    }
    size_t bytes = 0;
};

std::vector<UserEnterExEntry> makeBatch() {
    std::vector<UserEnterExEntry> batch(kBatch);
    for (int i = 0; i < kBatch; ++i) {
        batch[i].userId = 100000 + i;
        const std::string gb = platform::utf8ToGb("用户" + std::to_string(i));
        std::snprintf(batch[i].name, sizeof(batch[i].name), "%s", gb.c_str());
        batch[i].photoNumber = static_cast<uint16_t>(i % 300);
        batch[i].userState = 0x0D000000u;
        batch[i].power = static_cast<uint8_t>(i % 9 == 0 ? 1 : 0);
    }
    return batch;
}

void BM_ReceiverConversionsOnly(benchmark::State& state) {
    const auto batch = makeBatch();
    CountingHandler handler;
    services::room::CBaseProcess base(&handler);
    for (auto _ : state) {
        base.OnUserEnterEx(batch.data(), kBatch, 0);
        benchmark::DoNotOptimize(handler.bytes);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_ReceiverConversionsOnly)->Unit(benchmark::kMillisecond);

// Per batch on the network thread; the loop is drained outside the timing.
void BM_UserBatchOnNetThread(benchmark::State& state) {
    const auto batch = makeBatch();
    platform::ManualClock clock;
    platform::RunLoop loop(clock);
    platform::NotificationCenter centre;
    UserAreaHandler handler(loop, centre);
    services::room::CBaseProcess base(&handler);
    for (auto _ : state) {
        base.OnUserEnterEx(batch.data(), kBatch, 0);
        state.PauseTiming();
        loop.runUntilIdle();
        handler.room->clearUserData();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    state.counters["posted_per_batch"] = 2 * kBatch + 1;
}
BENCHMARK(BM_UserBatchOnNetThread)->Unit(benchmark::kMillisecond);

// The main loop's drain of one batch's posts (about 1000 tasks), with an
// observer of "userNumChange" as a screen has.
void BM_MainLoopDrainAfterBatch(benchmark::State& state) {
    const auto batch = makeBatch();
    platform::ManualClock clock;
    platform::RunLoop loop(clock);
    platform::NotificationCenter centre;
    int changes = 0;
    centre.addObserver(&changes, "userNumChange",
                       [&](const platform::Notification&) { ++changes; });
    UserAreaHandler handler(loop, centre);
    services::room::CBaseProcess base(&handler);
    for (auto _ : state) {
        state.PauseTiming();
        handler.room->clearUserData();
        base.OnUserEnterEx(batch.data(), kBatch, 0);
        state.ResumeTiming();
        benchmark::DoNotOptimize(loop.runUntilIdle());
    }
    state.SetItemsProcessed(state.iterations() * (2 * kBatch + 1));
}
BENCHMARK(BM_MainLoopDrainAfterBatch)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
