#include "app/console.h"

#include <cstdio>

namespace zorvane::app {

void tell_user(std::string_view text, Channel channel) {
    std::FILE* stream = channel == Channel::output ? stdout : stderr;
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

std::string_view pages_location() {
    return "Pages are the files 1.ini, 2.ini, ... in the folder Zorvane配置文件 beside\n"
           "the program. A copy that cannot write there (installed in /usr/bin) keeps\n"
           "them in $XDG_DATA_HOME/zorvane/Zorvane配置文件, by default\n"
           "~/.local/share/zorvane/Zorvane配置文件.\n";
}

} // namespace zorvane::app
