/*
 * BufferedReply keeps one request's reply, set by keep() or fail(), and hands it out in pieces
 * through read() or whole through query_raw_headers(). BufferedClient maps handles to shared
 * objects and finds them by kind. Subclasses end send_request() with succeed() or fail(), which
 * set both the reply and the last_error_ the client reports.
 */
#include "http/buffered_client.h"

#include <algorithm>

namespace zorvane::http {

void BufferedReply::keep(std::string head, std::string body, bool head_withheld) {
    head_ = std::move(head);
    body_ = std::move(body);
    read_offset_ = 0;
    complete_ = true;
    head_withheld_ = head_withheld;
    error_ = 0;
}

void BufferedReply::fail(std::uint32_t error) {
    head_.clear();
    body_.clear();
    read_offset_ = 0;
    complete_ = false;
    head_withheld_ = false;
    error_ = error;
}

std::size_t BufferedReply::read(unsigned char* buffer, std::size_t capacity,
                                std::uint32_t& last_error) {
    // Checked before error_, so a null buffer gives error_invalid_parameter even on a failed
    // reply.
    if (buffer == nullptr) {
        last_error = error_invalid_parameter;
        return 0;
    }
    last_error = error_;
    // read_offset_ never passes the body's size. For example, a 10-byte body read with capacity 4
    // gives 4, 4, 2, then 0 with error 0.
    const std::size_t count = std::min(capacity, body_.size() - read_offset_);
    std::copy_n(body_.data() + read_offset_, count, buffer);
    read_offset_ += count;
    return count;
}

bool BufferedReply::query_raw_headers(char* buffer, std::size_t& length,
                                      std::uint32_t& last_error) const {
    if (!complete_) {
        // Before any send, error_ is error_incorrect_handle_state; only fail(0) leaves error_ at
        // 0.
        last_error = error_ != 0 ? error_ : error_header_not_found;
        return false;
    }
    if (head_withheld_) {
        last_error = error_invalid_header;
        return false;
    }
    if (buffer == nullptr || head_.size() + 1 > length) {
        // For example, a 20-byte head with length 20 fails and sets length to 21; with 21 it
        // succeeds and sets length to 20, without the NUL.
        length = head_.size() + 1; // the room it needs, as WinInet reports it
        last_error = error_insufficient_buffer;
        return false;
    }
    std::copy(head_.begin(), head_.end(), buffer);
    buffer[head_.size()] = '\0';
    length = head_.size();
    last_error = 0;
    return true;
}

std::size_t BufferedClient::read(InternetHandle handle, unsigned char* buffer,
                                 std::size_t capacity) {
    const std::shared_ptr<RequestObject> request = find<RequestObject>(handle);
    // On an unknown handle, find() has already set last_error_.
    return request == nullptr ? 0 : request->reply.read(buffer, capacity, last_error_);
}

bool BufferedClient::query_raw_headers(InternetHandle handle, char* buffer, std::size_t& length) {
    const std::shared_ptr<const RequestObject> request = find<const RequestObject>(handle);
    return request != nullptr && request->reply.query_raw_headers(buffer, length, last_error_);
}

void BufferedClient::close(InternetHandle handle) {
    // An unknown or already closed handle gives error_invalid_handle.
    last_error_ = objects_.erase(handle) == 1 ? 0 : error_invalid_handle;
}

InternetHandle BufferedClient::keep(InternetHandle handle, std::shared_ptr<Object> object) {
    objects_[handle] = std::move(object);
    last_error_ = 0;
    return handle;
}

bool BufferedClient::fail(RequestObject& request, std::uint32_t error) {
    request.reply.fail(error);
    last_error_ = error;
    return false;
}

bool BufferedClient::succeed(RequestObject& request, std::string head, std::string body,
                             bool head_withheld) {
    request.reply.keep(std::move(head), std::move(body), head_withheld);
    last_error_ = 0;
    return true;
}

} // namespace zorvane::http
