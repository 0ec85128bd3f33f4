// Memory and time of loading page files far larger than a page, each load in
// a child process of its own, against loading an ordinary page in the same
// run. Beside each load_page figure stands the whole-file way of reading a
// page (the file read whole, its text split at every bar), for comparison.
//
//   page_load_bench [file size in MiB, 50 by default]
//
// Goal: every page file loads within a few MiB of an ordinary page, apart
// from the bytes of its 24 fields, and without a noticeable pause.

#include "core/local_file_system.h"
#include "main_window/controls.h"
#include "main_window/description.h"
#include "portfolio/page_files.h"
#include "ui/simulated/simulated_window_layer.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace zorvane;

struct Figures {
    double peak_mib = -1;
    double ms = -1;
};

// A field "/proc/self/status" gives in kB, as MiB.
double status_mib(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(field, 0) == 0) {
            return std::strtod(line.c_str() + std::char_traits<char>::length(field), nullptr) /
                   1024;
        }
    }
    return -1;
}

// How far the resident memory of a child grows over work, and how long work takes.
Figures measure(const std::function<void()>& work) {
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0) {
        return {};
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe_ends[0]);
        // Resets the peak, so that it counts from here.
        std::ofstream("/proc/self/clear_refs") << "5";
        const double before = status_mib("VmRSS:");
        const auto start = std::chrono::steady_clock::now();
        work();
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        const Figures figures{status_mib("VmHWM:") - before, took.count()};
        [[maybe_unused]] const ssize_t written = ::write(pipe_ends[1], &figures, sizeof figures);
        ::_exit(0);
    }
    ::close(pipe_ends[1]);
    Figures figures;
    if (child < 0 || ::read(pipe_ends[0], &figures, sizeof figures) != sizeof figures) {
        figures = {};
    }
    ::close(pipe_ends[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return figures;
}

void write_file(const fs::path& file, const std::string& head, const std::string& filler,
                std::size_t size) {
    std::string block;
    while (!filler.empty() && block.size() < 65536) {
        block += filler;
    }
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << head;
    for (std::size_t written = head.size(); !block.empty() && written < size;
         written += block.size()) {
        out << block;
    }
}

std::string page(const std::vector<std::string>& fields) {
    std::string bytes = "\r\n|";
    for (int k = 0; k < main_window::page_field_count; ++k) {
        bytes += (k < static_cast<int>(fields.size()) ? fields[static_cast<std::size_t>(k)] : "");
        bytes += "|";
    }
    return bytes;
}

} // namespace

int main(int argc, char** argv) {
    const std::size_t size_mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 50;
    const std::size_t size = size_mib << 20;

    char pattern[] = "/tmp/zorvane-page-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        return 1;
    }
    const fs::path root = pattern;
    const fs::path folder = root / fs::path(std::u8string(u8"Zorvane配置文件"));
    fs::create_directories(folder);
    core::LocalFileSystem files(core::Text(root.string()));

    ui::SimulatedWindowLayer screen;
    screen.define_window(main_window::description());
    screen.open_window(main_window::window_id);

    const auto load = [&] { portfolio::load_page(screen, files); };
    const auto whole_file = [&] {
        const core::TextArray items = core::split_at(
            core::bytes_to_text(files.read_file(portfolio::page_file_path(files, "1"))), "|");
        const auto& boxes = main_window::page_field_boxes();
        for (std::size_t k = 0; k < boxes.size() && k + 1 < items.size(); ++k) {
            screen.assign_property({main_window::window_id, boxes[k]}, ui::Property::edit_text,
                                   items[k + 1]);
        }
    };

    struct Case {
        const char* name;
        std::string head;
        std::string filler;
        std::size_t size;
    };
    const std::string holdings = page({"600000", "000001", "", "", "", "", "", "", "1000", "200",
                                       "", "", "", "", "", "", "9.5", "12.25"});
    const Case cases[] = {
        {"ordinary page (baseline)", holdings, "", 0},
        {"bars only", "", "|", size},
        {"a page, then more items", holdings, "x|", size},
        {"a long text before the first bar", "", "x", size},
        {"a field of 40,000 bytes, then bars", page({std::string(40000, '7')}), "|", size},
    };

    const fs::path file = folder / "1.ini";
    Figures baseline;
    std::printf("%-38s %9s %22s %22s %9s\n", "page file 1.ini", "MiB", "load_page: MiB, ms",
                "whole file: MiB, ms", "ratio");
    for (const Case& c : cases) {
        write_file(file, c.head, c.filler, c.size);
        const Figures bounded = measure(load);
        const Figures whole = measure(whole_file);
        if (c.size == 0) {
            baseline = bounded;
        }
        std::printf("%-38s %9.1f %13.1f %8.1f %13.1f %8.1f %9.2f\n", c.name,
                    static_cast<double>(fs::file_size(file)) / (1 << 20), bounded.peak_mib,
                    bounded.ms, whole.peak_mib, whole.ms,
                    baseline.peak_mib > 0 ? bounded.peak_mib / baseline.peak_mib : 0);
    }
    std::printf("ratio: peak growth of load_page against the ordinary page's\n");
    fs::remove_all(root);
    return 0;
}
