/*
 * Converts text between GBK bytes and wide strings through Windows code page 936. Each conversion
 * first asks the system how long the result will be, then fills a buffer of exactly that size.
 * Empty input, or a length query that fails, gives an empty result. to_wide_into instead writes
 * into the caller's fixed buffer and leaves it zero-terminated.
 */
#include "ui/win32/win32_text.h"

#include "ui/window_codes.h"

#include <windows.h>

namespace zorvane::ui::win32 {

namespace {

constexpr UINT gbk_code_page = 936;

} // namespace

std::wstring to_wide(std::string_view gbk) {
    if (gbk.empty()) {
        return {};
    }
    const int size = static_cast<int>(gbk.size());
    // A null output buffer with zero length makes the call return the needed count of wide
    // characters; the explicit size means no terminator is counted.
    const int length = MultiByteToWideChar(gbk_code_page, 0, gbk.data(), size, nullptr, 0);
    if (length <= 0) {
        return {};
    }
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    // The result is not checked, because the buffer was sized by the call above.
    MultiByteToWideChar(gbk_code_page, 0, gbk.data(), size, wide.data(), length);
    return wide;
}

std::string from_wide(std::wstring_view wide) {
    if (wide.empty()) {
        return {};
    }
    const int size = static_cast<int>(wide.size());
    const int length =
        WideCharToMultiByte(gbk_code_page, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    if (length <= 0) {
        return {};
    }
    std::string gbk(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(gbk_code_page, 0, wide.data(), size, gbk.data(), length, nullptr, nullptr);
    // A text ends at its first zero byte.
    const std::size_t zero = gbk.find('\0');
    if (zero != std::string::npos) {
        gbk.resize(zero);
    }
    return gbk;
}

void to_wide_into(std::string_view gbk, wchar_t* buffer, std::size_t capacity) {
    if (capacity == 0) {
        return;
    }
    // Ending the text here first means every early return still leaves a valid empty string.
    buffer[0] = L'\0';
    // Cut the bytes first, so that the conversion never lacks room.
    const std::string_view fitting = ui::cut_to_bytes(gbk, capacity - 1);
    if (fitting.empty()) {
        return;
    }
    const int written =
        MultiByteToWideChar(gbk_code_page, 0, fitting.data(), static_cast<int>(fitting.size()),
                            buffer, static_cast<int>(capacity - 1));
    // The written count is at most capacity - 1, so the terminator fits. With capacity 4, at most
    // 3 characters are written and the zero goes at index 3; a failed call puts it at index 0.
    buffer[written > 0 ? written : 0] = L'\0';
}

} // namespace zorvane::ui::win32
