// The random 24-bit-style channel ids of the send side: three draws of the
// process's generator, each scaled to 0..65535, folded together.
#pragma once

#include <cstdint>
#include <functional>

namespace media {

// s = r / 2^31 x 65536 for each draw; id = s1 ^ (s2 << 8) ^ (s3 << 16).
uint32_t ChannelIdFromDraws(int r1, int r2, int r3);
// The same with three draws of the process's generator.
uint32_t RandomChannelId();

}  // namespace media
