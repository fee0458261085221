// A crowd of 100,000 users entering a room and leaving it again, as the room
// kernel hands them to the room bridge on its network thread (the bench
// thread plays it): the bridge's work per user on that thread (the room's
// user list kept in order, the events queued for the main loop), then the
// main loop's delivery of what they posted to a screen that counts them.
// Also: a public chat line received right after the crowd has entered, and
// how long the main loop works before that line reaches the screen. The
// reference of the same run is a plain hash map taking and dropping as many
// users.
#include <benchmark/benchmark.h>
#include <time.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/current/LRCurrentRoomItem.h"
#include "model/current/LRCurrentUserItem.h"
#include "model/items/ItemEnvironment.h"
#include "model/items/LRUserItem.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/StringsTable.h"
#include "services/room/LRRoomWebClientManager.h"

namespace {

constexpr int64_t kMe = 1234567;
constexpr int64_t kFirstId = 100000;

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The screen's side: counts, and notes when the chat line arrives.
class CountingScreen : public services::room::LRRoomWebClientDelegate {
  public:
    void OnUserEnter(int64_t) override { ++entered; }
    void OnUserLeave(int64_t) override { ++left; }
    void OnPublicChatNotify(std::shared_ptr<LRBaseMessageItem>) override {
        lineAtMs = threadCpuMs();
        usersBeforeLine = entered;
    }
    int64_t entered = 0;
    int64_t left = 0;
    double lineAtMs = -1;
    int64_t usersBeforeLine = 0;
};

class CrowdEnvironment : public model::LRItemEnvironment {
  public:
    explicit CrowdEnvironment(platform::RunLoop& loop, platform::Clock& clock)
        : loop_(loop), clock_(clock) {}
    std::optional<int64_t> currentUserID() override { return kMe; }
    std::shared_ptr<LRUserItem> currentUserItem() override { return me; }
    std::shared_ptr<LRUserItem> userItemWithId(int64_t id) override {
        return room ? room->userItemWithId(id) : nullptr;
    }
    model::OptionalText nameWithID(int64_t id) override {
        return room ? room->nameWithID(id) : std::nullopt;
    }
    platform::RunLoop& mainLoop() override { return loop_; }
    platform::Clock& clock() override { return clock_; }

    std::shared_ptr<LRCurrentUserItem> me;
    std::shared_ptr<LRCurrentRoomItem> room;

  private:
    platform::RunLoop& loop_;
    platform::Clock& clock_;
};

// A room bridge inside a room, with nothing but the room to talk to.
struct Crowd {
    Crowd() : loop(clock) {
        env = std::make_shared<CrowdEnvironment>(loop, clock);
        model::setItemEnvironment(env);
        LRCurrentUserServices us;
        us.mainLoop = &loop;
        us.notifications = &centre;
        me = std::make_shared<LRCurrentUserItem>(us);
        me->ID.set(kMe);
        me->setName(std::string("me"));
        room = std::make_shared<LRCurrentRoomItem>();
        me->currentRoomItem.set(room);
        env->me = me;
        env->room = room;
        services::room::LRRoomBridgeServices s;
        s.mainLoop = &loop;
        s.center = &centre;
        s.strings = &strings;
        s.currentUserItem = [this] { return me; };
        s.createKernel = []() -> ISdkKernel* { return nullptr; };
        s.checkIllegalWord = [](const std::optional<std::string>&) { return false; };
        s.limitGiftShow = [] { return false; };
        s.chatQueueExecution = platform::OperationQueue::Execution::Manual;
        bridge = std::make_shared<services::room::LRRoomWebClientManager>(s);
        screen = std::make_shared<CountingScreen>();
        bridge->setDelegate(screen);
        for (int64_t i = 0; i < kCount; ++i) names.push_back("user" + std::to_string(i));
    }
    ~Crowd() {
        room->clearUserData();
        model::setItemEnvironment(nullptr);
    }
    void enterAll() {
        for (int64_t i = 0; i < kCount; ++i)
            bridge->OnUserEnter(kFirstId + i, names[size_t(i)], int(i % 300), int(i % 50 == 0),
                                i % 7 == 0 ? LRUserItem::kStateVisitor : 0, 0, 0, i + 1 == kCount);
    }
    void leaveAll() {
        for (int64_t i = 0; i < kCount; ++i) bridge->OnUserLeave(kFirstId + i, 0, "");
    }
    void drain() { loop.runUntilIdle(); }

