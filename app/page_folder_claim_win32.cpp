// The claim on Windows: a named event of the user's session, named after the
// folder's key. Creating it first is the claim; a later start opens the same
// event and sets it, and the holder's thread, which waits on it, passes the
// request on. The event goes with the last handle to it, so with the holder,
// however that ends.

#include "app/page_folder_claim.h"

#include <string>
#include <thread>

#include <windows.h>

namespace zorvane::app {

namespace fs = std::filesystem;

namespace {

class Handle {
public:
    explicit Handle(HANDLE handle = nullptr)
        : handle_(handle) {}
    ~Handle() {
        if (handle_ != nullptr) {
            CloseHandle(handle_);
        }
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

} // namespace

struct PageFolderClaim::Holder {
    Handle request;
    Handle stop;
    std::thread waiter;

    Holder(HANDLE request_event, PageFolderClaim& claim)
        : request(request_event)
        , stop(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
        if (stop.get() == nullptr) {
            return; // the claim holds, unheard
        }
        waiter = std::thread([this, &claim] {
            const HANDLE events[] = {stop.get(), request.get()};
            while (WaitForMultipleObjects(2, events, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) {
                claim.request_arrived();
            }
        });
    }
    ~Holder() {
        if (waiter.joinable()) {
            SetEvent(stop.get());
            waiter.join();
        }
    }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;
};

PageFolderClaim::PageFolderClaim(const fs::path& page_folder) {
    const std::string key = page_folder_key(page_folder);
    const std::wstring name = L"Local\\Zorvane-" + std::wstring(key.begin(), key.end());
    // Auto-reset: each setting wakes the holder's thread once.
    const HANDLE event = CreateEventW(nullptr, FALSE, FALSE, name.c_str());
    if (event == nullptr) {
        return; // the name is taken by another kind of object: run without a claim
    }
    if (GetLastError() != ERROR_ALREADY_EXISTS) {
        holder_ = std::make_unique<Holder>(event, *this);
        return;
    }
    // The holder is to come to the front, which Windows grants only to a
    // program the user has just started, as this one, and to whom it allows.
    AllowSetForegroundWindow(ASFW_ANY);
    SetEvent(event);
    CloseHandle(event);
    handed_over_ = true;
}

PageFolderClaim::~PageFolderClaim() = default;

std::string PageFolderClaim::comparable_form(const fs::path& canonical) {
    std::wstring path = canonical.native();
    // Windows names folders without regard to case: C:\Tools and c:\tools are one.
    CharUpperBuffW(path.data(), static_cast<DWORD>(path.size()));
    return std::string(reinterpret_cast<const char*>(path.data()), path.size() * sizeof(wchar_t));
}

} // namespace zorvane::app
