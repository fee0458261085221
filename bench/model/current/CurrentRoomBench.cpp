// The current room under a room manager's load: a batch of 500 entering
// users and a burst of 200 mixed chat lines, time per entry, beside a plain
// locked append of as many entries (the reference of the same run).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "model/current/LRCurrentRoomItem.h"
#include "model/items/ItemEnvironment.h"
#include "model/messages/LRBaseMessageItem.h"
#include "model/messages/LRNoticeMessageItems.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/RunLoop.h"

namespace {

// Times the current room's two bulk jobs, taking in users and taking in chat lines, against a
// plain locked append. Each room benchmark installs one environment, then builds a fresh room per
// iteration and points the environment at it, so that look-ups made through the environment come
// back to the room under test. What is posted to the main loop waits there until it is run, which
// the line burst does outside the timed part. Both room benchmarks remove their environment at the
// end.
constexpr int64_t kMe = 500;

// A logged-in user, a room answering the look-ups, a main loop of its own.
class BenchEnvironment : public model::LRItemEnvironment {
  public:
    BenchEnvironment() : loop(clockValue) {}
    std::optional<int64_t> currentUserID() override { return kMe; }
    std::shared_ptr<LRUserItem> userItemWithId(int64_t id) override {
        // The lock fails once an iteration's room is gone; the look-up then answers with nothing.
        auto r = room.lock();
        return r ? r->userItemWithId(id) : nullptr;
    }
    model::OptionalText nameWithID(int64_t id) override {
        auto r = room.lock();
        return r ? r->nameWithID(id) : std::nullopt;
    }
    platform::RunLoop& mainLoop() override { return loop; }
    platform::Clock& clock() override { return clockValue; }

    // Weak, so that the environment, which outlives the iterations, does not keep a finished room
    // alive.
    std::weak_ptr<LRCurrentRoomItem> room;
    // Must stay above loop: members are built in declaration order, and loop is constructed from
    // this clock.
    platform::ManualClock clockValue;
    platform::RunLoop loop;
};

std::shared_ptr<BenchEnvironment> installEnvironment() {
    auto env = std::make_shared<BenchEnvironment>();
    model::setItemEnvironment(env);
    return env;
}

std::shared_ptr<LRUserItem> makeUser(int64_t id) {
    auto u = std::make_shared<LRUserItem>();
    u->ID.set(id);
    u->setName("user" + std::to_string(id));
    // Ids 1000 to 1499 give 55 users with power 1 (1008, 1017, up to 1494) and VIP levels 0 to 3
    // in turn, so the batch is mixed.
    u->power.set(id % 9 == 0 ? 1 : 0);
    u->vipLevel.set(static_cast<int>(id % 4));
    return u;
}

std::shared_ptr<LRBaseMessageItem> makeLine(int i) {
    static const int kKinds[] = {0, 2, 3, 6, 9, 0, 2, 10, 1, 4};
    const int kind = kKinds[i % 10];
    // 7 and 30 share no factor, so the senders run through all of 1000 to 1029, the users the
    // burst puts in the room: i = 1 gives 1007, i = 5 gives 1005.
    const int64_t from = 1000 + (i * 7) % 30;
    std::shared_ptr<LRBaseMessageItem> m;
    if (kind == model::kChatFlower) {
        m = std::make_shared<LRFlowerMessageItem>();
    } else if (kind == model::kChatFireWorks) {
        auto f = std::make_shared<LRFireWorksMessageItem>();
        f->gainPoint.set(i % 20 == 4 ? 5 : 0);
        m = f;
    } else {
        m = std::make_shared<LRBaseMessageItem>();
    }
    m->chatType.set(kind);
    // Ids from 3000 up are not among the room's users; 16 of the 200 lines (i = 0, 13, up to 195)
    // get one.
    m->fromID.set(i % 13 == 0 ? 3000 + i : from);  // now and then a stranger
    m->toID.set(kind == 0 || kind == 3 ? 0 : kMe);
    return m;
}

void BM_UserBatch500(benchmark::State& state) {
    auto env = installEnvironment();
    std::vector<std::shared_ptr<LRUserItem>> users;
    for (int64_t i = 0; i < 500; ++i) users.push_back(makeUser(1000 + i));
    for (auto _ : state) {
        // A new room each time; with a kept one, isExistUser would find all 500 ids from the
        // second iteration on and nothing would be added.
        auto room = std::make_shared<LRCurrentRoomItem>();
        env->room = room;
        for (auto& u : users)
            if (!room->isExistUser(u->ID.get())) room->addUserItem(u);
        room->sortUserList();
        room->sortManagerUserList();
        benchmark::DoNotOptimize(room->numMic());
    }
    state.SetItemsProcessed(state.iterations() * 500);
    model::setItemEnvironment(nullptr);
}

void BM_LineBurst200(benchmark::State& state) {
    auto env = installEnvironment();
    for (auto _ : state) {
        state.PauseTiming();
        auto room = std::make_shared<LRCurrentRoomItem>();
        env->room = room;
        for (int64_t i = 0; i < 30; ++i) room->addUserItem(makeUser(1000 + i));
        std::vector<std::shared_ptr<LRBaseMessageItem>> lines;
        for (int i = 0; i < 200; ++i) lines.push_back(makeLine(i));
        state.ResumeTiming();
        for (auto& m : lines) room->addMessageItem(m);
        benchmark::DoNotOptimize(room->numUnreadMessage());
        state.PauseTiming();
        // Run while the room is still in scope and the timer is paused, so the next burst starts
        // with an idle loop.
        env->loop.runUntilIdle();  // the notifications the burst posted
        // The next pass begins with PauseTiming, so the timer has to be running when the body
        // ends.
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 200);
    model::setItemEnvironment(nullptr);
}

// The reference: the same number of entries appended to a vector under a
// mutex, nothing else.
void BM_ReferenceLockedAppend(benchmark::State& state) {
    const auto n = static_cast<size_t>(state.range(0));
    std::vector<std::shared_ptr<LRUserItem>> users;
    for (size_t i = 0; i < n; ++i) users.push_back(std::make_shared<LRUserItem>());
    platform::Mutex m;
    for (auto _ : state) {
        // Starts empty, so the vector's growth is timed as well as one lock per entry.
        std::vector<std::shared_ptr<LRUserItem>> list;
        for (auto& u : users) {
            platform::MutexLock l(m);
            list.push_back(u);
        }
        benchmark::DoNotOptimize(list.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n));
}

}  // namespace

BENCHMARK(BM_UserBatch500);
BENCHMARK(BM_LineBurst200);
// 500 and 200 match the entry counts of the two room benchmarks, so their items per second can be
// compared.
BENCHMARK(BM_ReferenceLockedAppend)->Arg(500)->Arg(200);
BENCHMARK_MAIN();
