#include "core/local_file_system.h"

#include "core/encoding.h"
#include "core/file_calls.h"

#include <atomic>
#include <charconv>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace zorvane::core {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view temporary_prefix = ".zorvane-";
constexpr std::string_view temporary_suffix = ".tmp";

// The process that made a temporary file of ours, read from its name
// ".zorvane-<process id>-<number>.tmp"; false for any other name.
bool temporary_file_owner(const std::string& name, std::uint64_t& owner) {
    std::string_view rest = name;
    if (!rest.starts_with(temporary_prefix) || !rest.ends_with(temporary_suffix)) {
        return false;
    }
    rest.remove_prefix(temporary_prefix.size());
    rest.remove_suffix(temporary_suffix.size());
    const auto [id_end, id_error] = std::from_chars(rest.data(), rest.data() + rest.size(), owner);
    if (id_error != std::errc() || id_end == rest.data() || id_end == rest.data() + rest.size() ||
        *id_end != '-') {
        return false;
    }
    std::uint64_t number = 0;
    const auto [number_end, number_error] =
        std::from_chars(id_end + 1, rest.data() + rest.size(), number);
    return number_error == std::errc() && number_end != id_end + 1 &&
           number_end == rest.data() + rest.size();
}

// A save cut short by a crash or a kill leaves its temporary file behind.
// Before this process first writes into a folder, it removes the temporary
// files there whose process has ended, and those of its own id, which an
// earlier run of the same id left: this process has made none there yet.
// Those of another running copy are in use and stay.
void remove_stale_temporaries(const fs::path& folder) {
    static std::mutex mutex;
    static std::set<fs::path> cleaned;
    const std::lock_guard lock(mutex);
    if (cleaned.contains(folder)) {
        return;
    }
    const std::uint64_t self = file_calls::current_process_id();
    std::error_code error;
    fs::directory_iterator entries(folder.empty() ? fs::path(".") : folder, error);
    if (error) {
        return; // a missing folder is looked at again once it exists
    }
    cleaned.insert(folder);
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
        std::uint64_t owner = 0;
        std::error_code ignored;
        if (temporary_file_owner(entries->path().filename().string(), owner) &&
            entries->is_regular_file(ignored) &&
            (owner == self || !file_calls::process_is_running(owner))) {
            fs::remove(entries->path(), ignored);
        }
    }
}

} // namespace

namespace file_calls {

fs::path next_temporary_name(const fs::path& folder) {
    static std::atomic<unsigned> counter{0};
    const std::string name = std::string(temporary_prefix) + std::to_string(current_process_id()) +
                             "-" + std::to_string(counter++) + std::string(temporary_suffix);
    return folder / name;
}

std::optional<ByteBuffer> read_regular_file(const fs::path& file) {
    ByteBuffer content;
    const ReadResult result =
        read_regular_file_pieces(file, [&content](std::span<const unsigned char> piece) {
            content.insert(content.end(), piece.begin(), piece.end());
            return true;
        });
    if (result != ReadResult::read) {
        return std::nullopt;
    }
    return content;
}

bool replace_file(const fs::path& target, const ByteBuffer& content) {
    return replace_file(
        target, [&content](const FileSystem::PieceWriter& write) { return write(content); });
}

bool write_in_blocks(const FileSystem::ContentGiver& give,
                     const FileSystem::PieceWriter& write_block) {
    constexpr std::size_t block_size = 65536;
    ByteBuffer block;
    block.reserve(block_size);
    bool failed = false;
    const auto write_held = [&] {
        failed = failed || (!block.empty() && !write_block(block));
        block.clear();
        return !failed;
    };
    const bool given = give([&](std::span<const unsigned char> piece) {
        if (failed || (block.size() + piece.size() > block_size && !write_held())) {
            return false;
        }
        if (piece.size() >= block_size) {
            failed = !write_block(piece);
        } else {
            block.insert(block.end(), piece.begin(), piece.end());
        }
        return !failed;
    });
    return given && write_held();
}

} // namespace file_calls

LocalFileSystem::LocalFileSystem(Text program_directory)
    : program_directory_(std::move(program_directory)) {}

Text LocalFileSystem::executable_directory() {
    const fs::path program = file_calls::program_file();
    if (program.empty()) {
        return {};
    }
    const std::u8string folder = program.parent_path().u8string();
    std::string_view text(reinterpret_cast<const char*>(folder.data()), folder.size());
    // "/" or "D:\" leaves no trailing separator: the root folder is "" or "D:".
    while (!text.empty() && (text.back() == '/' || text.back() == '\\')) {
        text.remove_suffix(1);
    }
    return utf8_to_gbk(text);
}

fs::path LocalFileSystem::native_path(std::string_view path) {
    // Converted before the separators are looked at: a GBK trail byte may be
    // 0x5C, the backslash, while in UTF-8 that byte is never part of a name.
    const std::string utf8 = gbk_to_utf8(path);
    constexpr auto separator = static_cast<char8_t>(fs::path::preferred_separator);
    const auto is_separator = [](char c) { return c == '\\' || c == '/'; };
    std::u8string native;
    native.reserve(utf8.size());
    // A leading pair stays: "\\server\share" names a network share, a program
    // folder on Windows like any other. Linux reads it as one "/".
    if (utf8.size() >= 2 && is_separator(utf8[0]) && is_separator(utf8[1])) {
        native.assign(2, separator);
    }
    for (const char c : std::string_view(utf8).substr(native.size())) {
        if (!is_separator(c)) {
            native += static_cast<char8_t>(c);
        } else if (native.empty() || native.back() != separator) {
            native += separator;
        }
    }
    // From UTF-8 the path takes the system's own form of the name: the same
    // bytes on Linux, UTF-16 on Windows.
    return fs::path(std::move(native));
}

Text LocalFileSystem::program_directory() const {
    return program_directory_;
}

bool LocalFileSystem::create_folder(std::string_view path) {
    std::error_code error;
    return fs::create_directory(native_path(path), error);
}

ReadResult LocalFileSystem::read_file_pieces(std::string_view path, const PieceTaker& take) const {
    return file_calls::read_regular_file_pieces(native_path(path), take);
}

bool LocalFileSystem::write_file_pieces(std::string_view path, const ContentGiver& give) {
    fs::path target = native_path(path);
    if (!target.has_filename()) {
        return false;
    }
    std::error_code error;
    if (fs::is_symlink(target, error)) {
        // The file the link points at is replaced, as writing in place would.
        fs::path resolved = fs::weakly_canonical(target, error);
        if (!error) {
            target = std::move(resolved);
        }
    }
    remove_stale_temporaries(target.parent_path());
    return file_calls::replace_file(target, give);
}

} // namespace zorvane::core
