// What the engine's libavcodec users share: the library's log output is
// silenced once for the process (the engine reports through its own log).
#pragma once

namespace media {
void silenceLibavLog();
}
