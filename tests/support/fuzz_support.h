#pragma once

// What the fuzz targets share: a check that stops the run with the failed
// condition, texts in heap blocks of exactly their size (so AddressSanitizer
// reports any read past their end).

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);     \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

namespace zorvane::test {

// A copy of the bytes in a block of exactly their size.
class ExactBytes {
public:
    explicit ExactBytes(const std::string& bytes)
        : data_(std::make_unique<char[]>(bytes.size()))
        , size_(bytes.size()) {
        std::copy(bytes.begin(), bytes.end(), data_.get());
    }
    std::string_view view() const { return {data_.get(), size_}; }

private:
    std::unique_ptr<char[]> data_;
    std::size_t size_;
};

} // namespace zorvane::test
