#!/usr/bin/env bash
# check-package.sh CPACK BUILD_DIR VERSION: builds the Debian package from the
# build tree into a folder of its own, checks its control data, its contents
# and what lintian says of it, unpacks it into a private folder and starts the
# unpacked monitor there under an Xvfb of its own, on the simulated chip, until
# its window shows its load bars. The monitor and Xvfb are ended by their pids.
set -u
cpack=$1 build=$2 version=$3
work=$(mktemp -d) || exit 1
xvfb_pid=""
app_pid=""
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

bad=0
fail() {
    echo "$*"
    bad=1
}

"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 || {
    cat "$work/cpack.log"
    exit 1
}
deb=$work/out/sorvane_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { echo "no $(basename "$deb") made: $(ls "$work/out")"; exit 1; }

# The control data: its name and version, and dependencies on the libraries
# the binaries link, each found by dpkg-shlibdeps.
info=$(dpkg-deb --info "$deb")
field() { sed -n "s/^ $1: //p" <<<"$info"; }
[ "$(field Package)" = sorvane ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
depends=$(field Depends | sed 's/, /\n/g' | awk '{ print $1 }')
for library in libc6 libstdc++6 libx11-6 libxrandr2 libxext6 libfreetype6 libfontconfig1 \
    libpixman-1-0 libsensors5; do
    grep -qxF "$library" <<<"$depends" || fail "Depends lacks $library: $(field Depends)"
done

# The contents: everything under /usr, the private libraries readable and not
# executable in their own folder, nothing from the build tree.
contents=$(dpkg-deb --contents "$deb" |
    awk '{ line = $1; for (i = 6; i <= NF; i++) line = line " " $i; print line }')
expect() { # MODE PATH [-> TARGET]
    grep -qxF -- "$*" <<<"$contents" || fail "the package lacks '$*'"
}
for program in sorvane lm78 shelf appattr; do
    expect -rwxr-xr-x "./usr/bin/$program"
    expect -rw-r--r-- "./usr/share/man/man1/$program.1.gz"
done
for library in libsorvaneplatform.so libsorvane_view.so drivers/lm78.so; do
    expect -rw-r--r-- "./usr/lib/sorvane/$library"
done
expect lrwxrwxrwx ./usr/lib/sorvane/add-ons/libsorvane_view.so -\> ../libsorvane_view.so
expect -rw-r--r-- ./usr/lib/sorvane/add-ons/registry
expect -rw-r--r-- ./usr/share/applications/sorvane.desktop
expect -rw-r--r-- ./usr/share/doc/sorvane/copyright
expect -rw-r--r-- ./usr/share/doc/sorvane/changelog.gz
expect -rw-r--r-- ./usr/share/sorvane/Sorvane.replicant
for size in 16 32 48 64 128 256; do
    expect -rw-r--r-- "./usr/share/icons/hicolor/${size}x$size/apps/sorvane.png"
done
expect -rw-r--r-- ./usr/share/icons/hicolor/scalable/apps/sorvane.svg
outside=$(awk '{ print $2 }' <<<"$contents" | grep -v '^\./usr/')
[ -z "$outside" ] || fail "paths outside /usr: $outside"

# lintian: no error. Its warnings and notes are shown for the reader.
lintian --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1
errors=$(grep '^E: ' "$work/lintian.log")
[ -z "$errors" ] || fail "lintian: $errors"
grep '^[WI]: ' "$work/lintian.log"

# Unpacked into a private folder: the binaries are stripped, and the monitor
# starts there, finding its libraries through its own runpath and the
# system's, its driver and add-on beside its platform library.
root=$work/root
dpkg-deb -x "$deb" "$root" || exit 1
while IFS= read -r -d '' f; do
    readelf -h "$f" >/dev/null 2>&1 || continue
    readelf -S "$f" | grep -qE '\.(symtab|debug_info)' && fail "${f#"$root"} is not stripped"
done < <(find "$root" -type f -print0)
# Stripping keeps the attributes stored with the executable.
attributes=$(env -u LD_LIBRARY_PATH "$root/usr/bin/appattr" "$root/usr/bin/sorvane" 2>&1)
grep -qxF "version: $version final 0" <<<"$attributes" ||
    fail "the unpacked sorvane's attributes: $attributes"
grep -qxF "Exec=/usr/bin/sorvane" "$root/usr/share/applications/sorvane.desktop" ||
    fail "the desktop entry's $(grep '^Exec=' "$root/usr/share/applications/sorvane.desktop")"
missing=$(env -u LD_LIBRARY_PATH ldd "$root/usr/bin/sorvane" | grep 'not found')
[ -z "$missing" ] || fail "the unpacked monitor's libraries: $missing"

fifo=$work/display
mkfifo "$fifo"
# -noreset: without it the server resets whenever its last client leaves, and
# a probe below that leaves just as the monitor connects would have the
# reset close the monitor's new connection.
Xvfb -displayfd 3 -screen 0 1024x768x24 -noreset -nolisten tcp 3>"$fifo" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
read -r -t 10 number <"$fifo" || { echo "Xvfb did not start: $(cat "$work/xvfb.log")"; exit 1; }
mkdir -m 0700 "$work/config" "$work/runtime" "$work/home"
env -i PATH=/usr/bin:/bin HOME="$work/home" DISPLAY=":$number" LM78_SOURCE=simulated \
    XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" \
    "$root/usr/bin/sorvane" >"$work/sorvane.log" 2>&1 &
app_pid=$!

# Its window, 215 by 47, with the bars' outline grey and unlit grey in it.
window=""
for _ in $(seq 100); do
    window=$(DISPLAY=":$number" xwininfo -root -tree 2>/dev/null |
        sed -n 's/^ *\(0x[0-9a-f]*\) "BP6 CPU Monitor": .* 215x47+.*/\1/p' | head -1)
    if [ -n "$window" ]; then
        pixels=$(DISPLAY=":$number" import -window "$window" -depth 8 txt:- 2>/dev/null)
        grep -q '(120,120,120)' <<<"$pixels" && grep -q '(75,75,75)' <<<"$pixels" && break
    fi
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
done
if [ -z "$window" ]; then
    fail "the unpacked monitor showed no window 215x47 titled \"BP6 CPU Monitor\": $(cat "$work/sorvane.log")"
elif ! grep -q '(120,120,120)' <<<"$pixels" || ! grep -q '(75,75,75)' <<<"$pixels"; then
    fail "the unpacked monitor's window shows no load bars: $(cat "$work/sorvane.log")"
fi

# Every library it loaded came from the unpacked folder or the system.
if [ -r "/proc/$app_pid/maps" ]; then
    mapped=$(awk '$6 ~ /\.so/ { print $6 }' "/proc/$app_pid/maps" | sort -u)
    for library in libsorvaneplatform.so libsorvane_view.so drivers/lm78.so; do
        grep -qxF "$root/usr/lib/sorvane/$library" <<<"$mapped" ||
            fail "the monitor did not load $root/usr/lib/sorvane/$library"
    done
    from_build=$(grep -F "$build" <<<"$mapped")
    [ -z "$from_build" ] || fail "the monitor loaded from the build tree: $from_build"
fi
exit $bad
