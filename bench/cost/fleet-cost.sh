#!/usr/bin/env bash
# What a fleet on the replicant shelf costs: the shelf watching 1, 8 and 32
# hosts, each a fake machine's node_exporter on a free loopback port (the
# fake chips of MACHINE, a fake /proc/stat of PROCESSORS processors whose loads
# keep changing), beside the monitor of that machine running on it itself, side
# by side in each run so that what else the machine does at that time weighs
# on both alike. Each run measures over a window of wall time, after a warm-up:
#   - the shelf's CPU, in total and per host, and the local monitor's;
#   - each exporter's CPU under the shelf's once-a-second request;
#   - as root, in a second run of the same size, the shelf's missed ticks: a
#     uprobe on each window pulse, and every gap between pulses longer than
#     one and a half periods counts the pulses it lost (the probe is the
#     kernel's, in a group of this script's own, deleted after the run). The
#     probe costs the shelf's window thread time at every pulse (about 14
#     ms/min here), so the CPU figures come from the run without it.
# The shelf and the local monitor each run under a private Xvfb of their own;
# everything started is ended by its pid. The table gives each run's figures,
# then the marks: a host costs the shelf no more than the local monitor of the
# same run costs in all, and the shelf misses no tick at 32 hosts.
#
# Usage: bench/cost/fleet-cost.sh [-d SECONDS] [-w SECONDS] [-p PROCESSORS] [-S MACHINE]
#                                 [-n "COUNTS"] [BIN]
#   -d  measured window of each run, default 60
#   -w  warm-up before it, default 5
#   -p  processors of the fake machine, default 15
#   -S  the machine of the fake hardware-monitor trees, default "Intel desktop"
#   -n  the fleet sizes, default "1 8 32"
#   BIN defaults to build/release/bin of this tree (shelf, sorvane and the
#   helpers).
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
ARGUMENTS=("$@")
DURATION=60
WARMUP=5
PROCESSORS=15
MACHINE="Intel desktop"
COUNTS="1 8 32"
usage() {
    echo "usage: $0 [-d SECONDS] [-w SECONDS] [-p PROCESSORS] [-S MACHINE] [-n COUNTS] [BIN]" >&2
    exit 2
}
while getopts d:w:p:S:n: option; do
    case $option in
    d) DURATION=$OPTARG ;;
    w) WARMUP=$OPTARG ;;
    p) PROCESSORS=$OPTARG ;;
    S) MACHINE=$OPTARG ;;
    n) COUNTS=$OPTARG ;;
    *) usage ;;
    esac
done
shift $((OPTIND - 1))
[ $# -le 1 ] || usage
case "$DURATION$WARMUP$PROCESSORS${COUNTS// /}" in *[!0-9]*) usage ;; esac
[ "$DURATION" -gt 0 ] && [ "$PROCESSORS" -ge 1 ] && [ "$PROCESSORS" -le 1024 ] || usage
for count in $COUNTS; do [ "$count" -ge 1 ] || usage; done
BIN=$(realpath "${1:-$HERE/../../build/release/bin}")
PROGRAM=$BIN/sorvane
LIB=$(realpath "$BIN/../lib/sorvane")
EXPORTER=/usr/bin/prometheus-node-exporter

# As root, the probes need tracefs, mounted in a mount namespace of this
# script's own.
PROBING=0
if [ "$(id -u)" = 0 ] && command -v perf >/dev/null; then
    if [ -z "${FLEET_COST_INSIDE:-}" ]; then
        exec env FLEET_COST_INSIDE=1 unshare -m "$0" "${ARGUMENTS[@]}"
    fi
    { mountpoint -q /sys/kernel/tracing || mount -t tracefs nodev /sys/kernel/tracing; } && PROBING=1
fi

. "$HERE/run-under-xvfb.sh"
. "$HERE/fake-node.sh"

for tool in "$PROGRAM" "$BIN/shelf" "$BIN/fake-proc-stat" "$BIN/fake-chip-host" "$EXPORTER" /usr/bin/curl; do
    [ -x "$tool" ] || { log "no executable at $tool: build the tree (scripts/build.sh release) and run scripts/setup.sh"; exit 1; }
done

GROUP=fleetcost$$
delete_probe() { [ "$PROBING" = 1 ] && perf probe -q -d "$GROUP:*" 2>/dev/null; }
trap 'delete_probe; cleanup' EXIT
if [ "$PROBING" = 1 ]; then
    address=$( { nm -D --defined-only "$LIB/libsorvaneplatform.so"; nm "$LIB/libsorvaneplatform.so"; } 2>/dev/null |
        awk '$3 == "_ZN7BWindow10PulseViewsEv" { print $1; exit }')
    [ -n "$address" ] && perf probe -q -x "$LIB/libsorvaneplatform.so" -a "$GROUP:pulse=0x$address" ||
        { log "cannot probe the window pulse; missed ticks are not counted"; PROBING=0; }
fi

mkdir -p "$WORK/home/.config"
mkdir -m 700 "$WORK/runtime"
STAT=$WORK/stat
"$BIN/fake-proc-stat" "$PROCESSORS" "$STAT" &
EXTRA_PIDS+=("$!")
for i in $(seq 1 50); do [ -s "$STAT" ] && break; sleep 0.1; done
[ -s "$STAT" ] || { log "fake-proc-stat wrote nothing"; exit 1; }

