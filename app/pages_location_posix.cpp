// Where the pages of a copy on another POSIX system are, as the usage tells
// it: beside the program, or in the home folder
// (core/per_user_folder_posix.cpp).

#include "app/console.h"

namespace zorvane::app {

std::string_view pages_location() {
    return "Pages are the files 1.ini, 2.ini, ... in the folder Zorvane配置文件 beside\n"
           "the program. A copy that cannot write there keeps them in\n"
           "~/.zorvane/Zorvane配置文件.\n";
}

} // namespace zorvane::app
