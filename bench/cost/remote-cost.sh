#!/usr/bin/env bash
# What one window on another machine costs, beside the monitor of this
# machine, and what its once-a-second request costs the host's node_exporter
# beside the same request once a second from curl.
#
# A fake machine (fake-chip-host: its hardware-monitor chips on a tmpfs, its
# /proc/stat a fake of PROCESSORS processors whose loads keep changing) runs
# node_exporter on a free loopback port. Each round, interleaved, measures over
# a window of wall time, after a warm-up:
#   - the monitor on that fake machine itself, its chips through libsensors;
#   - the monitor watching the machine through node_exporter (SORVANE_NODE),
#     and the exporter's CPU meanwhile;
#   - the exporter asked once a second by curl for the same address;
#   - the exporter asked by nobody.
# Every program with a window runs under a private Xvfb. The table gives each
# round's figures and their median, then the ratios with their marks.
#
# Usage: bench/cost/remote-cost.sh [-d SECONDS] [-w SECONDS] [-r ROUNDS] [-p PROCESSORS]
#                                  [-S MACHINE] [PROGRAM]
#   -d  measured window of each run, default 60
#   -w  warm-up before it, default 5
#   -r  rounds, default 3
#   -p  processors of the fake machine, default 15
#   -S  the machine of the fake hardware-monitor trees, default "Intel desktop"
#   PROGRAM defaults to build/release/bin/sorvane of this tree; the helpers come
#   from the same build folder.
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
DURATION=60
WARMUP=5
ROUNDS=3
PROCESSORS=15
MACHINE="Intel desktop"
usage() {
    echo "usage: $0 [-d SECONDS] [-w SECONDS] [-r ROUNDS] [-p PROCESSORS] [-S MACHINE] [PROGRAM]" >&2
    exit 2
}
while getopts d:w:r:p:S: option; do
    case $option in
    d) DURATION=$OPTARG ;;
    w) WARMUP=$OPTARG ;;
    r) ROUNDS=$OPTARG ;;
    p) PROCESSORS=$OPTARG ;;
    S) MACHINE=$OPTARG ;;
    *) usage ;;
    esac
done
shift $((OPTIND - 1))
[ $# -le 1 ] || usage
case "$DURATION$WARMUP$ROUNDS$PROCESSORS" in *[!0-9]*) usage ;; esac
[ "$DURATION" -gt 0 ] && [ "$ROUNDS" -gt 0 ] && [ "$PROCESSORS" -ge 1 ] && [ "$PROCESSORS" -le 1024 ] || usage
PROGRAM=$(realpath "${1:-$HERE/../../build/release/bin/sorvane}")
BIN=$(dirname "$PROGRAM")
EXPORTER=/usr/bin/prometheus-node-exporter

. "$HERE/run-under-xvfb.sh"
# The runs without a window have no server.
DISPLAY_NAME=""

for tool in "$PROGRAM" "$BIN/fake-proc-stat" "$BIN/fake-chip-host" "$EXPORTER" /usr/bin/curl; do
    [ -x "$tool" ] || { log "no executable at $tool: build the tree (scripts/build.sh release) and run scripts/setup.sh"; exit 1; }
done

mkdir -p "$WORK/home/.config"
mkdir -m 700 "$WORK/runtime"
STAT=$WORK/stat
"$BIN/fake-proc-stat" "$PROCESSORS" "$STAT" &
EXTRA_PIDS+=("$!")
for i in $(seq 1 50); do [ -s "$STAT" ] && break; sleep 0.1; done
[ -s "$STAT" ] || { log "fake-proc-stat wrote nothing"; exit 1; }

. "$HERE/fake-node.sh"

# The request both the monitor and curl make.
URL() { echo "http://$NODE_KEY/metrics?collect%5B%5D=cpu&collect%5B%5D=hwmon"; }

RESULTS=$WORK/results
: >"$RESULTS"

