#pragma once
// glibc gives each thread that allocates a heap of its own and keeps the
// free end of it for reuse as long as it is below the trim threshold, which
// grows with the largest block ever given back (megabytes here): a worker
// that decoded or baked something keeps that much resident after it ends,
// and malloc_trim cannot reach the free end of a thread's heap, only free
// blocks inside it.
#include <cstddef>

namespace brusk::basics {

// Gives back the free end of the calling thread's heap: it is taken in
// blocks and all but the last are freed again, so that they lie inside the
// heap, fenced off from its end, where trimming reaches them. Uses only malloc, free and malloc_trim, so
// the heap stays sound whatever the allocator does; where it does not lay
// blocks out as expected nothing is given back. For a worker when its work
// is done; a few hundred microseconds. The bytes taken and given back.
std::size_t give_back_thread_heap();

}  // namespace brusk::basics
