/*
 * Starts the quote service as a windowless child process on Windows, tied to this process by an
 * anonymous pipe on its standard input. The constructor makes two pipes, quotes a command line,
 * lets the child inherit only its own pipe ends, then reads the child's first output line as the
 * port. Process owns the child's handle and the pipe's writing end; destroying it closes that end
 * and waits up to 3 s before killing the child.
 */
#include "app/quote_service_child.h"
#include "app/quoted_argument_win32.h"

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace zorvane::app {

namespace fs = std::filesystem;

struct QuoteServiceChild::Process {
    HANDLE process = nullptr;
    HANDLE tie = nullptr; // the writing end of the child's standard input

    // Closing tie before waiting matters: a child watching its input ends only once this end
    // closes, so waiting first would always run out the 3 s.
    ~Process() {
        if (tie != nullptr) {
            CloseHandle(tie);
        }
        if (process == nullptr) {
            return;
        }
        // The closed pipe ends the child; give it a moment to clean up.
        if (WaitForSingleObject(process, 3000) != WAIT_OBJECT_0) {
            TerminateProcess(process, 1);
            WaitForSingleObject(process, 3000);
        }
        CloseHandle(process);
    }
};

namespace {

struct Handle {
    HANDLE value = nullptr;
    ~Handle() { close(); }
    void close() {
        if (value != nullptr) {
            CloseHandle(value);
        }
        value = nullptr;
    }
    HANDLE take() { return std::exchange(value, nullptr); }
};

// An anonymous pipe whose end `inherited` (0 read, 1 write) the child gets.
void make_pipe(Handle& read, Handle& write, int inherited) {
    SECURITY_ATTRIBUTES security = {sizeof security, nullptr, TRUE};
    if (!CreatePipe(&read.value, &write.value, &security, 0)) {
        throw std::runtime_error("no pipe");
    }
    // CreatePipe made both ends inheritable; this clears the flag on the end this process keeps,
    // the write end when the child reads (0) and the read end when it writes (1).
    SetHandleInformation(inherited == 0 ? write.value : read.value, HANDLE_FLAG_INHERIT, 0);
}

// A UTF-8 option as wide characters.
std::wstring wide(const std::string& utf8) {
    // A u8string source makes the path read the bytes as UTF-8, not in the system's code page.
    return fs::path(std::u8string(utf8.begin(), utf8.end())).wstring();
}

// The first line the service prints, its port; empty when none comes in 10 s
// or the service ends first.
std::string first_line(HANDLE from, HANDLE process) {
    // PeekNamedPipe keeps ReadFile from blocking past the 10 s limit; when nothing waits, a 5 ms
    // wait on the process gives up at once if the child has ended.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::string line;
    while (line.size() < 16 && std::chrono::steady_clock::now() < give_up) {
        DWORD waiting = 0;
        if (!PeekNamedPipe(from, nullptr, 0, nullptr, &waiting, nullptr)) {
            return {};
        }
        if (waiting == 0) {
            if (WaitForSingleObject(process, 5) == WAIT_OBJECT_0) {
                return {};
            }
            continue;
        }
        char c = 0;
        DWORD got = 0;
        if (!ReadFile(from, &c, 1, &got, nullptr) || got != 1) {
            return {};
        }
        if (c == '\n') {
            return line;
        }
        // Dropping the carriage return leaves the bare digits of a CRLF line.
        if (c != '\r') {
            line += c;
        }
    }
    return {};
}

} // namespace

QuoteServiceChild::QuoteServiceChild(const fs::path& program,
                                     const std::vector<std::string>& options)
    : process_(std::make_unique<Process>()) {
    // These close whatever ends are still held here if the constructor throws.
    Handle input_read, input_write, output_read, output_write;
    make_pipe(input_read, input_write, 0);
    make_pipe(output_read, output_write, 1);

    std::wstring command_line = quoted_argument(program.wstring()) + L" --port 0";
    for (const std::string& option : options) {
        command_line += L" " + quoted_argument(wide(option));
    }

    // Only the two pipe ends go to the child, whatever else is inheritable.
    HANDLE inherited[] = {input_read.value, output_write.value};
    SIZE_T size = 0;
    // This first call only reports the size needed for one attribute.
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::vector<char> storage(size);
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
    if (!InitializeProcThreadAttributeList(attributes, 1, 0, &size) ||
        !UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                   sizeof inherited, nullptr, nullptr)) {
        throw std::runtime_error("cannot prepare the quote service's start");
    }
    STARTUPINFOEXW startup = {};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = input_read.value;
    startup.StartupInfo.hStdOutput = output_write.value;
    // Standard error shares the output pipe, so text the child writes there before its port is
    // read as the first line.
    startup.StartupInfo.hStdError = output_write.value;
    startup.lpAttributeList = attributes;
    PROCESS_INFORMATION started = {};
    const BOOL ok = CreateProcessW(program.wstring().c_str(), command_line.data(), nullptr, nullptr,
                                   TRUE, CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT, nullptr,
                                   nullptr, &startup.StartupInfo, &started);
    DeleteProcThreadAttributeList(attributes);
    if (!ok) {
        throw std::runtime_error("cannot start " + utf8_path(program) + ": error " +
                                 std::to_string(GetLastError()));
    }
    CloseHandle(started.hThread);
    process_->process = started.hProcess;
    process_->tie = input_write.take();
    // The child now holds its ends alone, so its output pipe breaks when it ends and PeekNamedPipe
    // fails.
    input_read.close();
    output_write.close();
    // An empty line gives 0 and "8123" gives 8123; on the throw below, process_ is destroyed,
    // closing the tie and ending the child.
    port_ = std::atoi(first_line(output_read.value, process_->process).c_str());
    if (port_ <= 0) {
        throw std::runtime_error(utf8_path(program) + " did not tell its port");
    }
}

QuoteServiceChild::~QuoteServiceChild() = default;

fs::path quote_service_file_name() {
    return "zorvane-quote-service.exe";
}

std::vector<fs::path> quote_service_places(const fs::path& program_folder) {
    // The zip holds the service beside Zorvane.exe.
    return {program_folder / quote_service_file_name()};
}

} // namespace zorvane::app
