// The claim on Linux: an abstract local socket named after the user and the
// folder's key. Binding the name is the claim, and the socket is the way in
// for later starts; the kernel drops the name with the last process that
// holds the socket, so nothing is left behind however a copy ends.

#include "app/claim_socket.h"
#include "app/page_folder_claim.h"

#include <cstring>
#include <string>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace zorvane::app {

namespace fs = std::filesystem;

struct PageFolderClaim::Holder {
    claim_socket::Listener listener;
};

namespace {

// Any process may bind an abstract name: only a peer of our own user counts.
bool same_user(int socket) {
    ucred peer{};
    socklen_t length = sizeof peer;
    return ::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 &&
           peer.uid == ::getuid();
}

} // namespace

PageFolderClaim::PageFolderClaim(const fs::path& page_folder) {
    const std::string name =
        "zorvane-" + std::to_string(::getuid()) + "-" + page_folder_key(page_folder);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // An abstract name starts with a zero byte and is not ended by one.
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());

    const claim_socket::Found found = claim_socket::claim_or_knock(
        [&address, length] {
            const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (socket < 0) {
                return -1;
            }
            if (::bind(socket, reinterpret_cast<const sockaddr*>(&address), length) != 0 ||
                ::listen(socket, 8) != 0) {
                const int error = errno;
                ::close(socket);
                errno = error;
                return -1;
            }
            return socket;
        },
        address, length, &same_user);
    handed_over_ = found.handed_over;
    if (found.listening >= 0) {
        holder_.reset(new Holder{{found.listening, &same_user, [this] { request_arrived(); }}});
    }
}

PageFolderClaim::~PageFolderClaim() = default;

std::string PageFolderClaim::comparable_form(const fs::path& canonical) {
    return canonical.native();
}

} // namespace zorvane::app
