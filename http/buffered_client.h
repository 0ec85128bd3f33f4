#pragma once

// What the libcurl and WinInet clients share. Each performs a request's whole
// exchange in send_request and keeps the reply, which read() and
// query_raw_headers() then hand out, so that a reply that did not arrive
// complete and within the bounds is never handed out in part. And each gives
// out handles for objects that hold their parents: a handle stays valid until
// it is closed, whichever handles were closed before it.

#include "http/internet_client.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace zorvane::http {

// The reply to one request, kept whole, and how far the caller has read it.
class BufferedReply {
public:
    // A whole reply arrived. A head that the client may have been given cut
    // short is withheld (query_raw_headers() fails with error_invalid_header);
    // the body is still read.
    void keep(std::string head, std::string body, bool head_withheld = false);
    // There is no reply, for `error`, which reading repeats; before a request
    // is sent, error_incorrect_handle_state.
    void fail(std::uint32_t error);

    // As InternetClient::read() and query_raw_headers(); `last_error` is set
    // to the client's number for the call.
    std::size_t read(unsigned char* buffer, std::size_t capacity, std::uint32_t& last_error);
    bool query_raw_headers(char* buffer, std::size_t& length, std::uint32_t& last_error) const;

private:
    std::string head_;
    std::string body_;
    std::size_t read_offset_ = 0;
    bool complete_ = false;
    bool head_withheld_ = false;
    std::uint32_t error_ = error_incorrect_handle_state; // 0 once a whole reply arrived
};

class BufferedClient : public InternetClient {
public:
    std::size_t read(InternetHandle request, unsigned char* buffer, std::size_t capacity) final;
    bool query_raw_headers(InternetHandle request, char* buffer, std::size_t& length) final;
    // Forgets the handle. Its object lives on while a handle opened under it
    // (or, in a client that allows it, an exchange still under way) holds it.
    void close(InternetHandle handle) final;
    std::uint32_t last_error() const final { return last_error_; }

    // What stands behind a handle; each client defines its own.
    struct Object {
        virtual ~Object() = default;
    };
    // A request, with its reply.
    struct RequestObject : Object {
        BufferedReply reply;
    };

protected:
    // The object behind a handle as a T; null, with last_error()
    // error_invalid_handle, when the handle is not open or of another kind.
    template <typename T>
    std::shared_ptr<T> find(InternetHandle handle);
    // Gives out `handle` for the object; last_error() becomes 0.
    InternetHandle keep(InternetHandle handle, std::shared_ptr<Object> object);
    // Ends send_request without a reply, for `error`; always false.
    bool fail(RequestObject& request, std::uint32_t error);
    // Ends send_request with the whole reply; always true.
    bool succeed(RequestObject& request, std::string head, std::string body,
                 bool head_withheld = false);

    std::uint32_t last_error_ = 0;

private:
    std::map<InternetHandle, std::shared_ptr<Object>> objects_;
};

template <typename T>
std::shared_ptr<T> BufferedClient::find(InternetHandle handle) {
    const auto found = objects_.find(handle);
    std::shared_ptr<T> object =
        found == objects_.end() ? nullptr : std::dynamic_pointer_cast<T>(found->second);
    if (object == nullptr) {
        last_error_ = error_invalid_handle;
    }
    return object;
}

} // namespace zorvane::http
