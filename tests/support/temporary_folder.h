#pragma once

// Temporary folders for tests on either system, and paths as the logic's
// GBK texts.

#include "core/encoding.h"
#include "core/text.h"

#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace zorvane::test {

// A new, empty folder in the system's temporary folder, named prefix and a
// random number that no other folder there has.
inline std::filesystem::path make_temporary_folder(std::string_view prefix) {
    std::random_device seed;
    std::mt19937_64 random(seed());
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path folder = base / (std::string(prefix) + std::to_string(random()));
        std::error_code error;
        if (std::filesystem::create_directory(folder, error)) {
            return folder;
        }
    }
    throw std::runtime_error("no temporary folder");
}

// The path as the logic writes it: GBK, whatever the system's own form.
inline core::Text gbk_path(const std::filesystem::path& path) {
    const std::u8string utf8 = path.u8string();
    return core::utf8_to_gbk({reinterpret_cast<const char*>(utf8.data()), utf8.size()});
}

} // namespace zorvane::test
