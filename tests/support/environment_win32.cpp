#include "support/environment.h"

#include <cstdlib>

#include <windows.h>

namespace zorvane::test {

// Both copies: the C library's, which getenv reads, and the process's, which
// the system's own libraries read.
void set_environment_variable(const std::string& name, const std::optional<std::string>& value) {
    _putenv_s(name.c_str(), value ? value->c_str() : "");
    SetEnvironmentVariableA(name.c_str(), value ? value->c_str() : nullptr);
}

} // namespace zorvane::test
