/*
 * Starts a program with CreateProcessW, with its standard output the write end of an anonymous
 * pipe and its input and error inherited from us, then polls that pipe up to 10 s for the first
 * line. Arguments arrive as UTF-8, are widened, and are quoted into one command line that the
 * child's C runtime splits back into the same arguments. The returned value is the process handle,
 * which end_program terminates, waits for and closes.
 */
#include "tools/quote_service/service_start.h"

#include <windows.h>

namespace zorvane::tools {

namespace {

std::wstring wide(const std::string& utf8) {
    if (utf8.empty()) {
        return {};
    }
    // A first call with no buffer yields the needed length in wide characters; the second call
    // fills the string.
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring text(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(), size);
    return text;
}

// One argument as the C runtime of the started program splits it again:
// quoted, with backslashes doubled where a quote follows them.
std::wstring quoted(const std::wstring& argument) {
    // Nonempty arguments without blanks or quotes pass unchanged; an empty one becomes a pair of
    // quotes so it is not lost.
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        return argument;
    }
    std::wstring text = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are escaped only before a quote: for a\"b the one pending backslash becomes
        // three, then the quote, giving a\\\"b inside the quotes.
        text.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        text += c;
    }
    // Trailing backslashes are doubled so they do not escape the closing quote.
    text.append(backslashes * 2, L'\\');
    return text + L"\"";
}

// The first line of `from`; empty when none comes in 10 s.
std::string first_line_of(HANDLE from) {
    std::string line;
    const ULONGLONG give_up = GetTickCount64() + 10000;
    while (line.size() < 16 && GetTickCount64() < give_up) {
        DWORD waiting = 0;
        // Polling instead of a blocking ReadFile keeps the 10 s limit; once the program's write
        // end has gone, the peek fails.
        if (!PeekNamedPipe(from, nullptr, 0, nullptr, &waiting, nullptr)) {
            return {}; // the program has ended
        }
        if (waiting == 0) {
            Sleep(5);
            continue;
        }
        char c = 0;
        DWORD got = 0;
        if (!ReadFile(from, &c, 1, &got, nullptr) || got != 1) {
            return {};
        }
        if (c == '\n') {
            // A CRLF line ending loses its carriage return as well.
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            return line;
        }
        line += c;
    }
    return {};
}

} // namespace

std::intptr_t start_program(const std::vector<std::string>& arguments, std::string& first_line) {
    first_line.clear();
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    if (!CreatePipe(&read_end, &write_end, &inherited, 0)) {
        return no_process;
    }
    // Only the write end is meant for the child; the read end stays ours alone.
    SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);

    std::wstring command;
    for (const std::string& argument : arguments) {
        command += (command.empty() ? L"" : L" ") + quoted(wide(argument));
    }
    // arguments must not be empty.
    const std::wstring program = wide(arguments.front());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = write_end;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION started{};
    const BOOL ok = CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE, 0,
                                   nullptr, nullptr, &startup, &started);
    // Our copy of the write end closes at once, so after the child exits nothing holds the pipe
    // open and PeekNamedPipe fails.
    CloseHandle(write_end);
    if (!ok) {
        CloseHandle(read_end);
        return no_process;
    }
    // The thread handle is not needed; only the process handle is kept.
    CloseHandle(started.hThread);
    first_line = first_line_of(read_end);
    CloseHandle(read_end);
    return reinterpret_cast<std::intptr_t>(started.hProcess);
}

void end_program(std::intptr_t process) {
    const auto handle = reinterpret_cast<HANDLE>(process);
    TerminateProcess(handle, 1);
    WaitForSingleObject(handle, INFINITE);
    CloseHandle(handle);
}

} // namespace zorvane::tools
