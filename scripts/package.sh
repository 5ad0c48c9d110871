#!/usr/bin/env bash
# Installs what is missing, builds the release flavour and makes its Debian
# package, build/sorvane_VERSION_ARCH.deb (sudo apt-get install ./build/... installs it).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh"
"$here/scripts/build.sh" release >/dev/null
cpack -G DEB --config "$here/build/release/CPackConfig.cmake" -B "$here/build" 2>&1 | tail -1
