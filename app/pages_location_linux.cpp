// Where the pages of a copy on Linux are, as the usage tells it: beside the
// program, or in the XDG data folder (core/per_user_folder_linux.cpp).

#include "app/console.h"

namespace zorvane::app {

std::string_view pages_location() {
    return "Pages are the files 1.ini, 2.ini, ... in the folder Zorvane配置文件 beside\n"
           "the program. A copy that cannot write there (installed in /usr/bin) keeps\n"
           "them in $XDG_DATA_HOME/zorvane/Zorvane配置文件, by default\n"
           "~/.local/share/zorvane/Zorvane配置文件.\n";
}

} // namespace zorvane::app
