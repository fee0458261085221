// The ring of received RTMP packets between a player's socket thread (the
// one writer) and a mic's decoding thread (the one reader). Each side moves
// only its own index; 256 slots hold at most 255 packets.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>

namespace micplayer {

template <class T, size_t N = 256>
class MicPacketRing {
  public:
    // Writer side. False when full.
    bool push(T* item) {
        size_t w = write_.load(std::memory_order_relaxed);
        size_t next = (w + 1) % N;
        if (next == read_.load(std::memory_order_acquire)) return false;
        slots_[w] = item;
        write_.store(next, std::memory_order_release);
        return true;
    }
    // Reader side. Null when empty.
    T* pop() {
        size_t r = read_.load(std::memory_order_relaxed);
        if (r == write_.load(std::memory_order_acquire)) return nullptr;
        T* item = slots_[r];
        read_.store((r + 1) % N, std::memory_order_release);
        return item;
    }
    bool empty() const {
        return read_.load(std::memory_order_acquire) == write_.load(std::memory_order_acquire);
    }

  private:
    std::array<T*, N> slots_{};
    std::atomic<size_t> write_{0};
    std::atomic<size_t> read_{0};
};

}  // namespace micplayer