# The shelf's commands with the private folders start_command gives it.
shelf_command() {
    env HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/.config" XDG_RUNTIME_DIR="$WORK/runtime" \
        DISPLAY="" "$BIN/shelf" "$@"
}

RESULTS=$WORK/results
: >"$RESULTS"

# Pulses lost: each gap longer than one and a half periods of 200 ms lost
# the pulses that would have come in it.
missed_ticks() {
    perf script -i "$1" -F time 2>/dev/null | awk '
        { t = $1 + 0 }
        NR > 1 { gap = t - last; if (gap > 0.3) missed += int(gap / 0.2 + 0.5) - 1 }
        { last = t; n++ }
        END { if (n == 0) print "-"; else print missed + 0 }'
}

# COUNT fake machines' node_exporters and the shelf watching them, on a
# private Xvfb, warmed up: PROGRAM_PID is the shelf.
start_fleet() {
    local count=$1 i
    for ((i = 0; i < count; i++)); do start_node; done
    rm -f "$WORK/home/.config/Shelf_replicants"
    start_xvfb
    shelf_command --add-node "${NODE_KEYS[@]}" || { log "shelf --add-node failed"; exit 1; }
    start_command "$BIN/shelf"
    start_watchdog $((WARMUP + DURATION + 60)) "$LOCAL_HOST" "$LOCAL_XVFB"
    # The shelf waits up to a second for its hosts' first answers.
    run_for $((WARMUP + 1))
}

# MISSED becomes the pulses the shelf with COUNT hosts lost over a window, in
# a run of its own: the probe costs the probed program time on each pulse,
# so no CPU is measured there.
count_missed() {
    MISSED=-
    [ "$PROBING" = 1 ] || return 0
    log "the shelf with $1 hosts under the pulse probe: ${WARMUP}s warm-up, ${DURATION}s window"
    start_fleet "$1"
    perf record -q -o "$WORK/perf.data" -e "$GROUP:pulse" -p "$PROGRAM_PID" -- sleep "$DURATION" 2>/dev/null
    MISSED=$(missed_ticks "$WORK/perf.data")
    stop_run
    stop_nodes
}

# measure COUNT: one run of the shelf with COUNT hosts beside the local
# monitor, then one under the probe; a line "count shelf-ms/min
# exporter-ms/min-each missed local-ms/min".
measure() {
    local count=$1 t0 c0 l0 e0 t1 c1 l1 e1 wall local_pid each shelf
    start_local_monitor
    log "the shelf with $count hosts and the local monitor: ${WARMUP}s warm-up, ${DURATION}s window"
    start_fleet "$count"
    local_pid=$(local_monitor_pid) || exit 1
    exporters() { local sum=0 p; for p in "${EXPORTER_PIDS[@]}"; do sum=$((sum + $(sched_ns "$p"))); done; echo "$sum"; }
    t0=$(now_ns); c0=$(sched_ns "$PROGRAM_PID"); l0=$(sched_ns "$local_pid"); e0=$(exporters)
    run_for "$DURATION"
    local_monitor_ran "$local_pid"
    c1=$(sched_ns "$PROGRAM_PID"); l1=$(sched_ns "$local_pid"); e1=$(exporters); t1=$(now_ns)
    wall=$((t1 - t0))
    each=$(per_minute $(((e1 - e0) / ${#EXPORTER_PIDS[@]})) $wall)
    shelf=$(per_minute $((c1 - c0)) $wall)
    stop_run
    stop_local_monitor
    stop_nodes
    count_missed "$count"
    printf '%s\t%s\t%s\t%s\t%s\n' "$count" "$shelf" "$each" "$MISSED" \
        "$(per_minute $((l1 - l0)) $wall)" >>"$RESULTS"
}

LOAD_START=$(cut -d' ' -f1-3 /proc/loadavg)
for count in $COUNTS; do measure "$count"; done

echo "$(date -u '+%Y-%m-%d %H:%M UTC'); $(nproc) processors here; ${DURATION}s windows after ${WARMUP}s" \
     "warm-up; load average at start $LOAD_START, at end $(cut -d' ' -f1-3 /proc/loadavg)"
echo "shelf and sorvane from $BIN; fake $MACHINE with $PROCESSORS processors; $($EXPORTER --version 2>&1 | head -1)"
echo
echo "| run | CPU ms/min | per host ms/min | the local monitor meanwhile, ms/min | each node_exporter ms/min | missed ticks |"
echo "|---|---:|---:|---:|---:|---:|"
awk -F'\t' '
    { printf "| shelf, %d hosts | %s | %.2f | %s | %s | %s |\n", $1, $2, $2 / $1, $5, $3, $4 }
    $5 > 0 && $2 / $1 / $5 > worst { worst = $2 / $1 / $5; at = $1 }
    $1 >= big { big = $1; missed = $4 }
    END {
        print ""
        if (at > 0)
            printf "a host costs the shelf at most %.2fx the local monitor beside it, at %d hosts (mark 1.00: %s)\n", worst, at, worst <= 1.0 ? "met" : "not met"
        if (big > 0)
            printf "missed ticks at %d hosts: %s (mark 0: %s)\n", big, missed, missed == "-" ? "not measured, needs root and perf" : (missed == 0 ? "met" : "not met")
    }' "$RESULTS"
