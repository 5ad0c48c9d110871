#!/usr/bin/env bash
# What the running monitor costs: runs it under a private Xvfb, lets it warm
# up, then measures a window of wall time from /proc and prints
#   the process's CPU in ms per minute (ticks and on-CPU time),
#   the X server's CPU in ms per minute over the same window,
#   RSS and PSS at the end, threads, and context switches per second summed
#   over all threads (the wake-ups), with each thread's share.
#
# Usage: bench/cost/cost.sh [-d SECONDS] [-w SECONDS] [-s SOURCE] [PROGRAM]
#   -d  measured window, default 60
#   -w  warm-up before it, default 5
#   -s  LM78_SOURCE for the program, default simulated (auto, file:PATH, ...)
#   PROGRAM defaults to build/release/bin/sorvane of this tree.
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
DURATION=60
WARMUP=5
SOURCE=simulated
usage() { echo "usage: $0 [-d SECONDS] [-w SECONDS] [-s SOURCE] [PROGRAM]" >&2; exit 2; }
while getopts d:w:s: option; do
    case $option in
    d) DURATION=$OPTARG ;;
    w) WARMUP=$OPTARG ;;
    s) SOURCE=$OPTARG ;;
    *) usage ;;
    esac
done
shift $((OPTIND - 1))
[ $# -le 1 ] || usage
case "$DURATION$WARMUP" in *[!0-9]*) usage ;; esac
[ "$DURATION" -gt 0 ] || usage
PROGRAM=${1:-$HERE/../../build/release/bin/sorvane}

. "$HERE/run-under-xvfb.sh"

thread_switches() {   # one line per thread: tid name voluntary involuntary
    local task name v n
    for task in /proc/"$1"/task/*; do
        read -r name 2>/dev/null <"$task/comm" || continue
        v=$(field_kb "${task#/proc/}" status voluntary_ctxt_switches)
        n=$(field_kb "${task#/proc/}" status nonvoluntary_ctxt_switches)
        echo "${task##*/} $name $v $n"
    done
}

start_xvfb
start_program
start_watchdog $((WARMUP + DURATION + 60))
log "measuring $PROGRAM (LM78_SOURCE=$SOURCE) on $DISPLAY_NAME: ${WARMUP}s warm-up, ${DURATION}s window"
run_for "$WARMUP"

t0=$(now_ns)
c0=$(cpu_ms "$PROGRAM_PID"); n0=$(sched_ns "$PROGRAM_PID")
s0=$(switches "$PROGRAM_PID")
xc0=$(cpu_ms "$XVFB_PID"); xn0=$(sched_ns "$XVFB_PID")
thread_switches "$PROGRAM_PID" >"$WORK/threads0"
run_for "$DURATION"
c1=$(cpu_ms "$PROGRAM_PID"); n1=$(sched_ns "$PROGRAM_PID")
s1=$(switches "$PROGRAM_PID")
xc1=$(cpu_ms "$XVFB_PID"); xn1=$(sched_ns "$XVFB_PID")
t1=$(now_ns)
thread_switches "$PROGRAM_PID" >"$WORK/threads1"
wall=$((t1 - t0))

echo "program       $PROGRAM (LM78_SOURCE=$SOURCE)"
echo "window        $(awk -v w=$wall 'BEGIN { printf "%.1f", w / 1e9 }') s after ${WARMUP} s warm-up"
echo "CPU           $(per_minute $(( (c1 - c0) * 1000000 )) $wall) ms/min by ticks," \
     "$(per_minute $((n1 - n0)) $wall) ms/min on-CPU"
echo "X server CPU  $(per_minute $(( (xc1 - xc0) * 1000000 )) $wall) ms/min by ticks," \
     "$(per_minute $((xn1 - xn0)) $wall) ms/min on-CPU"
echo "RSS           $(mib "$(field_kb "$PROGRAM_PID" status VmRSS)") MiB" \
     "(peak $(mib "$(field_kb "$PROGRAM_PID" status VmHWM)") MiB)"
echo "PSS           $(mib "$(field_kb "$PROGRAM_PID" smaps_rollup Pss)") MiB" \
     "(anonymous $(mib "$(field_kb "$PROGRAM_PID" smaps_rollup Pss_Anon)") MiB)"
echo "threads       $(field_kb "$PROGRAM_PID" status Threads)"
echo "wake-ups      $(awk -v d=$((s1 - s0)) -v w=$wall 'BEGIN { printf "%.2f", d * 1e9 / w }')" \
     "context switches/s over all threads"
# Each thread's switches per second, voluntary + involuntary.
awk -v w=$wall 'NR == FNR { v[$1] = $3; n[$1] = $4; next }
    { printf "  thread %-8s %-16s %6.2f/s voluntary, %5.2f/s involuntary\n", $1, $2,
          ($3 - v[$1]) * 1e9 / w, ($4 - n[$1]) * 1e9 / w }' "$WORK/threads0" "$WORK/threads1"
