#!/usr/bin/env bash
# The running monitor over a long time: runs it under a private Xvfb and
# prints, every interval, its resident and proportional memory, its threads,
# its CPU time so far and its CPU in ms per minute over the last interval. A
# leak shows as RSS or PSS that keeps growing; a drift in work as a CPU
# figure that keeps rising.
#
# Usage: bench/soak/soak.sh [-d SECONDS] [-i SECONDS] [-s SOURCE] [PROGRAM]
#   -d  how long to run, default 600
#   -i  interval between lines, default 10
#   -s  LM78_SOURCE for the program, default simulated
#   PROGRAM defaults to build/release/bin/sorvane of this tree.
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
DURATION=600
INTERVAL=10
SOURCE=simulated
usage() { echo "usage: $0 [-d SECONDS] [-i SECONDS] [-s SOURCE] [PROGRAM]" >&2; exit 2; }
while getopts d:i:s: option; do
    case $option in
    d) DURATION=$OPTARG ;;
    i) INTERVAL=$OPTARG ;;
    s) SOURCE=$OPTARG ;;
    *) usage ;;
    esac
done
shift $((OPTIND - 1))
[ $# -le 1 ] || usage
case "$DURATION$INTERVAL" in *[!0-9]*) usage ;; esac
[ "$DURATION" -gt 0 ] && [ "$INTERVAL" -gt 0 ] || usage
PROGRAM=${1:-$HERE/../../build/release/bin/sorvane}

. "$HERE/../cost/run-under-xvfb.sh"

start_xvfb
start_program
start_watchdog $((DURATION + 60))
log "soaking $PROGRAM (LM78_SOURCE=$SOURCE) on $DISPLAY_NAME for ${DURATION}s"
printf '%8s %9s %9s %8s %12s %12s\n' "seconds" "RSS kB" "PSS kB" "threads" "CPU ms" "ms/min"
start=$(now_ns)
last_ns=$start
last_cpu=$(sched_ns "$PROGRAM_PID")
for ((elapsed = INTERVAL; elapsed <= DURATION; elapsed += INTERVAL)); do
    run_for "$INTERVAL"
    now=$(now_ns)
    cpu=$(sched_ns "$PROGRAM_PID")
    printf '%8d %9d %9d %8d %12.1f %12s\n' "$(( (now - start) / 1000000000 ))" \
        "$(field_kb "$PROGRAM_PID" status VmRSS)" "$(field_kb "$PROGRAM_PID" smaps_rollup Pss)" \
        "$(field_kb "$PROGRAM_PID" status Threads)" "$(awk -v c="$cpu" 'BEGIN { print c / 1e6 }')" \
        "$(per_minute $((cpu - last_cpu)) $((now - last_ns)))"
    last_ns=$now
    last_cpu=$cpu
done
