#!/usr/bin/env bash
# Installs what is missing, builds, and runs the sensor tool on this machine's
# monitor chip (the simulated chip when none is found).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh"
"$here/scripts/build.sh" release >/dev/null
"$here/build/release/bin/lm78" || LM78_SOURCE=simulated "$here/build/release/bin/lm78"
