#pragma once

// What the local file system and the choice of the program's folder need
// from the system they run on. Each system has its own file beside its
// interface (local_file_system_<system>.cpp, program_file_<system>.cpp,
// program_folder_<system>.cpp); the shared rules stay in local_file_system.cpp
// and program_folder.cpp.

#include "core/text.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>

namespace zorvane::core::file_calls {

// The running program file; the empty path when it cannot be told.
std::filesystem::path program_file();

// This process's id, and whether a process of that id runs now.
std::uint64_t current_process_id();
bool process_is_running(std::uint64_t id);

// Hands a regular file to `take` in pieces, in order, until the file ends or
// `take` gives false. False when the file is missing, unreadable or not a
// regular file, or reading failed part way.
using PieceTaker = std::function<bool(std::span<const unsigned char>)>;
bool read_regular_file_pieces(const std::filesystem::path& file, const PieceTaker& take);

// The whole regular file; the empty buffer when it is missing, unreadable or
// not a regular file. Shared by both systems.
ByteBuffer read_regular_file(const std::filesystem::path& file);

// A name for a new temporary file in folder that this process has not used
// yet: ".zorvane-<process id>-<number>.tmp". Shared by both systems.
std::filesystem::path next_temporary_name(const std::filesystem::path& folder);

// Writes content to a new temporary file beside target, flushes it to the
// disk and renames it over target, so that a reader sees the old or the new
// content whole. A file that cannot be replaced (read-only, not a regular
// file) is left alone. On failure target keeps its old content and the
// temporary file is gone.
bool replace_file(const std::filesystem::path& target, const ByteBuffer& content);

// Whether the program may create files in folder, an existing folder.
bool folder_is_writable(const std::filesystem::path& folder);

// Whether folder lies in the system's own software folders (/usr and the
// like), which the package manager owns: nothing is created there, even by a
// user who could (root).
bool in_system_software_folder(const std::filesystem::path& folder);

} // namespace zorvane::core::file_calls
