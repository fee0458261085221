// A seeded schedule of loss, duplication and reordering applied to what the
// stand-in sends: the lossy link that tc netem would give. Deterministic for
// a seed. Not thread-safe: the owner calls it under its own lock.
#pragma once

#include <cstdint>
#include <random>
#include <set>
#include <vector>

namespace ls {

struct LossPlan {
    uint32_t seed = 1;
    int lossPercent = 0;
    int duplicatePercent = 0;
    int reorderPercent = 0;
    // Sequence numbers dropped on their first transmission, whatever the
    // percentages say.
    std::set<uint16_t> dropFirst;
};

class LossSchedule {
  public:
    enum class Fate { Send, Drop, Duplicate, Hold };

    explicit LossSchedule(LossPlan plan = {}) { reset(std::move(plan)); }
    void reset(LossPlan plan);
    // What happens to the next packet with this sequence number.
    Fate next(uint16_t sequence);
    const LossPlan& plan() const { return plan_; }

  private:
    LossPlan plan_;
    std::mt19937 rng_;
};

}  // namespace ls
