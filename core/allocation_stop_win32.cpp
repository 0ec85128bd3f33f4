#include "core/aligned_memory.h"

#include <malloc.h>

namespace zorvane::core {

// The Windows C runtime has no aligned_alloc: its aligned blocks carry their
// own header and must be released by _aligned_free, never by free.
void* allocate_aligned(std::size_t size, std::size_t alignment) {
    return _aligned_malloc(size, alignment);
}

void free_aligned(void* memory) {
    _aligned_free(memory);
}

} // namespace zorvane::core
