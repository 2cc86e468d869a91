// Makes the test program's large allocations throw std::bad_alloc while armed: what a command
// that asks for more memory than there is meets, without taking the machine's memory to show it.
// Small ones still succeed, as they do when memory runs short (and as destructors need them to).
// Only where the build has no sanitizer with an allocator of its own (KESTRUM_SANITIZED).
#pragma once

#include <cstddef>

void FailAllocationsOfAtLeast(std::size_t bytes);
void StopFailingAllocations();
// How many allocations failed since armed.
long FailedAllocations();
