#!/usr/bin/env bash
# check-format.sh CLANG_FORMAT SOURCE_DIR: fails naming each file that is not formatted.
set -u
cd "$2" || exit 1
bad=0
while IFS= read -r -d '' f; do
    "$1" --dry-run -Werror "$f" >/dev/null 2>&1 || { echo "not formatted: $f"; bad=1; }
done < <(find platform driver sensor bar view app tools tests bench \
    \( -name '*.cpp' -o -name '*.h' \) -print0 2>/dev/null)
exit $bad
