// Where the pages of a copy on Windows are, as the usage tells it.

#include "app/console.h"

namespace zorvane::app {

std::string_view pages_location() {
    return "Pages are the files 1.ini, 2.ini, ... in the folder Zorvane配置文件 beside\n"
           "Zorvane.exe.\n";
}

} // namespace zorvane::app
