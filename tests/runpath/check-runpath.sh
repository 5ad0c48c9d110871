#!/usr/bin/env bash
# check-runpath.sh READELF CMAKE BUILD_DIR: fails naming each binary of the
# build tree, and of an install made from it into a folder of its own, whose
# RPATH or RUNPATH has an element that is empty or relative. The loader reads
# such an element against the working directory, so a library planted there
# would be loaded.
set -u
readelf=$1 cmake=$2 build=$3
stage=$(mktemp -d) || exit 1
trap 'rm -rf "$stage"' EXIT

bad=0
checked=0
# Every ELF file below the folders given, with its runpath on a line.
check() {
    while IFS= read -r -d '' f; do
        "$readelf" -h "$f" >/dev/null 2>&1 || continue
        checked=$((checked + 1))
        local path
        path=$("$readelf" -d "$f" 2>/dev/null | sed -n 's/.*(R\(UN\)\{0,1\}PATH).*\[\(.*\)\]$/\2/p')
        [ -n "$(echo "$path" | tr -d '\n')" ] || continue
        # The trailing x keeps an empty last element for read.
        IFS=: read -r -a elements <<<"$path:x"
        unset 'elements[${#elements[@]}-1]'
        for e in "${elements[@]}"; do
            case $e in
            /* | '$ORIGIN' | '$ORIGIN'/*) ;;
            *) echo "$f: runpath [$path] has the element '$e'"; bad=1 ;;
            esac
        done
    done < <(find "$@" -type f \( -perm -u+x -o -name '*.so*' \) -print0 2>/dev/null)
}

check "$build"
built=$checked
DESTDIR="$stage" "$cmake" --install "$build" --prefix /opt/sorvane >/dev/null || {
    echo "the install failed"
    exit 1
}
checked=0
check "$stage"
if [ "$built" -eq 0 ] || [ "$checked" -eq 0 ]; then
    echo "no binaries found to check (build tree: $built, install: $checked)"
    exit 1
fi
exit $bad
