#include "app/page_folder_claim.h"

#include <cstdint>
#include <system_error>
#include <utility>

namespace zorvane::app {

namespace fs = std::filesystem;

std::string page_folder_key(const fs::path& page_folder) {
    std::error_code error;
    fs::path canonical = fs::weakly_canonical(fs::absolute(page_folder, error), error);
    if (error) {
        canonical = fs::absolute(page_folder, error).lexically_normal();
    }
    // "folder/" and "folder" are the same folder.
    if (!canonical.has_filename() && canonical.has_relative_path()) {
        canonical = canonical.parent_path();
    }
    // 64-bit FNV-1a: a name, not a secret; two folders that meet by chance
    // only share a claim.
    std::uint64_t hash = 0xcbf29ce484222325U;
    for (const char byte : PageFolderClaim::comparable_form(canonical)) {
        hash = (hash ^ static_cast<unsigned char>(byte)) * 0x100000001b3U;
    }
    static constexpr char digits[] = "0123456789abcdef";
    std::string key(16, '0');
    for (std::size_t i = key.size(); i-- > 0; hash >>= 4) {
        key[i] = digits[hash & 0xF];
    }
    return key;
}

// The call runs under the lock, so that once pass_requests_to({}) has
// returned no call is on its way any more.
void PageFolderClaim::pass_requests_to(std::function<void()> on_request) {
    const std::lock_guard lock(requests_mutex_);
    on_request_ = std::move(on_request);
    if (on_request_ && std::exchange(request_waiting_, false)) {
        on_request_();
    }
}

void PageFolderClaim::request_arrived() {
    const std::lock_guard lock(requests_mutex_);
    if (on_request_) {
        on_request_();
    } else {
        request_waiting_ = true;
    }
}

} // namespace zorvane::app
