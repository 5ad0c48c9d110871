#!/usr/bin/env bash
# Where a tick of the running monitor goes: runs it under a private Xvfb,
# puts uprobes on the entry and return of the functions of the tick (perf
# probe, as root: the probes are the kernel's, made for this run and deleted
# after it), records them for a window of wall time and prints, per function,
# its calls per tick and the median and mean time of a call in microseconds,
# wall time between entry and return. The tick itself runs from the return of
# the window thread's wait to its next wait. Each probe hit costs a trap of
# its own (a microsecond or two), which the figures include.
#
# Usage: bench/cost/tick-breakdown.sh [-d SECONDS] [-c COUNT] [-B] [PROGRAM]
#   -d  recorded window, default 30, after a 5 s warm-up
#   -B  no probe on each bar's update, whose traps weigh on a tick of many
#       processors
#   -c  processors: a fake /proc/stat of COUNT processors (fake-proc-stat),
#       default this machine's own
#   PROGRAM defaults to build/release/bin/sorvane of this tree.
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
ARGUMENTS=("$@")
DURATION=30
COUNT=real
BARS=1
usage() { echo "usage: $0 [-d SECONDS] [-c COUNT] [-B] [PROGRAM]" >&2; exit 2; }
while getopts d:c:B option; do
    case $option in
    d) DURATION=$OPTARG ;;
    c) COUNT=$OPTARG ;;
    B) BARS=0 ;;
    *) usage ;;
    esac
done
shift $((OPTIND - 1))
[ $# -le 1 ] || usage
case "$DURATION" in "" | *[!0-9]*) usage ;; esac
case "$COUNT" in real) ;; "" | *[!0-9]*) usage ;; esac
PROGRAM=$(realpath "${1:-$HERE/../../build/release/bin/sorvane}")
BIN=$(dirname "$PROGRAM")
LIB=$(realpath "$BIN/../lib/sorvane")
[ "$(id -u)" = 0 ] || { echo "uprobes need root" >&2; exit 1; }
command -v perf >/dev/null || { echo "perf is missing (linux-perf)" >&2; exit 1; }

# perf probe needs tracefs, mounted here in a mount namespace of this script's
# own; the probes it makes are global and go at the end.
if [ -z "${TICK_BREAKDOWN_INSIDE:-}" ]; then
    exec env TICK_BREAKDOWN_INSIDE=1 unshare -m "$0" "${ARGUMENTS[@]}"
fi
mount -t tracefs nodev /sys/kernel/tracing || exit 1

. "$HERE/run-under-xvfb.sh"

X11=$(ldconfig -p | awk '/libX11\.so\.6 / { print $NF; exit }')
# name, library, symbol: the functions of a tick, outermost first.
PROBES="wait $LIB/libsorvaneplatform.so _ZN8BPrivate6Waiter4WaitEP6pollfdml
pulse_views $LIB/libsorvaneplatform.so _ZN7BWindow10PulseViewsEv
view_pulse $LIB/libsorvane_view.so _ZN10TVaxenView5PulseEv
system_info $LIB/libsorvaneplatform.so _Z15get_system_infoP11system_info
bar_update $LIB/libsorvane_view.so _ZN12TProgressBar6UpdateEld
readouts_temps $LIB/libsorvane_view.so _ZN10TVaxenView9DrawTempsEv
readouts_fans $LIB/libsorvane_view.so _ZN10TVaxenView8DrawFansEv
readouts_volts $LIB/libsorvane_view.so _ZN10TVaxenView9DrawVoltsEv
present $LIB/libsorvaneplatform.so _ZN7BWindow7PresentEv
settle $LIB/libsorvaneplatform.so _ZN8BPrivate6Canvas13SettleChangesEv
x11_present $LIB/libsorvaneplatform.so _ZN8BPrivate9X11Window7PresentERKNS_12BackingStoreEPKNS_9PixelRectEi
xflush $X11 XFlush"

