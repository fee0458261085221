// The room's user list page open on "all users" while a crowd of 100,000
// comes in and goes again, in the slices the room bridge delivers (at most
// 500 entries or 333 leaves, and about 4 ms of work, per main-loop task):
// per slice the room's lists change and the screen hears each user (segment
// titles, the table asked for a reload); then a frame's layout pass, where
// the table reloads once. Figures: the longest slice, the longest reload,
// the longest slice and reload together (a frame's work before drawing),
// and a full render of the window (the reference of the same run: what
// drawing the whole screen once costs).
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/widgets/LRCustomSegmentedView.h"
#include "platform/ui/TableView.h"
#include "tests/app/room/screen/RoomScreenFixture.h"

namespace {

double cpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

class Page : public roomtest::RoomFixture {
  public:
    void TestBody() override {}
    ui::TableView& open() {
        pushRoomScreen();
        screen->switchWithIndex(LRRoomViewController::kUserListPage);
        screen->segmentedView()->buttonAt(2)->sendActionsForControlEvents(
            ui::ControlEventTouchUpInside);
        app.runUntilIdle();
        for (const auto& v : find(LRRoomViewController::kUserListPageTag)->subviews())
            if (auto t = std::dynamic_pointer_cast<ui::TableView>(v)) return *t;
        std::abort();
    }
};

void BM_CrowdWithTheUserListOpen(benchmark::State& state) {
    const int crowd = int(state.range(0));
    Page page;
    page.SetUp();
    ui::TableView& table = page.open();
    std::vector<std::shared_ptr<LRUserItem>> users;
    for (int i = 0; i < crowd; ++i) {
        auto u = std::make_shared<LRUserItem>();
        u->ID.set(1000000 + i);
        u->setName("crowd" + std::to_string(i));
        u->vipLevel.set(i % 97 == 0 ? 2 : 0);
        u->isVisitor.set(i % 5 == 0);
        users.push_back(u);
    }
    double slowestSlice = 0, slowestReload = 0, slowestFrame = 0, render = 0, inMs = 0, outMs = 0;
    // Runs step(i) from i on, as one slice would; answers where it stopped.
    auto slice = [&](int from, int most, const std::function<void(int)>& step) {
        const double t = cpuMs();
        int i = from;
        while (i < std::min(crowd, from + most)) {
            step(i++);
            if ((i - from) % 64 == 0 && cpuMs() - t > 4) break;
        }
        const double work = cpuMs() - t;
        const double r = cpuMs();
        table.layoutSubviews();
        const double reload = cpuMs() - r;
        slowestSlice = std::max(slowestSlice, work);
        slowestReload = std::max(slowestReload, reload);
        slowestFrame = std::max(slowestFrame, work + reload);
        return i;
    };
    for (auto _ : state) {
        const double in0 = cpuMs();
        for (int at = 0; at < crowd;)
            at = slice(at, 500, [&](int i) {
                page.room->addUserItem(users[size_t(i)]);
                page.screen->OnUserEnter(users[size_t(i)]->ID.get());
            });
        inMs += cpuMs() - in0;
        const double r = cpuMs();
        benchmark::DoNotOptimize(page.app.render());
        render = cpuMs() - r;
        const double out0 = cpuMs();
        for (int at = 0; at < crowd;)
            at = slice(at, 333, [&](int i) {
                page.room->removeUserItem(users[size_t(i)]);
                page.screen->OnUserLeave(users[size_t(i)]->ID.get());
            });
        outMs += cpuMs() - out0;
    }
    const double n = double(state.iterations());
    state.counters["slowest_slice_ms"] = slowestSlice;
    state.counters["slowest_reload_ms"] = slowestReload;
    state.counters["slowest_frame_ms"] = slowestFrame;
    state.counters["full_render_ms"] = render;
    state.counters["in_ms"] = inMs / n;
    state.counters["out_ms"] = outMs / n;
    page.TearDown();
}
BENCHMARK(BM_CrowdWithTheUserListOpen)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
