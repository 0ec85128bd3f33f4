/*
 * Switches silence when SIGUSR1 arrives, by installing the given handler through std::signal.
 */
#include "tools/quote_service/silence_switch.h"

#include <csignal>

namespace zorvane::tools {

// SIGUSR1 switches.
void install_silence_switch(void (*switch_silence)(int)) {
    std::signal(SIGUSR1, switch_silence);
}

} // namespace zorvane::tools
