#!/usr/bin/env bash
# check-man.sh PAGE...: each compressed manual page reads without a warning
# from man (groff's warnings included), is compressed as Debian keeps them,
# and names its program in its NAME section.
set -u
[ $# -gt 0 ] || { echo "no manual pages given"; exit 1; }
bad=0
for page in "$@"; do
    name=$(basename "$page" .1.gz)
    if ! gzip -t "$page" 2>/dev/null; then
        echo "$page: not a gzip file"
        bad=1
        continue
    fi
    # No name or time of the source in the header (its flags and time are
    # zero): the package is reproducible.
    if [ "$(od -An -tx1 -j3 -N5 "$page" | tr -d ' ')" != 0000000000 ]; then
        echo "$page: the gzip header holds the source's time or name"
        bad=1
    fi
    warnings=$(MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
    if [ -n "$warnings" ]; then
        echo "$page: $warnings"
        bad=1
    fi
    text=$(MANWIDTH=80 man -E UTF-8 -l "$page" 2>/dev/null | col -bx)
    if ! grep -A1 '^NAME$' <<<"$text" | grep -Eq "^ *$name +- "; then
        echo "$page: its NAME section does not name $name"
        bad=1
    fi
done
exit $bad
