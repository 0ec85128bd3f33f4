#pragma once

// Where the program keeps its page folder. A portable copy keeps it beside
// the program file, as it always has. A copy in a folder the user cannot
// write (an installed one in /usr/bin or C:\Program Files, one on a CD or a
// write-protected stick) could never save there, so it keeps its pages in the
// per-user data folder of the system instead. So does a copy in the
// system's own software folders (/usr and the like) that could write there, as
// root can: those belong to the package manager, and pages there would outlive
// the package and escape the user's backups.

#include "core/text.h"

#include <filesystem>
#include <string_view>

namespace zorvane::core {

// The per-user data folder for the program: "<XDG_DATA_HOME>/zorvane", or
// with an empty or relative XDG_DATA_HOME "<HOME>/.local/share/zorvane", on
// Linux; "%APPDATA%\Zorvane" on Windows; "<HOME>/.zorvane" on other POSIX
// systems (per_user_folder_<system>.cpp). The empty path when the
// environment names no such folder.
std::filesystem::path per_user_folder();

// Gives the folder the logic is to treat as its program directory (GBK, no
// trailing separator): program_directory itself when page_folder (the logic's
// "<program directory>\<page folder>\" path) exists as a writable folder or
// can be created, which it never is in a system software folder; otherwise per_user_folder, created
// with its parents. When that folder has no page folder yet, the pages beside the program (if any)
// are copied into a new one there first, so that the user finds them; nothing
// is written beside the program then. When the per-user folder cannot be
// used either (or is empty), program_directory.
Text choose_program_directory(std::string_view program_directory, std::string_view page_folder,
                              const std::filesystem::path& per_user_folder);

} // namespace zorvane::core
