// The claim on a POSIX system: a lock (flock) on a file named after the
// folder's key in the user's runtime folder, and a local socket beside it as
// the way in for later starts. The system drops the lock with the process
// that held it, however it ended; the socket file such a copy leaves behind
// is replaced by the next holder.

#include "app/claim_socket.h"
#include "app/page_folder_claim.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace zorvane::app {

namespace fs = std::filesystem;

namespace {

// The lock file's descriptor: closing it gives the lock free.
class LockFile {
public:
    explicit LockFile(int fd)
        : fd_(fd) {}
    ~LockFile() { ::close(fd_); }
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;

private:
    int fd_;
};

} // namespace

// Its parts go in the reverse order: the socket file, the listener, and last
// the lock.
struct PageFolderClaim::Holder {
    LockFile lock;
    std::string socket_file;
    claim_socket::Listener listener;

    ~Holder() {
        // The socket file goes while the lock is still held: the next holder
        // may have made its own already once the lock is free.
        ::unlink(socket_file.c_str());
    }
};

namespace {

// A folder of our own: ours, not a link, and closed to every other user.
bool private_folder(const std::string& folder) {
    struct stat status {};
    return ::lstat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_uid == ::getuid() && (status.st_mode & 077) == 0;
}

// $XDG_RUNTIME_DIR when it is set and private, else a folder of the user's
// own in the temporary folder; empty when neither can be had.
std::string runtime_folder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/' && private_folder(runtime)) {
        return runtime;
    }
    const char* temporary = std::getenv("TMPDIR");
    std::string folder = temporary != nullptr && temporary[0] == '/' ? temporary : "/tmp";
    folder += "/zorvane-" + std::to_string(::getuid());
    ::mkdir(folder.c_str(), 0700);
    return private_folder(folder) ? folder : std::string();
}

// Only the user can reach the runtime folder, so whoever is at the other end
// of its socket is the user.
bool reachable_only_by_user(int) {
    return true;
}

} // namespace

PageFolderClaim::PageFolderClaim(const fs::path& page_folder) {
    const std::string folder = runtime_folder();
    if (folder.empty()) {
        return;
    }
    const std::string stem = folder + "/zorvane-" + page_folder_key(page_folder);
    const std::string socket_file = stem + ".socket";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socket_file.size() >= sizeof address.sun_path) {
        return; // a runtime folder too deep for a socket's name
    }
    std::memcpy(address.sun_path, socket_file.c_str(), socket_file.size() + 1);
    const int lock = ::open((stem + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0) {
        return;
    }

    const claim_socket::Found found = claim_socket::claim_or_knock(
        [&] {
            if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
                errno = errno == EWOULDBLOCK ? EADDRINUSE : errno;
                return -1;
            }
            // Left behind by a holder that did not end cleanly.
            ::unlink(socket_file.c_str());
            const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (socket < 0 ||
                ::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
                ::listen(socket, 8) != 0) {
                if (socket >= 0) {
                    ::close(socket);
                }
                ::flock(lock, LOCK_UN);
                errno = EACCES;
                return -1;
            }
            return socket;
        },
        address, sizeof address, &reachable_only_by_user);
    handed_over_ = found.handed_over;
    if (found.listening < 0) {
        ::close(lock);
        return;
    }
    holder_.reset(new Holder{LockFile(lock), socket_file,
                             claim_socket::Listener(found.listening, &reachable_only_by_user,
                                                    [this] { request_arrived(); })});
}

PageFolderClaim::~PageFolderClaim() = default;

std::string PageFolderClaim::comparable_form(const fs::path& canonical) {
    return canonical.native();
}

} // namespace zorvane::app