# measure LABEL ROUND: one run; a line "label round program-ms/min exporter-ms/min".
measure() {
    local label=$1 round=$2 pid="" t0 c0 e0 t1 c1 e1 wall
    start_node
    case $label in
    local)
        start_xvfb
        start_command env LM78_SOURCE=auto "$BIN/fake-chip-host" --machine "$MACHINE" \
            --proc-stat "$STAT" "$PROGRAM" ;;
    remote)
        start_xvfb
        start_command env SORVANE_NODE="$NODE_KEY" "$PROGRAM" ;;
    curl)
        # One request a second on one connection, as the monitor makes them.
        start_command sh -c 'exec curl -s --rate 1/s "$0" >/dev/null' "$(URL)&n=[1-100000]" ;;
    idle) start_command sleep $((WARMUP + DURATION + 30)) ;;
    esac
    start_watchdog $((WARMUP + DURATION + 60))
    log "$label, round $round: ${WARMUP}s warm-up, ${DURATION}s window"
    run_for "$WARMUP"
    case $label in
    local) pid=$(cut -d' ' -f1 "/proc/$PROGRAM_PID/task/$PROGRAM_PID/children" 2>/dev/null) ;;
    remote) pid=$PROGRAM_PID ;;
    esac
    t0=$(now_ns); e0=$(sched_ns "$EXPORTER_PID"); c0=0
    [ -z "$pid" ] || c0=$(sched_ns "$pid")
    run_for "$DURATION"
    e1=$(sched_ns "$EXPORTER_PID"); c1=0
    [ -z "$pid" ] || c1=$(sched_ns "$pid")
    t1=$(now_ns)
    wall=$((t1 - t0))
    printf '%s\t%s\t%s\t%s\n' "$label" "$round" "$(per_minute $((c1 - c0)) $wall)" \
        "$(per_minute $((e1 - e0)) $wall)" >>"$RESULTS"
    stop_run
    stop_nodes
}

LOAD_START=$(cut -d' ' -f1-3 /proc/loadavg)
LABELS=(local remote curl idle)
for ((round = 1; round <= ROUNDS; round++)); do
    for label in "${LABELS[@]}"; do measure "$label" "$round"; done
done

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else if (NR % 2) print v[(NR + 1) / 2]; else printf "%.2f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
column_of() { awk -F'\t' -v l="$1" -v k="$2" '$1 == l { print $k }' "$RESULTS"; }

echo "$(date -u '+%Y-%m-%d %H:%M UTC'); $(nproc) processors here; ${ROUNDS} rounds of ${DURATION}s" \
     "after ${WARMUP}s warm-up; load average at start $LOAD_START, at end $(cut -d' ' -f1-3 /proc/loadavg)"
echo "program $PROGRAM; fake $MACHINE with $PROCESSORS processors; $($EXPORTER --version 2>&1 | head -1)"
echo
echo "| run | program CPU ms/min, each round | median | node_exporter CPU ms/min, each round | median |"
echo "|---|---|---:|---|---:|"
name() {
    case $1 in
    local) echo "sorvane on the machine itself (libsensors)" ;;
    remote) echo "sorvane watching it (SORVANE_NODE)" ;;
    curl) echo "curl, the same request once a second" ;;
    idle) echo "nobody asking" ;;
    esac
}
for label in "${LABELS[@]}"; do
    case $label in local | remote) program=$(column_of "$label" 3 | paste -sd' '); pmedian=$(column_of "$label" 3 | median) ;;
    *) program="-"; pmedian="-" ;; esac
    echo "| $(name "$label") | $program | $pmedian | $(column_of "$label" 4 | paste -sd' ') | $(column_of "$label" 4 | median) |"
done
echo
# The marks: the remote window costs no more than the local monitor; the
# exporter no more than 1.1 times what curl's requests cost it. Each round's
# ratio pairs runs of one round.
awk -F'\t' '
    function order(a, n,   i, j, t) {
        for (i = 2; i <= n; i++)
            for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
    }
    $1 == "local" { lc[$2] = $3 }
    $1 == "remote" { rc[$2] = $3; re[$2] = $4 }
    $1 == "curl" { ce[$2] = $4 }
    END {
        for (r in rc) {
            if (r in lc && lc[r] > 0) { n++; a[n] = rc[r] / lc[r] }
            if (r in ce && ce[r] > 0) { m++; b[m] = re[r] / ce[r] }
        }
        if (n > 0) {
            order(a, n); k = int((n + 1) / 2)
            printf "remote window: CPU %.2fx the local monitor (rounds %.2f to %.2f; mark 1.00: %s)\n", a[k], a[1], a[n], a[k] <= 1.0 ? "met" : "not met"
        }
        if (m > 0) {
            order(b, m); k = int((m + 1) / 2)
            printf "node_exporter: %.2fx its cost under curl (rounds %.2f to %.2f; mark 1.10: %s)\n", b[k], b[1], b[m], b[k] <= 1.1 ? "met" : "not met"
        }
    }' "$RESULTS"
