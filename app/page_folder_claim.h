#pragma once

// One running copy per page folder. A start claims its page folder; a later
// start on the same folder, however its path is spelt (the claim is keyed by
// the canonical path), finds the claim, asks the copy that holds it to show
// its main window, and leaves the folder to it. Two copies on two folders
// (two portable copies on two sticks) run side by side. The claim goes with
// its process however that ends, so a copy that was killed or crashed never
// blocks the next start.
//
// Per system: page_folder_claim_linux.cpp (an abstract local socket, both
// the claim and the way in), page_folder_claim_posix.cpp (a lock on a file in
// the user's runtime folder, and a local socket beside it),
// page_folder_claim_win32.cpp (a named event of the session).

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace zorvane::app {

class PageFolderClaim {
public:
    // Claims page_folder for this process, or, when another copy holds it,
    // asks that copy to show its main window (handed_over() then). A claim
    // that the system cannot make at all holds nothing: the program runs
    // without one rather than not at all.
    explicit PageFolderClaim(const std::filesystem::path& page_folder);
    // Gives the folder free; no request is passed on any more.
    ~PageFolderClaim();
    PageFolderClaim(const PageFolderClaim&) = delete;
    PageFolderClaim& operator=(const PageFolderClaim&) = delete;

    // Another copy holds the folder and has been asked to show its main window.
    bool handed_over() const { return handed_over_; }
    // This process holds the folder.
    bool holds() const { return holder_ != nullptr; }

    // From now until the claim ends, calls on_request once for each later
    // start's request, on a thread of the claim's own; the requests that came
    // before, while the program was starting, are passed on at once (as one).
    // An empty function stops the passing: once it has returned, no call is
    // on its way. on_request must be quick and must not call back here.
    void pass_requests_to(std::function<void()> on_request);

private:
    // The system's side of a held claim: it waits for requests and calls
    // request_arrived() for each.
    struct Holder;

    void request_arrived();

    friend std::string page_folder_key(const std::filesystem::path& page_folder);
    // The canonical path as the system compares folder names, in bytes.
    static std::string comparable_form(const std::filesystem::path& canonical);

    bool handed_over_ = false;
    std::mutex requests_mutex_;
    std::function<void()> on_request_;
    bool request_waiting_ = false;
    // Last, so that it goes first: its thread calls request_arrived().
    std::unique_ptr<Holder> holder_;
};

// The key of a page folder's claim: 16 hexadecimal digits of a hash of the
// folder's canonical path (on Windows without regard to case, as Windows
// names folders), the same for every spelling of the same folder.
std::string page_folder_key(const std::filesystem::path& page_folder);

} // namespace zorvane::app
