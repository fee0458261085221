// Decode cost per message for the big room lists and the busiest messages,
// beside a plain copy of the same bytes measured in the same run (the floor
// any decoder pays). Counters: bytes/s, allocations per message.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "RoomKernel/base/pack/ChatRecords.h"
#include "RoomKernel/base/pack/DpMessages.h"
#include "RoomKernel/base/pack/MicRecords.h"
#include "RoomKernel/base/pack/UserRecords.h"
#include "bench/support/allocations/AllocationCount.h"
#include "localservice/common/Bytes.h"

namespace {

using ls::Writer;

// The count in the header and the loop both come from users, so they agree for whatever size a
// benchmark asks for. For 45 users the names run from "user0" to "user44", so records differ in
// length by one character.
ls::Bytes UserList(int users) {
    Writer w;
    w.u16(5520).u32(7).u16(users);
    for (int i = 0; i < users; ++i)
        w.i64(100000 + i)
            .text16("user" + std::to_string(i))
            .u16(3)
            .u8(0)
            .u32(8)
            .u8(1)
            .u8(0)
            .u32(0)
            .text16("")
            .text16("")
            .text16("")
            .u8(0)
            .zeros(20)
            .u8(0)
            .text16("");
    return w.take();
}

ls::Bytes UserListExMessage(int users) {
    Writer w;
    w.u16(5591).u8(1).u32(users).u32(1).u8(2);
    for (int i = 0; i < users; ++i) {
        std::string name = "user" + std::to_string(i);
        // The leading u32 is the size of the rest of the record, not counting itself: 8 for the
        // id, 4 for the name's length, the name, then 2 + 4 + 1 + 1 + 4. For "user0" that is 24 +
        // 5 = 29. A field added or widened below has to change this sum too.
        w.u32(8 + 4 + uint32_t(name.size()) + 2 + 4 + 1 + 1 + 4)
            .i64(100000 + i)
            .u32(name.size())
            .raw(name)
            .u16(3)
            .u32(8)
            .u8(0)
            .u8(0)
            .u32(0);
    }
    return w.take();
}

// Each record states 28 bytes after its length: 8 for the id, 2 for 0x08 and its byte, 5 for 0x32
// and its u32, and 13 for 0x54 with all that follows. Inside that last group the u32 8 equals the
// four fields after it, 1 + 1 + 2 + 4, so a change there touches both lengths.
ls::Bytes ExtraData(int users) {
    Writer w;
    w.u16(5590).u8(1).u32(users);
    for (int i = 0; i < users; ++i)
        w.u32(8 + 2 + 5 + 13)
            .i64(100000 + i)
            .u8(0x08)
            .u8(2)
            .u8(0x32)
            .u32(7)
            .u8(0x54)
            .u32(8)
            .u8(1)
            .u8(2)
            .u16(0)
            .u32(100);
    return w.take();
}

// The count byte 3 is written by hand and must stay equal to the loop's bound. The index is worked
// into several fields so that the three records are not identical.
ls::Bytes Speakers() {
    Writer w;
    w.u16(5415).u8(3);
    for (int i = 0; i < 3; ++i)
        w.i64(0)
            .u8(uint8_t(i))
            .i64(100 + i)
            .u8(1)
            .u8(4)
            .u32(44100)
            .u16(64)
            .u8(2)
            .u8(16)
            .u32(100 + i)
            .u8(1)
            .u8(5)
            .u8(15)
            .u16(320)
            .u16(240)
            .u16(24)
            .u32(200 + i);
    return w.take();
}

// The length field is 60 + 21 = 81 here. The 21 matches the two zero u16 fields before the line (4
// bytes) and the two i64 and the u8 after it (17 bytes); the last i64 falls outside the sum.
ls::Bytes Chat() {
    std::string line(60, 'c');
    return Writer()
        .u16(5383)
        .u32(7)
        .i64(0)
        .u16(uint16_t(line.size() + 21))
        .u16(0)
        .u16(0)
        .raw(line)
        .i64(5)
        .i64(0)
        .u8(0)
        .i64(5)
        .take();
}

// The lengths 4, 3 and 3 ahead of "rose", "ann" and "bob" are literals, so a changed text needs
// its length changed with it.
ls::Bytes GiftNotice() {
    Writer w;
    w.u16(5587)
        .i64(5)
        .i64(6)
        .u32(12)
        .u32(4)
        .raw("rose")
        .u32(2)
        .u32(0)
        .u32(1)
        .u32(1)
        .u32(0)
        .u32(3)
        .raw("ann")
        .u32(3)
        .raw("bob")
        .u8(0)
        .u32(0)
        .u32(0);
    return w.take();
}

template <class R>
void Decode(benchmark::State& state, const ls::Bytes& message) {
    // One record serves every iteration, so its construction is neither timed nor counted, and
    // whatever it keeps from one message is there for the next.
    auto record = std::make_unique<R>();
    const uint64_t before = bench::AllocationCount();
    for (auto _ : state) {
        record->UnpackMessage(reinterpret_cast<const char*>(message.data()), int(message.size()));
        benchmark::DoNotOptimize(record.get());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(message.size()));
    // The difference spans the whole loop, so an allocation made only once is spread over all
    // iterations and shows as a fraction near zero.
    state.counters["allocs/msg"] =
        double(bench::AllocationCount() - before) / double(state.iterations());
    state.counters["bytes"] = double(message.size());
}

template <class R>
void DecodeDp(benchmark::State& state, const ls::Bytes& message) {
    const uint64_t before = bench::AllocationCount();
    for (auto _ : state) {
        // Unlike in Decode, a fresh record is made for each message, inside the timed loop. Its
        // construction and destruction are part of the time, and its own allocation falls within
        // the counted span, so the figures of the two templates are not directly comparable.
        auto record = std::make_unique<R>();
        bool ok = record->Decode(message.data(), uint32_t(message.size()));
        benchmark::DoNotOptimize(ok);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(message.size()));
    state.counters["allocs/msg"] =
        double(bench::AllocationCount() - before) / double(state.iterations());
    state.counters["bytes"] = double(message.size());
}

// The floor: copying the message once.
void Copy(benchmark::State& state, const ls::Bytes& message) {
    // The target is allocated once before the loop, so an iteration costs the copy and no
    // allocation.
    std::vector<uint8_t> out(message.size());
    for (auto _ : state) {
        std::memcpy(out.data(), message.data(), message.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(message.size()));
}

// The message is a temporary that lives until the call returns, and it is built before the timed
// loop starts. The matching copy benchmark must pass the same count, or the two would handle
// different bytes.
void BM_UserList45(benchmark::State& s) {
    Decode<UserListNotify>(s, UserList(45));
}
void BM_UserList45_Copy(benchmark::State& s) {
    Copy(s, UserList(45));
}
void BM_UserListEx150(benchmark::State& s) {
    DecodeDp<::UserListEx>(s, UserListExMessage(150));
}
void BM_UserListEx150_Copy(benchmark::State& s) {
    Copy(s, UserListExMessage(150));
}
void BM_ExtraData100(benchmark::State& s) {
    DecodeDp<UserExtraDataEx>(s, ExtraData(100));
}
void BM_ExtraData100_Copy(benchmark::State& s) {
    Copy(s, ExtraData(100));
}
void BM_Speakers3(benchmark::State& s) {
    Decode<STRU_RX_CL_CRS_SPEAKER_INFO_LIST_ID>(s, Speakers());
}
void BM_Speakers3_Copy(benchmark::State& s) {
    Copy(s, Speakers());
}
void BM_Chat(benchmark::State& s) {
    Decode<STRU_RX_CL_CRS_DATA_ID_350>(s, Chat());
}
void BM_Chat_Copy(benchmark::State& s) {
    Copy(s, Chat());
}
void BM_GiftNotice(benchmark::State& s) {
    DecodeDp<GiftNoticeEx>(s, GiftNotice());
}
void BM_GiftNotice_Copy(benchmark::State& s) {
    Copy(s, GiftNotice());
}

// Each decode is registered next to its copy, so the two rows to compare stand together when the
// benchmarks run in registration order.
BENCHMARK(BM_UserList45);
BENCHMARK(BM_UserList45_Copy);
BENCHMARK(BM_UserListEx150);
BENCHMARK(BM_UserListEx150_Copy);
BENCHMARK(BM_ExtraData100);
BENCHMARK(BM_ExtraData100_Copy);
BENCHMARK(BM_Speakers3);
BENCHMARK(BM_Speakers3_Copy);
BENCHMARK(BM_Chat);
BENCHMARK(BM_Chat_Copy);
BENCHMARK(BM_GiftNotice);
BENCHMARK(BM_GiftNotice_Copy);

}  // namespace

BENCHMARK_MAIN();
