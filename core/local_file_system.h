#pragma once

// The file system of the machine the program runs on. The logic's paths are
// GBK texts with backslashes; here both "\" and "/" separate names (a repeated
// separator counts once, but for a leading pair, which starts a network
// share's name) and names take the system's own form: UTF-8 on Linux, UTF-16
// on Windows. What differs between the systems lives in
// local_file_system_posix.cpp and local_file_system_win32.cpp.

#include "core/file_system.h"

#include <filesystem>
#include <string_view>

namespace zorvane::core {

class LocalFileSystem final : public FileSystem {
public:
    // program_directory: GBK text without a trailing separator.
    explicit LocalFileSystem(Text program_directory);

    // The folder of the running program file as GBK text, without a trailing
    // separator; the empty text for the root folder.
    static Text executable_directory();

    // Where the logic's path lies on this machine.
    static std::filesystem::path native_path(std::string_view path);

    Text program_directory() const override;
    // Creates one folder; its parent must exist.
    bool create_folder(std::string_view path) override;
    // In pieces of 64 KiB; only regular files: anything else is unreadable.
    ReadResult read_file_pieces(std::string_view path, const PieceTaker& take) const override;
    // The content goes to a new file beside the target, which is flushed to the
    // disk and then renamed over the target. Whoever reads the file sees the
    // old or the new content whole, never a part; when any step fails, the old
    // file stays as it was and the new one is removed. The first write into a
    // folder removes the temporary files there that earlier runs, killed in
    // the middle of a save, left behind; those of copies still running stay.
    bool write_file_pieces(std::string_view path, const ContentGiver& give) override;

private:
    Text program_directory_;
};

} // namespace zorvane::core
