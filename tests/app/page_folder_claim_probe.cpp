// A copy's claim in a process of its own, for the claim's tests:
//
//   page_folder_claim_probe PROGRAM_DIRECTORY REPORT_FILE
//
// claims the page folder of the program directory and writes what it found
// to the report file, a line: "held", "handed over" or "unclaimed". A holder
// then adds a line "request" for each later start's request and runs until
// it is killed; the others end with exit code 0.

#include "app/page_folder_claim.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

void report(const std::filesystem::path& file, const char* line) {
    std::ofstream(file, std::ios::app | std::ios::binary) << line << '\n';
}

std::filesystem::path utf8_path(const char* text) {
    const std::string utf8(text);
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        return 2;
    }
    const std::filesystem::path report_file = utf8_path(argv[2]);
    zorvane::app::PageFolderClaim claim(utf8_path(argv[1]) / std::u8string(u8"Zorvane配置文件"));
    if (!claim.holds()) {
        report(report_file, claim.handed_over() ? "handed over" : "unclaimed");
        return 0;
    }
    report(report_file, "held");
    claim.pass_requests_to([&report_file] { report(report_file, "request"); });
    for (;;) {
        std::this_thread::sleep_for(std::chrono::hours(1));
    }
}
