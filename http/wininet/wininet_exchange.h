#pragma once

// The WinInet client's exchanges. WinInet may block far longer than its
// time-outs say (wine's waits for a connection as long as the system's TCP
// does, some 20 to 130 s, and holds reads), so each exchange is performed on
// a worker thread while the caller waits no longer than the bounds. A worker
// lives on from one exchange to the next; one whose exchange was given up on
// finishes it alone and ends, and a fresh worker takes the next.

#include "http/client_limits.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <windows.h>
#include <wininet.h>

namespace zorvane::http {

using ExchangeClock = std::chrono::steady_clock;

// A lock with a condition to wait for, both of the system's own: under wine
// they wait within the process, where the pthreads layer's lock and
// condition of this toolchain call on the wine server for every wait and
// wake-up. Locked as a std::mutex is (std::lock_guard, std::unique_lock).
class Monitor {
public:
    void lock() { AcquireSRWLockExclusive(&lock_); }
    void unlock() { ReleaseSRWLockExclusive(&lock_); }
    // Wakes every thread that waits. Called after the lock is let go, so
    // that a thread woken on the other core does not find it still held and
    // sleep again at once, a second round trip through the kernel.
    void notify_all() { WakeAllConditionVariable(&changed_); }
    // With the lock held: waits until `ready` holds, or at most until the
    // deadline; whether it holds.
    template <typename Ready>
    bool wait_until(ExchangeClock::time_point deadline, Ready ready);
    template <typename Ready>
    void wait(Ready ready) {
        while (!ready()) {
            SleepConditionVariableSRW(&changed_, &lock_, INFINITE, 0);
        }
    }

private:
    SRWLOCK lock_ = SRWLOCK_INIT;
    CONDITION_VARIABLE changed_ = CONDITION_VARIABLE_INIT;
};

template <typename Ready>
bool Monitor::wait_until(ExchangeClock::time_point deadline, Ready ready) {
    while (!ready()) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - ExchangeClock::now());
        if (left.count() <= 0) {
            return false;
        }
        SleepConditionVariableSRW(&changed_, &lock_, static_cast<DWORD>(left.count()), 0);
    }
    return true;
}

// A WinInet handle, closed once nothing holds it any longer: neither the
// caller, who may have closed it already, nor a handle opened under it, nor
// an exchange still under way on it. So no call of a worker finds its handle
// closed under it, or its number given meanwhile to another handle.
struct NativeHandle {
    NativeHandle(HINTERNET opened, std::shared_ptr<const NativeHandle> opened_under);
    ~NativeHandle();
    NativeHandle(const NativeHandle&) = delete;
    NativeHandle& operator=(const NativeHandle&) = delete;

    const HINTERNET handle;
    const std::shared_ptr<const NativeHandle> parent;
};

// One exchange: what the caller hands over, and what comes back. Shared by
// the caller, who may stop waiting for it, and the worker performing it.
struct Exchange {
    std::shared_ptr<const NativeHandle> request;
    std::string verb;
    ClientLimits limits;
    ExchangeClock::time_point connect_deadline;
    ExchangeClock::time_point deadline;
    std::string headers;
    std::vector<unsigned char> body_out;

    // What comes back, under the monitor.
    Monitor monitor;
    bool connected = false; // the connection stands (or a pooled one was taken)
    bool done = false;
    std::uint32_t error = 0; // 0: a whole reply arrived in time
    std::string head;
    bool head_cut = false; // WinInet may have cut a line of the head
    std::string body;
};

// The exchange of a request with these header lines and this body (none
// when null), its bounds counted from now.
std::shared_ptr<Exchange> prepare_exchange(std::shared_ptr<const NativeHandle> request,
                                           std::string verb, const ClientLimits& limits,
                                           std::string_view headers, const unsigned char* body,
                                           std::size_t body_length);

// Waits until the exchange is done, but no longer than its bounds: its
// connection must stand by the connect deadline and the whole exchange end by
// the deadline. False when it was given up on.
bool await_exchange(Exchange& exchange);

// A thread that performs the exchanges handed to it, one at a time.
class ExchangeWorker {
public:
    // Starts the thread; null when the system cannot start one.
    static std::shared_ptr<ExchangeWorker> start();
    ~ExchangeWorker();
    ExchangeWorker(const ExchangeWorker&) = delete;
    ExchangeWorker& operator=(const ExchangeWorker&) = delete;

    // Hands over the next exchange; the one handed before must be done.
    void hand(std::shared_ptr<Exchange> exchange);
    // Hands over nothing more: the thread ends once the exchange in hand is
    // done, and drops one handed over but not begun.
    void retire();
    // Retires the worker, which must have no exchange in hand, and waits up to
    // `most_ms` for its thread to end.
    void finish(long most_ms);

private:
    ExchangeWorker() = default;
    static unsigned __stdcall run(void* parameter);

    HANDLE thread_ = nullptr;
    Monitor monitor_;
    std::shared_ptr<Exchange> next_;
    bool retired_ = false;
};

} // namespace zorvane::http
