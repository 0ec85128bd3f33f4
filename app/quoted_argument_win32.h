#pragma once

// One argument of a Windows command line, quoted the way the C runtime
// splits the line again: backslashes are literal except before a quote.
// For the programs that start other programs on Windows.

#include <string>

namespace zorvane::app {

inline std::wstring quoted_argument(const std::wstring& argument) {
    std::wstring text = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        text.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        text += c;
    }
    text.append(backslashes * 2, L'\\');
    return text + L"\"";
}

} // namespace zorvane::app
