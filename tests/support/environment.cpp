#include "support/environment.h"

#include <cstdlib>

namespace zorvane::test {

ScopedEnvironment::ScopedEnvironment(const Variables& variables) {
    for (const auto& [name, value] : variables) {
        const char* before = std::getenv(name.c_str());
        previous_.emplace_back(name, before ? std::optional<std::string>(before) : std::nullopt);
        set_environment_variable(name, value);
    }
}

ScopedEnvironment::~ScopedEnvironment() {
    // Last set, first restored, so a name given twice ends as it began.
    for (auto at = previous_.rbegin(); at != previous_.rend(); ++at) {
        set_environment_variable(at->first, at->second);
    }
}

} // namespace zorvane::test
