#pragma once

// The demo: a throwaway program directory in the system's temporary folder
// whose pages hold well-known holdings, so that both windows show names,
// prices and profits from the first second, against our local quote service.

#include "core/text.h"

#include <array>
#include <filesystem>
#include <vector>

namespace zorvane::app {

struct DemoHolding {
    const char* code;
    const char* shares;
    const char* cost;
};

// Page 1: eight stocks, some bought cheaper and some dearer than the local
// quote service's prices, so that red and green profits show; page 2: four
// more. The service lists every one of them.
const std::vector<std::vector<DemoHolding>>& demo_pages();

// The 24 fields of a page file (codes, shares, costs) for up to eight holdings.
std::array<core::Text, 24> page_fields(const std::vector<DemoHolding>& holdings);

class DemoFolder {
public:
    // Creates a new folder named zorvane-demo-<random> in the temporary folder,
    // with the page folder and the demo pages in it. Throws std::runtime_error
    // when it cannot.
    DemoFolder();
    // Removes the folder and everything in it.
    ~DemoFolder();
    DemoFolder(const DemoFolder&) = delete;
    DemoFolder& operator=(const DemoFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The folder as the program's directory: GBK text without a trailing separator.
    core::Text program_directory() const;

private:
    std::filesystem::path path_;
};

} // namespace zorvane::app
