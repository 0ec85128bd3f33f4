// The superuser's right to read any file on a POSIX system without Linux's
// capabilities: it cannot be set aside, so for the superuser a file's mode
// cannot keep it from reading.

#include "support/file_hazards.h"

namespace zorvane::test {

bool set_aside_reading_rights(bool) {
    return false;
}

} // namespace zorvane::test
