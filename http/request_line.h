#pragma once

// Checks and encodings that every InternetClient applies to what the caller
// hands it, so that no text can change the meaning of the request line or
// of the URL made from it.

#include <string>
#include <string_view>

namespace zorvane::http {

// A host name or address as it may stand in a URL: not empty, no blank,
// control byte, byte of 0x80 and above, nor any of "/?#@\".
bool acceptable_host(std::string_view host);

// A method name is an HTTP token.
bool acceptable_verb(std::string_view verb);

// The object path as it may stand in a request line: it starts with "/", and
// blanks, control bytes and bytes of 0x80 and above are percent-encoded.
std::string percent_encode_path(std::string_view path);

} // namespace zorvane::http
