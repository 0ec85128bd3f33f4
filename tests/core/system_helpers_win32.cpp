/*
 * Gives the Windows versions of the test helpers through the wide-character API. UTF-8 text is
 * turned into UTF-16 by way of std::filesystem::path. A ChildProcess keeps its process handle
 * until kill ends the process, waits for it and closes the handle.
 */
#include "system_helpers.h"

#include <string>

#include <windows.h>

namespace zorvane::test {

namespace {

std::wstring wide(const std::string& utf8) {
    // Going through u8string makes path read the bytes as UTF-8 rather than in the active code
    // page.
    const std::u8string text(utf8.begin(), utf8.end());
    return std::filesystem::path(text).wstring();
}

} // namespace

bool running_on_windows() {
    return true;
}

void pause_milliseconds(unsigned milliseconds) {
    Sleep(milliseconds);
}

bool ended_with_minus_one(int status) {
    return status == -1;
}

void set_environment(const char* name, const std::string& utf8_value) {
    // A null value pointer removes the variable.
    SetEnvironmentVariableW(wide(name).c_str(),
                            utf8_value.empty() ? nullptr : wide(utf8_value).c_str());
}

ChildProcess::ChildProcess(const std::filesystem::path& program, const std::string& argument) {
    // Quoting keeps a path or argument with spaces as one argument. The buffer is mutable because
    // CreateProcessW may write into it.
    std::wstring command_line = L"\"" + program.wstring() + L"\" \"" + wide(argument) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                       nullptr, &startup, &process)) {
        // Only the process handle is needed later, so the thread handle is closed at once.
        CloseHandle(process.hThread);
        handle_ = process.hProcess;
        id_ = process.dwProcessId;
        alive_ = true;
    }
}

ChildProcess::~ChildProcess() {
    kill();
}

void ChildProcess::kill() {
    if (!alive_) {
        return;
    }
    // The process gets no chance to clean up and ends with exit code 9.
    TerminateProcess(handle_, 9);
    WaitForSingleObject(handle_, INFINITE);
    CloseHandle(handle_);
    handle_ = nullptr;
    alive_ = false;
}

} // namespace zorvane::test
