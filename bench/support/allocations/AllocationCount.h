// Counts every operator new of the process, for the benchmarks' allocations
// per message. The counting operators replace the global ones in every
// program that links this library; they live in a unit of their own, so no
// caller sees their malloc and free inlined beside its new and delete.
#pragma once

#include <cstdint>

namespace bench {

// Allocations through operator new since the program started.
uint64_t AllocationCount();

}  // namespace bench