    static constexpr int64_t kCount = 100000;
    platform::ManualClock clock;
    platform::RunLoop loop;
    platform::NotificationCenter centre;
    platform::StringsTable strings;
    std::shared_ptr<CrowdEnvironment> env;
    std::shared_ptr<LRCurrentUserItem> me;
    std::shared_ptr<LRCurrentRoomItem> room;
    std::shared_ptr<services::room::LRRoomWebClientManager> bridge;
    std::shared_ptr<CountingScreen> screen;
    std::vector<std::string> names;
};

void BM_PlainMapInAndOut(benchmark::State& state) {
    std::vector<std::shared_ptr<LRUserItem>> users;
    for (int64_t i = 0; i < Crowd::kCount; ++i) {
        users.push_back(std::make_shared<LRUserItem>());
        users.back()->ID.set(kFirstId + i);
    }
    for (auto _ : state) {
        std::unordered_map<int64_t, std::shared_ptr<LRUserItem>> map;
        for (auto& u : users) map.emplace(u->ID.get(), u);
        for (auto& u : users) map.erase(u->ID.get());
        benchmark::DoNotOptimize(map.size());
    }
    state.SetItemsProcessed(state.iterations() * Crowd::kCount * 2);
}
BENCHMARK(BM_PlainMapInAndOut)->Unit(benchmark::kMillisecond);

// CPU of one crowd in and out: on the network thread and on the main loop.
void BM_CrowdInAndOut(benchmark::State& state) {
    Crowd crowd;
    double inNet = 0, inMain = 0, outNet = 0, outMain = 0;
    for (auto _ : state) {
        double t0 = threadCpuMs();
        crowd.enterAll();
        double t1 = threadCpuMs();
        crowd.drain();
        double t2 = threadCpuMs();
        crowd.leaveAll();
        double t3 = threadCpuMs();
        crowd.drain();
        double t4 = threadCpuMs();
        inNet += t1 - t0, inMain += t2 - t1, outNet += t3 - t2, outMain += t4 - t3;
    }
    const double n = double(state.iterations());
    state.counters["in_net_ms"] = inNet / n;
    state.counters["in_main_ms"] = inMain / n;
    state.counters["out_net_ms"] = outNet / n;
    state.counters["out_main_ms"] = outMain / n;
    // The main loop's work comes in slices of this many events, one task each
    // (an entry posts two events, a leave three).
    state.counters["slice_events"] = double(services::room::RoomUserEvents::kSlice);
    state.counters["users_left"] = double(crowd.room->userCount());
    state.SetItemsProcessed(state.iterations() * Crowd::kCount * 2);
}
BENCHMARK(BM_CrowdInAndOut)->Unit(benchmark::kMillisecond)->Iterations(3);

// A public chat line received just after the crowd came in: the main loop's
// CPU before the line reaches the screen, and the users delivered before it.
void BM_ChatLineBehindTheCrowd(benchmark::State& state) {
    Crowd crowd;
    double delay = 0, users = 0;
    for (auto _ : state) {
        crowd.screen->lineAtMs = -1;
        crowd.enterAll();
        crowd.bridge->OnChatMessage(0, kFirstId + 1, 0, "", "", "hello everybody");
        crowd.bridge->dataProcessQueue()->runAll();
        const double start = threadCpuMs();
        crowd.drain();
        delay += crowd.screen->lineAtMs - start;
        users += double(crowd.screen->usersBeforeLine);
        state.PauseTiming();
        crowd.screen->entered = 0;
        crowd.leaveAll();
        crowd.drain();
        crowd.screen->entered = 0;
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    state.counters["line_delay_ms"] = delay / n;
    state.counters["users_before_line"] = users / n;
}
BENCHMARK(BM_ChatLineBehindTheCrowd)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
