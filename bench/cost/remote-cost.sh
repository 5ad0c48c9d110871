#!/usr/bin/env bash
# What one window on another machine costs, beside the monitor of this
# machine, and what its once-a-second request costs the host's node_exporter
# beside the same request once a second from curl.
#
# A fake machine (fake-chip-host: its hardware-monitor chips on a tmpfs, its
# /proc/stat a fake of PROCESSORS processors whose loads keep changing) runs
# five node_exporters on free loopback ports. Each round runs side by side,
# over one window of wall time after a warm-up, so that what else the machine
# does at that time weighs on each alike:
#   - the monitor on that fake machine itself, its chips through libsensors;
#   - the monitor watching the machine through the first exporter
#     (SORVANE_NODE), and that exporter's CPU meanwhile;
#   - the second exporter asked once a second by curl for the same address;
#   - the third exporter asked by nobody;
#   - request-floor asking a fourth exporter through libcurl, and a fifth on a
#     plain socket: the same request once a second, its reply thrown away,
#     what asking a host costs at the least.
# Each monitor runs under a private Xvfb of its own. The table gives each
# round's figures and their median, then the ratios of each round's pair with
# their marks.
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

for tool in "$PROGRAM" "$BIN/fake-proc-stat" "$BIN/fake-chip-host" "$BIN/request-floor" "$EXPORTER" /usr/bin/curl; do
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

# The request the monitor makes, and curl and request-floor after it.
REQUEST_PATH="/metrics?collect%5B%5D=cpu&collect%5B%5D=hwmon"
URL() { echo "http://$1$REQUEST_PATH"; }

RESULTS=$WORK/results
: >"$RESULTS"

# measure ROUND: one round; a line "label round program-ms/min exporter-ms/min"
# for each of local, remote, curl, idle, libcurl and socket.
measure() {
    local round=$1 label t0 t1 wall
    local -A node exporter pid c0 c1 e0 e1
    for label in remote curl idle libcurl socket; do
        start_node
        node[$label]=$NODE_KEY exporter[$label]=$EXPORTER_PID
    done
    start_local_monitor
    start_xvfb
    start_command env SORVANE_NODE="${node[remote]}" "$PROGRAM"
    pid[remote]=$PROGRAM_PID
    # One request a second on one connection, as the monitor makes them.
    curl -s --rate 1/s "$(URL "${node[curl]}")&n=[1-100000]" >/dev/null &
    local curl_pid=$!
    "$BIN/request-floor" curl "$(URL "${node[libcurl]}")" &
    pid[libcurl]=$!
    "$BIN/request-floor" socket "${node[socket]%:*}" "${node[socket]##*:}" "$REQUEST_PATH" &
    pid[socket]=$!
    EXTRA_PIDS+=("$curl_pid" "${pid[libcurl]}" "${pid[socket]}")
    start_watchdog $((WARMUP + DURATION + 60)) "$LOCAL_HOST" "$LOCAL_XVFB" "$curl_pid" \
        "${pid[libcurl]}" "${pid[socket]}"
    log "round $round: ${WARMUP}s warm-up, ${DURATION}s window"
    run_for "$WARMUP"
    pid[local]=$(local_monitor_pid) || exit 1
    t0=$(now_ns)
    for label in local remote libcurl socket; do c0[$label]=$(sched_ns "${pid[$label]}"); done
    for label in remote curl idle; do e0[$label]=$(sched_ns "${exporter[$label]}"); done
    run_for "$DURATION"
    local_monitor_ran "${pid[local]}"
    for label in local remote libcurl socket; do c1[$label]=$(sched_ns "${pid[$label]}"); done
    for label in remote curl idle; do e1[$label]=$(sched_ns "${exporter[$label]}"); done
    t1=$(now_ns)
    wall=$((t1 - t0))
    for label in local remote curl idle libcurl socket; do
        local program=0 asked=0
        [ -n "${c0[$label]:-}" ] && program=$(per_minute $((c1[$label] - c0[$label])) $wall)
        [ -n "${e0[$label]:-}" ] && asked=$(per_minute $((e1[$label] - e0[$label])) $wall)
        printf '%s\t%s\t%s\t%s\n' "$label" "$round" "$program" "$asked" >>"$RESULTS"
    done
    stop_run
    for label in libcurl socket; do stop_extra "${pid[$label]}"; done
    stop_extra "$curl_pid"
    stop_local_monitor
    stop_nodes
}

LOAD_START=$(cut -d' ' -f1-3 /proc/loadavg)
LABELS=(local remote curl idle libcurl socket)
for ((round = 1; round <= ROUNDS; round++)); do measure "$round"; done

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
    libcurl) echo "request-floor: libcurl alone, the reply thrown away" ;;
    socket) echo "request-floor: a plain socket, the reply thrown away" ;;
    esac
}
for label in "${LABELS[@]}"; do
    case $label in local | remote | libcurl | socket) program=$(column_of "$label" 3 | paste -sd' '); pmedian=$(column_of "$label" 3 | median) ;;
    *) program="-"; pmedian="-" ;; esac
    case $label in remote | curl | idle) asked=$(column_of "$label" 4 | paste -sd' '); amedian=$(column_of "$label" 4 | median) ;;
    *) asked="-"; amedian="-" ;; esac
    echo "| $(name "$label") | $program | $pmedian | $asked | $amedian |"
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
