// The process's heap: freed memory handed back to the system.
#pragma once

namespace platform {

// Returns the free pages of every malloc arena to the system (the heap keeps
// the blocks a long stay left free between ones still in use, and resident
// memory would stay at its peak). True when any memory was released.
bool releaseFreeMemory();

// Called once at start, before any thread: a block of a decoded picture's
// size (2 MiB and more) is mapped on its own and goes back to the system
// when it is freed. Left to itself, the allocator raises that threshold
// after the first such block is freed, and every later picture is carved
// from the arena of whichever worker thread decoded it, where the freed
// space stays resident: one arena a thread, up to eight a core.
void keepLargeBlocksMapped();

}  // namespace platform
