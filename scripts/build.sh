#!/usr/bin/env bash
# Configures and builds one flavour of the tree.
#   scripts/build.sh release   g++, optimised, into build/release
#   scripts/build.sh asan      clang 14 with AddressSanitizer and UBSan, into build/asan
# Both stop at any compiler warning.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
flavour=${1:-release}
dir="$here/build/$flavour"
case $flavour in
release)
    args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=g++ -DCMAKE_C_COMPILER=gcc) ;;
asan)
    args=(-DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_C_COMPILER=clang-14
          -DSORVANE_SANITIZE=ON) ;;
*)
    echo "usage: $0 release|asan" >&2; exit 2 ;;
esac
cmake -S "$here" -B "$dir" -G Ninja -DSORVANE_WERROR=ON "${args[@]}" >/dev/null
cmake --build "$dir"
