#pragma once

// What every system's InternetClient promises, checked on the wire, mostly
// through http_request, against a loopback server that records what arrives.
// The cases live in client_contract.cpp; each system's test program links it
// with a file that defines clients_under_test(), the clients of that system.

#include "http/client_limits.h"
#include "http/internet_client.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace zorvane::http {

// One request as a client puts it on the wire, less the lines it adds itself.
struct WireRequest {
    std::string verb;
    std::string path;      // as it stands in the request line
    std::string host;      // "127.0.0.1:<port>"
    std::string agent;     // the user agent given when the client was opened
    std::string lines;     // the caller's header lines, each ended by "\r\n"
    std::size_t body_size; // bytes of body sent
};

struct ClientUnderTest {
    std::string name;
    std::function<std::unique_ptr<InternetClient>(const ClientLimits&)> make;
    // The request head (through its empty line) this client sends for
    // `request`: its own lines, in its own order, around the caller's.
    std::function<std::string(const WireRequest& request)> head_on_the_wire;
    // Failures this client reports with other numbers than the one the
    // contract names (by the case's name), any of them, and why; no number:
    // the client does not take the case for a failure.
    struct OwnReason {
        std::vector<std::uint32_t> numbers;
        std::string why;
    };
    std::map<std::string, OwnReason> own_reasons;
};

// Names the client in messages, rather than the bytes of the description.
inline void PrintTo(const ClientUnderTest& client, std::ostream* out) {
    *out << client.name;
}

class ClientContract : public ::testing::TestWithParam<ClientUnderTest> {
protected:
    std::unique_ptr<InternetClient> make_client(const ClientLimits& limits = {}) const {
        return GetParam().make(limits);
    }
};

// Defined by each system's test program.
std::vector<ClientUnderTest> clients_under_test();

} // namespace zorvane::http
