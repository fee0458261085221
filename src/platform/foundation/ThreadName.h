// Names the calling thread for the system's tools (top -H, perf, /proc):
// one name per kind of thread makes a profile or a wake-up count readable.
#pragma once

namespace platform {

// Keeps the first 15 bytes (the system's limit).
void NameThisThread(const char* name);

}  // namespace platform
