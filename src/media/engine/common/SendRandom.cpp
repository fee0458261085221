#include "media/engine/common/SendRandom.h"

#include "platform/foundation/Random.h"

namespace media {

namespace {
uint32_t scale(int r) {
    // r / 2^31 x 65536, in integers: the top 16 of the 31 bits.
    return uint32_t((uint64_t(uint32_t(r)) * 65536u) >> 31) & 0xFFFFu;
}
}  // namespace

uint32_t ChannelIdFromDraws(int r1, int r2, int r3) {
    return scale(r1) ^ (scale(r2) << 8) ^ (scale(r3) << 16);
}

uint32_t RandomChannelId() {
    // Draws of 31 bits, like rand()'s.
    auto draw = [] { return int(platform::processRandom().next() >> 1); };
    const int r1 = draw();
    const int r2 = draw();
    const int r3 = draw();
    return ChannelIdFromDraws(r1, r2, r3);
}

}  // namespace media
