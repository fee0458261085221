#include "platform/foundation/Random.h"

#include <random>

namespace platform {

namespace {

uint64_t SplitMix(uint64_t& x) {
    uint64_t z = (x += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

uint64_t Rotl(uint64_t x, int k) {
    return (x << k) | (x >> (64 - k));
}

}  // namespace

Random::Random(uint64_t seed) {
    // Spread the seed over the whole state, so that no seed leaves it zero.
    for (auto& word : state_) word = SplitMix(seed);
}

uint32_t Random::next() {
    // xoshiro256**: fast, well spread, not for secrets.
    MutexLock lock(mutex_);
    uint64_t* s = state_;
    const uint64_t result = Rotl(s[1] * 5, 7) * 9;
    const uint64_t t = s[1] << 17;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = Rotl(s[3], 45);
    return uint32_t(result >> 32);
}

uint32_t Random::below(uint32_t bound) {
    // Multiply-shift: the bias is below 2^-32 per draw for the small bounds
    // used here.
    return uint32_t((uint64_t(next()) * bound) >> 32);
}

Random& processRandom() {
    static Random random([] {
        std::random_device device;
        return (uint64_t(device()) << 32) ^ device();
    }());
    return random;
}

}  // namespace platform
