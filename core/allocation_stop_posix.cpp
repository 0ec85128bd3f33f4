#include "core/aligned_memory.h"

#include <cstdlib>

namespace zorvane::core {

void* allocate_aligned(std::size_t size, std::size_t alignment) {
    // aligned_alloc wants a size that is a multiple of the alignment.
    const std::size_t rounded = (size + alignment - 1) / alignment * alignment;
    return rounded < size ? nullptr : std::aligned_alloc(alignment, rounded);
}

void free_aligned(void* memory) {
    std::free(memory);
}

} // namespace zorvane::core
