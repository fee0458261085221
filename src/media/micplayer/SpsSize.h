// The picture size a sequence parameter set announces (after cropping), read
// straight from its bits so the size is known before the first picture.
#pragma once

#include <cstddef>
#include <cstdint>

namespace micplayer {

// sps: one SPS NAL unit, header byte included. False when it is cut short or
// not an SPS.
bool SpsPictureSize(const uint8_t* sps, size_t length, int* width, int* height);

}  // namespace micplayer
