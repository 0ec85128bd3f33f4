/*
 * Writes the bytes unchanged to standard output or standard error, and flushes so each text shows
 * at once.
 */
#include "app/console.h"

#include <cstdio>

namespace zorvane::app {

void tell_user(std::string_view text, Channel channel) {
    std::FILE* stream = channel == Channel::output ? stdout : stderr;
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

} // namespace zorvane::app
