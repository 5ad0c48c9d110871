#!/usr/bin/env bash
# check-options.sh VERSION BIN_DIR: each tool answers --help with its usage on
# standard output and status 0, --version with its name and the program's
# version (the one stored with the executable too), and a wrong usage with
# the same usage on standard error and status 2.
set -u
version=$1 bin=$2
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT

bad=0
fail() {
    echo "$*"
    bad=1
}
# run NAME ARGS...: the tool's status in $status, its output in $out and $err.
run() {
    local name=$1
    shift
    # No device, display or settings of this machine's are needed or touched.
    env -u DISPLAY LM78_SOURCE=none XDG_CONFIG_HOME="$work" XDG_RUNTIME_DIR="$work" \
        "$bin/$name" "$@" >"$work/out" 2>"$work/err" </dev/null
    status=$?
    out=$(cat "$work/out")
    err=$(cat "$work/err")
}

for tool in lm78 shelf appattr; do
    run "$tool" --help
    usage=$out
    [ "$status" = 0 ] || fail "$tool --help: status $status"
    [ -z "$err" ] || fail "$tool --help: standard error: $err"
    case $usage in "usage: $tool "*) ;; *) fail "$tool --help: '$usage' is not its usage" ;; esac

    run "$tool" --version
    [ "$status" = 0 ] || fail "$tool --version: status $status"
    [ "$out" = "$tool $version" ] || fail "$tool --version: '$out', not '$tool $version'"
    [ -z "$err" ] || fail "$tool --version: standard error: $err"

    # Wrong usages: an unknown option, one of the two with more after it, a
    # known option with an argument too many.
    for wrong in --bogus "--help more" "--version more" "--list more" -h ""; do
        # The empty case is "no arguments" only where that is a wrong usage.
        [ -n "$wrong" ] || [ "$tool" = appattr ] || continue
        # shellcheck disable=SC2086 # the case's words are the arguments
        run "$tool" $wrong
        [ "$status" = 2 ] || fail "$tool $wrong: status $status, not 2"
        [ -z "$out" ] || fail "$tool $wrong: standard output: $out"
        [ "$err" = "$usage" ] || fail "$tool $wrong: standard error '$err', not the usage"
    done
done

run appattr "$bin/sorvane"
stored=$(echo "$out" | sed -n 's/^version: \([^ ]*\) .*/\1/p')
[ "$stored" = "$version" ] || fail "the version stored with sorvane is '$stored', not '$version'"
exit $bad
