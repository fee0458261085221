/*
 * Turns libav's logging off for the whole process, once, however many codecs ask and from
 * whichever thread.
 */
#include "media/engine/codecs/LibavSupport.h"

#include <cstdarg>
#include <mutex>

extern "C" {
#include <libavutil/log.h>
}

namespace media {

void silenceLibavLog() {
    static std::once_flag once;
    std::call_once(once, [] {
        av_log_set_level(AV_LOG_QUIET);
        av_log_set_callback([](void*, int, const char*, va_list) {});
    });
}

}  // namespace media
