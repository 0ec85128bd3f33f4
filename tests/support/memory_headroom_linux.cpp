/*
 * Runs body in a forked child whose address-space limit is set to its own current size plus the
 * headroom, so only the child is bounded; the child reports through its exit code, and the parent
 * maps the wait status to the header's words. Builds with AddressSanitizer report the bound as
 * unavailable.
 */
#include "support/memory_headroom.h"

#include <cerrno>
#include <exception>
#include <fstream>
#include <new>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zorvane::test {

std::string memory_headroom_unavailable() {
    // The sanitizers reserve terabytes of address space up front and allocate
    // outside the limit's view.
#if defined(__SANITIZE_ADDRESS__)
    return "the sanitizers' memory cannot be limited by RLIMIT_AS";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return "the sanitizers' memory cannot be limited by RLIMIT_AS";
#else
    return {};
#endif
#else
    return {};
#endif
}

std::string run_within_headroom(std::size_t headroom, const std::function<bool()>& body) {
    enum : int { ok = 0, wrong_result = 1, out_of_memory = 2, exception = 3 };
    const pid_t child = ::fork();
    if (child < 0) {
        return "no child";
    }
    if (child == 0) {
        int code = exception;
        try {
            std::size_t pages = 0;
            std::ifstream("/proc/self/statm") >> pages;
            // The first field of statm is the size in pages, so with 5000 pages of 4096 bytes and
            // an 8 MiB headroom the limit is 20480000 + 8388608 = 28868608 bytes.
            const auto size =
                static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
            const rlimit limit{size + headroom, size + headroom};
            // A failed read leaves pages at 0, and exiting with the exception code then reads as
            // "exception" in the parent.
            if (pages == 0 || ::setrlimit(RLIMIT_AS, &limit) != 0) {
                ::_exit(exception);
            }
            code = body() ? ok : wrong_result;
        } catch (const std::bad_alloc&) {
            code = out_of_memory;
        } catch (...) {
            code = exception;
        }
        ::_exit(code);
    }
    int status = 0;
    // Waits again when a signal interrupts the wait.
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return "no child";
        }
    }
    if (WIFSIGNALED(status)) {
        return "killed by signal " + std::to_string(WTERMSIG(status));
    }
    switch (WEXITSTATUS(status)) {
    case ok:
        return "ok";
    case wrong_result:
        return "wrong result";
    case out_of_memory:
        return "out of memory";
    default:
        return "exception";
    }
}

} // namespace zorvane::test