delete_probes() { perf probe -q -d 'tick:*' 2>/dev/null; }
trap 'delete_probes; cleanup' EXIT
delete_probes
# By address: perf probe takes C++ names only at their entry, not their return.
address_of() { { nm -D --defined-only "$1"; nm "$1"; } 2>/dev/null | awk -v s="$2" '$3 == s { print $1; exit }'; }
while read -r name library symbol; do
    [ "$name" = bar_update ] && [ "$BARS" = 0 ] && continue
    address=$(address_of "$library" "$symbol")
    [ -n "$address" ] &&
        perf probe -q -x "$library" -a "tick:$name=0x$address" -a "tick:$name=0x$address%return" ||
        { log "cannot probe $symbol in $library"; exit 1; }
done <<<"$PROBES"

FAKE=""
if [ "$COUNT" != real ]; then
    FAKE=$WORK/stat
    "$BIN/fake-proc-stat" "$COUNT" "$FAKE" &
    EXTRA_PIDS+=($!)
    sleep 0.5
fi
printf 'lm78 0\nIN0: 112\nIN1: 112\nIN2: 206\nIN3: 187\nIN4: 198\nIN5: 37\nIN6: 45\nIN7: 125\nIN8: 150\nTEMP0: 40\nTEMP1: 35\nTEMP2: 48\nFAN0: 208\nFAN1: 225\nFAN2: 255\n' >"$WORK/report"
start_xvfb
if [ -n "$FAKE" ]; then
    start_command unshare -m sh -c 'mount --bind "$0" /proc/stat && exec "$@"' "$FAKE" \
        env LM78_SOURCE="file:$WORK/report" "$PROGRAM"
else
    start_command env LM78_SOURCE="file:$WORK/report" "$PROGRAM"
fi
start_watchdog $((DURATION + 90))
run_for 5
log "recording $PROGRAM ($COUNT processors) for ${DURATION}s"
perf record -q -o "$WORK/perf.data" -e 'tick:*' -p "$PROGRAM_PID" -- sleep "$DURATION" 2>/dev/null
perf script -i "$WORK/perf.data" -F tid,time,event 2>/dev/null >"$WORK/events"

# One line per function: calls per tick, median and mean microseconds a call.
# A call pairs an entry with the next return of the same name in one thread.
# The tick: from the window thread's return from its wait to its next wait.
awk '
    { tid = $1; time = $2 + 0; sub(":", "", $2); event = $3; sub(/^tick:/, "", event); sub(/:$/, "", event) }
    event == "wait" && (tid in woke) { tick[++ticks] = (time - woke[tid]) * 1e6; delete woke[tid] }
    event == "wait__return" { woke[tid] = time }
    event ~ /__return$/ {
        name = substr(event, 1, length(event) - 8)
        key = tid SUBSEP name
        if (key in began) { d = (time - began[key]) * 1e6; n[name]++; sum[name] += d; v[name, n[name]] = d; delete began[key] }
        next
    }
    { began[tid SUBSEP event] = time }
    function median(name, count,   i, j, t, a) {
        for (i = 1; i <= count; i++) a[i] = v[name, i]
        for (i = 2; i <= count; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
        return count % 2 ? a[(count + 1) / 2] : (a[count / 2] + a[count / 2 + 1]) / 2
    }
    END {
        pulses = n["pulse_views"]
        if (pulses == 0) { print "no tick recorded"; exit 1 }
        printf "%d ticks recorded\n\n", pulses
        printf "| part of the tick | calls per tick | median us a call | mean us a call |\n|---|---:|---:|---:|\n"
        split("pulse_views view_pulse system_info bar_update readouts_temps readouts_fans readouts_volts present settle x11_present xflush", order, " ")
        for (k = 1; k in order; k++) {
            name = order[k]
            if (n[name] == 0) { printf "| %s | 0 | - | - |\n", name; continue }
            printf "| %s | %.2f | %.1f | %.1f |\n", name, n[name] / pulses, median(name, n[name]), sum[name] / n[name]
        }
        for (i = 1; i <= ticks; i++) v["tick", i] = tick[i]
        total = 0; for (i = 1; i <= ticks; i++) total += tick[i]
        if (ticks > 0) printf "| the tick, wait to wait | 1 | %.1f | %.1f |\n", median("tick", ticks), total / ticks
    }' "$WORK/events"
