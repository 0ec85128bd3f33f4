// A folder that refuses new files on a POSIX system: the permission bits,
// which the superuser does not heed, so for it the folder cannot be made so.

#include "support/file_hazards.h"

#include <sys/stat.h>
#include <unistd.h>

namespace zorvane::test {

bool make_unwritable(const std::filesystem::path& folder) {
    ::chmod(folder.c_str(), 0555);
    return ::access(folder.c_str(), W_OK) != 0;
}

void make_writable(const std::filesystem::path& folder) {
    ::chmod(folder.c_str(), 0755);
}

} // namespace zorvane::test
