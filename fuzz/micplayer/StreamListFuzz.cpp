// The hall's stream list answer: the text as the player keeps it (cut to
// its cap), parsed, and the URL of each mic looked up.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "media/micplayer/StreamList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data),
                          size < micplayer::kStreamListCap ? size : micplayer::kStreamListCap);
    auto list = micplayer::ParseStreamList(text);
    if (!list) return 0;
    for (int mic = -1; mic <= 4; ++mic) micplayer::MicUrl(*list, mic);
    return 0;
}
