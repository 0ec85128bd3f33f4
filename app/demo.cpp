/*
 * Builds the demo's throwaway program directory: a new folder in the system's temporary folder,
 * holding a page folder with one page file for each entry of demo_pages(). page_fields lays a
 * page's holdings out as the 24 fields that page_file_content takes. DemoFolder's constructor
 * writes those fields through a LocalFileSystem rooted at program_directory(), and its destructor
 * deletes the whole folder.
 */
#include "app/demo.h"

#include "app/quote_service_child.h"
#include "core/encoding.h"
#include "core/local_file_system.h"
#include "portfolio/page_files.h"

#include <random>
#include <stdexcept>
#include <system_error>

namespace zorvane::app {

namespace fs = std::filesystem;

const std::vector<std::vector<DemoHolding>>& demo_pages() {
    // Costs lie more than the daily limit of 10 % away from the service's
    // previous close, so each profit keeps its colour all day.
    static const std::vector<std::vector<DemoHolding>> pages = {
        {
            {"600519", "100", "1450"},  // 贵州茅台, 1688.00
            {"600036", "1000", "39.8"}, // 招商银行, 35.12
            {"601318", "500", "55.3"},  // 中国平安, 48.76
            {"600000", "3000", "8.6"},  // 浦发银行, 10.11
            {"000858", "300", "118"},   // 五粮液, 142.50
            {"000002", "2000", "12.4"}, // 万科Ａ, 9.87
            {"000001", "4000", "9.95"}, // 平安银行, 11.35
            {"300750", "200", "221"},   // 宁德时代, 198.60
        },
        {
            {"601398", "10000", "4.55"}, // 工商银行, 5.12
            {"601857", "6000", "8.9"},   // 中国石油, 7.85
            {"600276", "800", "51.2"},   // 恒瑞医药, 45.60
            {"002594", "100", "230"},    // 比亚迪, 262.00
        },
    };
    return pages;
}

std::array<core::Text, 24> page_fields(const std::vector<DemoHolding>& holdings) {
    std::array<core::Text, 24> fields;
    // The fields come in three blocks of eight: codes at 0-7, shares at 8-15 and costs at 16-23.
    // For example, page 2's second holding puts "601857" at 1, "6000" at 9 and "8.9" at 17.
    // Holdings past the eighth are dropped, and the slots left unused stay empty.
    for (std::size_t slot = 0; slot < holdings.size() && slot < 8; ++slot) {
        fields[slot] = holdings[slot].code;
        fields[slot + 8] = holdings[slot].shares;
        fields[slot + 16] = holdings[slot].cost;
    }
    return fields;
}

DemoFolder::DemoFolder() {
    std::error_code error;
    const fs::path temporary = fs::temp_directory_path(error);
    if (error) {
        throw std::runtime_error("no temporary folder: " + error.message());
    }
    // A new folder of our own: creation fails when the name is taken.
    std::random_device seed;
    std::mt19937_64 random(seed());
    constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    // Tries up to 100 random names of ten characters drawn from 36. When a name is taken,
    // create_directory returns false without an error and the loop draws another; any real error
    // throws at once.
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
        std::string name = "zorvane-demo-";
        for (int i = 0; i < 10; ++i) {
            name += letters[random() % (sizeof letters - 1)];
        }
        if (fs::create_directory(temporary / name, error)) {
            path_ = temporary / name;
        } else if (error) {
            throw std::runtime_error("cannot create a folder in " + temporary.string() + ": " +
                                     error.message());
        }
    }
    if (path_.empty()) {
        throw std::runtime_error("cannot create a folder in " + temporary.string());
    }
    // Replaces the folder's permissions with read, write and search for the owner alone.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::replace, error);

    core::LocalFileSystem files(program_directory());
    files.create_folder(portfolio::page_folder_path(files));
    // Page files are named by their number counted from 1, so entry 0 of demo_pages() becomes page
    // "1".
    for (std::size_t page = 0; page < demo_pages().size(); ++page) {
        const core::Text path = portfolio::page_file_path(files, std::to_string(page + 1));
        if (!files.write_file(path,
                              portfolio::page_file_content(page_fields(demo_pages()[page])))) {
            // A constructor that throws never reaches its destructor, so the half-written folder
            // is removed here before throwing.
            fs::remove_all(path_, error);
            throw std::runtime_error("cannot write the demo pages in " + path_.string());
        }
    }
}

DemoFolder::~DemoFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

core::Text DemoFolder::program_directory() const {
    // Gives the path as GBK text, the form the header promises for the program's directory.
    return core::utf8_to_gbk(utf8_path(path_));
}

} // namespace zorvane::app
