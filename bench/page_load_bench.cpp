// Memory and time of huge page files, each measured in a child process of its
// own against an ordinary page in the same run:
//
// - loading alone: load_page of page files far larger than a page, beside
//   the whole-file way of reading one (the file read whole, its text split at
//   every bar);
// - the whole program on the simulated screen, with page 1 a file of each
//   shape a page file may take (tests/support/huge_pages.h): the resident
//   memory it grows by when it starts and at its peak, the time of the start,
//   of a second of ticks, of each page button and of Esc, and whether saving
//   gave the page's bytes back.
//
//   page_load_bench [file size in MiB, 50 by default] [only this shape of page 1]
//   page_load_bench --write SHAPE MiB FILE     (writes one page file and ends)
//
// Goals: a page file of any shape costs at most 150 MB more than an empty
// page, every button and Esc answers within a second, and the bytes of the
// fields come back exactly.

#include "app/program.h"
#include "core/local_file_system.h"
#include "main_window/controls.h"
#include "main_window/description.h"
#include "portfolio/page_files.h"
#include "support/huge_pages.h"
#include "support/scripted_quote_client.h"
#include "ui/simulated/simulated_window_layer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <type_traits>
#include <vector>

#include <sys/wait.h>
#include <time.h>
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

// Runs work in a child process and gives back what it returned; a
// default-made result when the child failed.
template <typename Result>
Result in_child(const std::function<Result()>& work) {
    static_assert(std::is_trivially_copyable_v<Result>);
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0) {
        return {};
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe_ends[0]);
        const Result result = work();
        [[maybe_unused]] const ssize_t written = ::write(pipe_ends[1], &result, sizeof result);
        ::_exit(0);
    }
    ::close(pipe_ends[1]);
    Result result{};
    if (child < 0 || ::read(pipe_ends[0], &result, sizeof result) != sizeof result) {
        result = {};
    }
    ::close(pipe_ends[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return result;
}

// Resets the peak of the resident memory, so that it counts from here.
void reset_peak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The CPU time this process has used, in ms: on a busy machine, what a step
// costs without the time it waited for a core.
double cpu_ms() {
    timespec used{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
    return static_cast<double>(used.tv_sec) * 1e3 + static_cast<double>(used.tv_nsec) / 1e6;
}

double milliseconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// How far the resident memory of a child grows over work, and how long work takes.
Figures measure(const std::function<void()>& work) {
    return in_child<Figures>([&work] {
        reset_peak();
        const double before = status_mib("VmRSS:");
        const auto start = std::chrono::steady_clock::now();
        work();
        const double ms = milliseconds_since(start);
        return Figures{status_mib("VmHWM:") - before, ms};
    });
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

// What the program on the simulated screen does, one step after another.
enum Step { start, ticks, save_button, read_button, next_button, previous_button, escape, steps };
constexpr const char* step_names[steps] = {"start", "1 s ticks", "save", "read",
                                           "next",  "previous",  "Esc"};

struct ProgramFigures {
    double resident_mib = -1; // grown by, once page 1 is on screen
    double peak_mib = -1;     // at the most, over every step
    double cpu_ms[steps] = {};
    double slowest_wall_ms = 0;
    bool bytes_kept = false;
    bool ran = false;
};

bool same_bytes(const fs::path& a, const fs::path& b) {
    std::ifstream in_a(a, std::ios::binary);
    std::ifstream in_b(b, std::ios::binary);
    return std::equal(std::istreambuf_iterator<char>(in_a), std::istreambuf_iterator<char>(),
                      std::istreambuf_iterator<char>(in_b), std::istreambuf_iterator<char>());
}

// The program with page file 1 as it lies in folder, through every step;
// expected is what page file 1 must hold after each save.
ProgramFigures run_program(const fs::path& root, const fs::path& expected) {
    return in_child<ProgramFigures>([&] {
        core::LocalFileSystem files(core::Text(root.string()));
        test::ScriptedQuoteClient client;
        client.note_requests = false;
        const quotes::QuoteService quotes(client, "quotes.test");
        ui::SimulatedWindowLayer screen;
        app::Program program(screen, files, quotes);
        const fs::path page = root / fs::path(std::u8string(u8"Zorvane配置文件")) / "1.ini";
        const auto click = [&screen](std::string_view button) {
            screen.click({main_window::window_id, core::Text(button)});
        };

        ProgramFigures figures;
        figures.bytes_kept = true;
        reset_peak();
        const double before = status_mib("VmRSS:");
        const std::function<void()> work[steps] = {
            [&] {
                program.start();
                screen.settle();
            },
            [&] { screen.advance(1000); },
            [&] {
                screen.answer_next_message(ui::MessageAnswer::ok);
                click(main_window::control::save_button);
            },
            [&] { click(main_window::control::read_button); },
            [&] { click(main_window::control::next_page_button); },
            [&] { click(main_window::control::previous_page_button); },
            [&] {
                screen.answer_next_message(ui::MessageAnswer::yes);
                screen.press_escape(main_window::window_id);
                screen.settle();
            },
        };
        for (int step = 0; step < steps; ++step) {
            const auto begun = std::chrono::steady_clock::now();
            const double cpu_before = cpu_ms();
            work[step]();
            figures.cpu_ms[step] = cpu_ms() - cpu_before;
            figures.slowest_wall_ms = std::max(figures.slowest_wall_ms, milliseconds_since(begun));
            if (step == start) {
                figures.resident_mib = status_mib("VmRSS:") - before;
            }
            if (step == save_button || step == escape) {
                figures.bytes_kept = figures.bytes_kept && same_bytes(page, expected);
            }
        }
        figures.peak_mib = status_mib("VmHWM:") - before;
        figures.ran = screen.faults().empty();
        return figures;
    });
}

// page_load_bench --write SHAPE MiB FILE: writes page file FILE in that shape
// ("empty page" for the empty page), for bench/huge_page_desktop_bench.sh.
int write_page_file(const std::string& shape_name, std::size_t size, const fs::path& file) {
    if (shape_name == "empty page") {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << page({});
        return 0;
    }
    if (const test::HugePageShape* shape = test::find_huge_page_shape(shape_name)) {
        test::write_huge_page(file, *shape, size);
        return 0;
    }
    std::fprintf(stderr, "page_load_bench: no shape \"%s\"\n", shape_name.c_str());
    return 2;
}

// load_page against filling every box from the whole file, for each shape of
// page file 1.ini, in the simulated window layer.
void compare_load_page(const fs::path& root, const fs::path& file, std::size_t size) {
    core::LocalFileSystem files(core::Text(root.string()));
    portfolio::PageFiles pages(files);

    ui::SimulatedWindowLayer screen;
    screen.define_window(main_window::description());
    screen.open_window(main_window::window_id);

    const auto load = [&] { portfolio::load_page(screen, pages); };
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
    std::printf("ratio: peak growth of load_page against the ordinary page's\n\n");
}

// The whole program, page 1 in each shape (or only the one named), against an
// empty page 1.
void compare_whole_program(const fs::path& root, const fs::path& file, std::size_t size,
                           const std::string& only_shape) {
    const fs::path expected = root / "expected.ini";
    const auto write_empty_page = [&expected] {
        std::ofstream(expected, std::ios::binary | std::ios::trunc) << page({});
    };
    std::printf("%-24s %8s %10s %10s", "page file 1.ini, program", "MiB", "+resident", "+peak");
    for (const char* name : step_names) {
        std::printf(" %9s", name);
    }
    std::printf(" %9s %6s\n", "wall max", "bytes");
    ProgramFigures empty_page;
    const auto report = [&](const char* name, std::uintmax_t file_size,
                            const ProgramFigures& figures) {
        std::printf("%-24s %8.1f %10.1f %10.1f", name, static_cast<double>(file_size) / (1 << 20),
                    figures.resident_mib - empty_page.resident_mib,
                    figures.peak_mib - empty_page.peak_mib);
        for (const double ms : figures.cpu_ms) {
            std::printf(" %9.1f", ms);
        }
        std::printf(" %9.1f %6s%s\n", figures.slowest_wall_ms, figures.bytes_kept ? "kept" : "LOST",
                    figures.ran ? "" : " (the screen noted faults)");
    };
    write_empty_page();
    fs::copy_file(expected, file, fs::copy_options::overwrite_existing);
    empty_page = run_program(root, expected);
    report("empty page (baseline)", fs::file_size(expected), empty_page);
    for (const test::HugePageShape& shape : test::huge_page_shapes()) {
        if (!only_shape.empty() && shape.name != only_shape) {
            continue;
        }
        test::write_huge_page(file, shape, size);
        if (test::huge_page_saves_whole(shape)) {
            fs::copy_file(file, expected, fs::copy_options::overwrite_existing);
        } else {
            write_empty_page();
        }
        const std::uintmax_t file_size = fs::file_size(file);
        report(shape.name, file_size, run_program(root, expected));
    }
    std::printf("+resident, +peak: MiB beyond the empty page's, which grew by %.1f and peaked at "
                "%.1f MiB;\nsteps: CPU ms of each; wall max: wall-clock ms of the slowest step; "
                "bytes: page 1 after each save as it must be\n",
                empty_page.resident_mib, empty_page.peak_mib);
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::string(argv[1]) == "--write") {
        return write_page_file(argv[2], std::strtoul(argv[3], nullptr, 10) << 20, argv[4]);
    }
    const std::size_t size_mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 50;
    const std::size_t size = size_mib << 20;
    // With a shape's name, only the program with page 1 in that shape, for a profiler.
    const std::string only_shape = argc > 2 ? argv[2] : "";

    char pattern[] = "/tmp/zorvane-page-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        return 1;
    }
    const fs::path root = pattern;
    const fs::path folder = root / fs::path(std::u8string(u8"Zorvane配置文件"));
    fs::create_directories(folder);
    const fs::path file = folder / "1.ini";
    if (only_shape.empty()) {
        compare_load_page(root, file, size);
    }
    compare_whole_program(root, file, size, only_shape);
    fs::remove_all(root);
    return 0;
}
