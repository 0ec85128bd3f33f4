#pragma once

// Environment variables set for as long as a ScopedEnvironment lives; what
// they held before (or that they were unset) comes back when it ends. The
// one call that differs per system lives in environment_<system>.cpp.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zorvane::test {

// Sets `name` to `value`, or removes it when there is none.
void set_environment_variable(const std::string& name, const std::optional<std::string>& value);

class ScopedEnvironment {
public:
    using Variables = std::vector<std::pair<std::string, std::optional<std::string>>>;

    explicit ScopedEnvironment(const Variables& variables);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    Variables previous_;
};

} // namespace zorvane::test
