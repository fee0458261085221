// The process's heap: freed memory handed back to the system.
#pragma once

namespace platform {

// Returns the free pages of every malloc arena to the system (the heap keeps
// the blocks a long stay left free between ones still in use, and resident
// memory would stay at its peak). True when any memory was released.
bool releaseFreeMemory();

}  // namespace platform
