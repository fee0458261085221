#include "platform/gfx/FontWarmUp.h"

#include <fontconfig/fontconfig.h>

namespace gfx {

FontWarmUp::FontWarmUp()
    : thread_([] {
          // The current configuration is made once per process; whoever asks
          // for it later (Pango's font map) takes this one.
          FcInit();
      }) {}

FontWarmUp::~FontWarmUp() {
    if (thread_.joinable()) thread_.join();
}

}  // namespace gfx
