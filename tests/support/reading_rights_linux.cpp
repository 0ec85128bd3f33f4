// The superuser's right to read any file on Linux: two capabilities, to
// override the permission bits and to read past them. Taken from the thread's
// effective set (they stay permitted), a file's mode holds for root as for
// its owner; given back, root reads anything again.

#include "support/file_hazards.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace zorvane::test {

bool set_aside_reading_rights(bool aside) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    if (::syscall(SYS_capget, &header, data) != 0) {
        return false;
    }
    const unsigned rights = (1U << CAP_DAC_OVERRIDE) | (1U << CAP_DAC_READ_SEARCH);
    if ((data[0].permitted & rights) == 0) {
        return false;
    }
    data[0].effective = aside ? data[0].effective & ~rights : data[0].effective | rights;
    return ::syscall(SYS_capset, &header, data) == 0;
}

} // namespace zorvane::test
