#include "core/program_folder.h"

#include "core/encoding.h"
#include "core/file_calls.h"
#include "core/local_file_system.h"

#include <optional>
#include <system_error>

namespace zorvane::core {

namespace fs = std::filesystem;

namespace {

// A page folder the program can write: one that is there already, or one it
// may and can create.
bool usable_folder(const fs::path& folder, bool may_create) {
    std::error_code error;
    if (fs::is_directory(folder, error)) {
        return file_calls::folder_is_writable(folder);
    }
    return may_create && fs::create_directory(folder, error);
}

bool is_page_file(const fs::directory_entry& entry) {
    std::error_code error;
    return entry.path().extension() == ".ini" && entry.is_regular_file(error);
}

// Copies the pages of from into the new folder to. They are gathered in a
// folder of another name that takes the name to only when every page that
// can be read is there, flushed to the disk: a copy cut short by a crash
// never passes for the user's pages, and is begun anew at the next start.
void copy_pages(const fs::path& from, const fs::path& to) {
    std::error_code error;
    if (!fs::is_directory(from, error)) {
        return;
    }
    fs::path staging = to;
    staging.replace_filename(u8"." + to.filename().u8string() + u8"-copying");
    fs::remove_all(staging, error);
    if (!fs::create_directory(staging, error)) {
        return;
    }
    fs::directory_iterator entries(from, error);
    bool copied = !error;
    for (; copied && entries != fs::directory_iterator(); entries.increment(error)) {
        if (!is_page_file(*entries)) {
            continue;
        }
        const fs::path page = entries->path();
        const std::optional<ByteBuffer> content = file_calls::read_regular_file(page);
        if (!content) {
            continue; // a page that cannot be read cannot be copied either
        }
        copied = file_calls::replace_file(staging / page.filename(), *content);
    }
    copied = copied && !error;
    if (copied) {
        fs::rename(staging, to, error);
        copied = !error;
    }
    if (!copied) {
        fs::remove_all(staging, error);
    }
}

} // namespace

Text choose_program_directory(std::string_view program_directory, std::string_view page_folder,
                              const fs::path& per_user_folder) {
    fs::path pages = LocalFileSystem::native_path(page_folder);
    if (!pages.has_filename()) {
        pages = pages.parent_path(); // the logic's path ends in a separator
    }
    const bool installed =
        file_calls::in_system_software_folder(LocalFileSystem::native_path(program_directory));
    if (usable_folder(pages, !installed) || per_user_folder.empty()) {
        return Text(program_directory);
    }
    std::error_code error;
    fs::create_directories(per_user_folder, error);
    if (!fs::is_directory(per_user_folder, error) ||
        !file_calls::folder_is_writable(per_user_folder)) {
        return Text(program_directory);
    }
    const fs::path user_pages = per_user_folder / pages.filename();
    if (!fs::exists(user_pages, error) && !error) {
        copy_pages(pages, user_pages);
    }
    const std::u8string folder = per_user_folder.u8string();
    return utf8_to_gbk({reinterpret_cast<const char*>(folder.data()), folder.size()});
}

} // namespace zorvane::core
