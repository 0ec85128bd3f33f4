/*
 * Starts the program with CreateProcessW from a command line of quoted words, keeps the process
 * handle and closes the thread's handle at once. kill and wait_for_exit store the exit code once
 * the process has ended, so either may be called again. The handle is closed only in the
 * destructor, after any kill.
 */
#include "app/quoted_argument_win32.h"
#include "support/child_process.h"

#include <stdexcept>

#include <windows.h>

namespace zorvane::test {

struct ChildProcess::Process {
    HANDLE handle = nullptr;
    std::optional<int> exit_code;
};

ChildProcess::ChildProcess(const std::filesystem::path& program,
                           const std::vector<std::string>& arguments)
    : process_(std::make_unique<Process>()) {
    std::wstring command_line = app::quoted_argument(program.wstring());
    for (const std::string& argument : arguments) {
        // Each UTF-8 argument becomes UTF-16 by way of a u8string path, is then quoted, and is
        // joined to the line by a space.
        command_line +=
            L" " +
            app::quoted_argument(
                std::filesystem::path(std::u8string(argument.begin(), argument.end())).wstring());
    }
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started = {};
    if (!CreateProcessW(program.wstring().c_str(), command_line.data(), nullptr, nullptr, FALSE, 0,
                        nullptr, nullptr, &startup, &started)) {
        throw std::runtime_error("cannot start " + program.string() + ": error " +
                                 std::to_string(GetLastError()));
    }
    CloseHandle(started.hThread);
    process_->handle = started.hProcess;
}

ChildProcess::~ChildProcess() {
    if (!process_->exit_code) {
        kill();
    }
    CloseHandle(process_->handle);
}

void ChildProcess::kill() {
    if (process_->exit_code) {
        return;
    }
    TerminateProcess(process_->handle, 1);
    // TerminateProcess returns before the process has ended, hence the wait. The code is recorded
    // as -1, not the 1 given here.
    WaitForSingleObject(process_->handle, INFINITE);
    process_->exit_code = -1;
}

std::optional<int> ChildProcess::wait_for_exit(std::chrono::milliseconds bound) {
    if (!process_->exit_code) {
        // A timeout or a failure leaves exit_code unset, so a later call waits again.
        if (WaitForSingleObject(process_->handle, static_cast<DWORD>(bound.count())) !=
            WAIT_OBJECT_0) {
            return std::nullopt;
        }
        DWORD code = 0;
        GetExitCodeProcess(process_->handle, &code);
        process_->exit_code = static_cast<int>(code);
    }
    return process_->exit_code;
}

} // namespace zorvane::test
