#!/usr/bin/env bash
# Builds Zorvane and starts it:
#   tools/run.sh           against the public quote service
#   tools/run.sh --demo    zorvane --demo: demo pages against our local quote
#                          service, without internet access
# Any other option is handed to zorvane too (--help, --version).
# Installs the Debian packages it needs when they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh
cmake --preset default >/dev/null
# The program's build brings the local quote service along, beside it.
cmake --build --preset default -j "$(nproc)" --target zorvane
exec build/default/app/zorvane "$@"
