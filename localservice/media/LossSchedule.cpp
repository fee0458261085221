#include "localservice/media/LossSchedule.h"

namespace ls {

void LossSchedule::reset(LossPlan plan) {
    plan_ = std::move(plan);
    rng_.seed(plan_.seed);
}

LossSchedule::Fate LossSchedule::next(uint16_t sequence) {
    // One draw per packet keeps the schedule the same whatever the percentages.
    const int roll = static_cast<int>(rng_() % 100);
    if (plan_.dropFirst.erase(sequence)) return Fate::Drop;
    if (roll < plan_.lossPercent) return Fate::Drop;
    if (roll < plan_.lossPercent + plan_.duplicatePercent) return Fate::Duplicate;
    if (roll < plan_.lossPercent + plan_.duplicatePercent + plan_.reorderPercent) return Fate::Hold;
    return Fate::Send;
}

}  // namespace ls
