#pragma once

// What the local file system and the choice of the program's folder need
// from the system they run on. Each system has its own file beside its
// interface (local_file_system_<system>.cpp, program_file_<system>.cpp,
// program_folder_<system>.cpp); the shared rules stay in local_file_system.cpp
// and program_folder.cpp.

#include "core/file_system.h"
#include "core/text.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

namespace zorvane::core::file_calls {

// The running program file; the empty path when it cannot be told.
std::filesystem::path program_file();

// This process's id, and whether a process of that id runs now.
std::uint64_t current_process_id();
bool process_is_running(std::uint64_t id);

// Hands a regular file to `take` in pieces, in order, until the file ends or
// `take` gives false. Missing when no file has that name; unreadable when the
// system refused to read it, it is no regular file, or reading failed part
// way. On Windows a file another program holds for a moment is waited for a
// little first, as a save does.
ReadResult read_regular_file_pieces(const std::filesystem::path& file,
                                    const FileSystem::PieceTaker& take);

// The whole regular file; nothing when it is missing or unreadable. Shared by
// both systems.
std::optional<ByteBuffer> read_regular_file(const std::filesystem::path& file);

// A name for a new temporary file in folder that this process has not used
// yet: ".zorvane-<process id>-<number>.tmp". Shared by both systems.
std::filesystem::path next_temporary_name(const std::filesystem::path& folder);

// Writes the content give hands over to a new temporary file beside target,
// flushes it to the disk and renames it over target, so that a reader sees the
// old or the new content whole. A file that cannot be replaced (read-only, not
// a regular file) is left alone. On failure, and when give gives false, target
// keeps its old content and the temporary file is gone.
bool replace_file(const std::filesystem::path& target, const FileSystem::ContentGiver& give);
// The same with the content at hand. Shared by both systems.
bool replace_file(const std::filesystem::path& target, const ByteBuffer& content);

// Passes what give hands over to write_block in blocks of 64 KiB, so that a
// content of many small pieces costs few writes; a piece of a block or more
// goes on as it is. write_block writes its bytes whole or gives false. False
// when give gave false or a write failed. Shared by both systems.
bool write_in_blocks(const FileSystem::ContentGiver& give,
                     const FileSystem::PieceWriter& write_block);

// Whether the program may create files in folder, an existing folder.
bool folder_is_writable(const std::filesystem::path& folder);

// Whether folder lies in the system's own software folders (/usr and the
// like), which the package manager owns: nothing is created there, even by a
// user who could (root).
bool in_system_software_folder(const std::filesystem::path& folder);

} // namespace zorvane::core::file_calls
