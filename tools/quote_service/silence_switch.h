#pragma once

// How a running service is told to switch its silence on or off, which
// differs per system (silence_switch_<system>.cpp).

namespace zorvane::tools {

// Has `switch_silence` called, as a signal handler, whenever the service is
// told to switch.
void install_silence_switch(void (*switch_silence)(int));

} // namespace zorvane::tools
