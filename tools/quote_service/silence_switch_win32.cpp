#include "tools/quote_service/silence_switch.h"

namespace zorvane::tools {

// Windows has no signal that another program can send for this; a service
// there stays as silent as its command line made it.
void install_silence_switch(void (*)(int)) {}

} // namespace zorvane::tools
