#!/usr/bin/env bash
# Installs what is missing, builds the g++ and the sanitizer flavours, and runs
# every test of both under CTest. The exit status is non-zero if either fails.
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh" || exit 1
jobs=$(nproc)
status=0
for flavour in release asan; do
    echo "== $flavour build"
    "$here/scripts/build.sh" "$flavour" || exit 1
    echo "== $flavour tests"
    ctest --test-dir "$here/build/$flavour" --output-on-failure -j "$jobs" --timeout 600 || status=1
done
exit $status
