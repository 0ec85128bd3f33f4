#pragma once

// Over-aligned memory for the program's operator new; each system has its
// own calls (allocation_stop_posix.cpp, allocation_stop_win32.cpp). What
// allocate_aligned gives must go back through free_aligned.

#include <cstddef>

namespace zorvane::core {

// nullptr when the memory cannot be had; alignment is a power of two.
void* allocate_aligned(std::size_t size, std::size_t alignment);
void free_aligned(void* memory);

} // namespace zorvane::core
