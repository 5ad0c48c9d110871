#!/usr/bin/env bash
# Installs what is missing, builds, and runs the monitor on this desktop, on
# this machine's own sensor chips: where it has none, the monitor shows its
# stop alert, as it would installed (LM78_SOURCE=simulated runs it on a
# simulated chip). With no display, runs it for a few seconds on a private
# Xvfb on the simulated chip, unless LM78_SOURCE says otherwise, and saves a
# screenshot.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh"
"$here/scripts/build.sh" release >/dev/null
bin="$here/build/release/bin"

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    exec "$bin/sorvane"
fi

# The screenshot shows what the window looks like, so it needs readings
# wherever it is taken.
if [ -z "${LM78_SOURCE:-}" ]; then
    export LM78_SOURCE=simulated
fi

# No display: a private Xvfb, a short run, a screenshot.
xvfb_pid=""
app_pid=""
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    return 0
}
trap cleanup EXIT

fifo=$(mktemp -u)
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
xvfb_pid=$!
if ! read -r -t 10 number <"$fifo"; then
    rm -f "$fifo"
    echo "run: Xvfb did not start" >&2
    exit 1
fi
rm -f "$fifo"
export DISPLAY=":$number"
echo "run: no display; running on a private Xvfb ($DISPLAY) for a few seconds, readings from LM78_SOURCE=$LM78_SOURCE"

# A settings file that places the whole window on the screen, at (400, 300):
# two little-endian singles.
settings=$(mktemp -d)
printf '\x00\x00\xc8\x43\x00\x00\x96\x43' >"$settings/Sorvane_settings"
XDG_CONFIG_HOME="$settings" "$bin/sorvane" &
app_pid=$!
sleep 4
shot="$here/build/sorvane-screenshot.png"
import -window root -crop 215x47+400+300 +repage "$shot"
echo "run: screenshot of the monitor (readings from LM78_SOURCE=$LM78_SOURCE) saved to $shot"
kill "$app_pid"
wait "$app_pid" 2>/dev/null || true
app_pid=""
rm -rf "$settings"
