#!/usr/bin/env bash
# What the running monitor costs, beside the floor: bench/floor, the leanest
# program doing the same job (5 Hz timerfd, /proc/stat kept open, the same
# bars and readouts, an MIT-SHM image of which only changed bands go out).
# Every program runs alone under a private Xvfb, warms up, then a window of
# wall time is measured from /proc: the process's CPU in ms per minute, the X
# server's CPU over the same window, wake-ups (context switches per second
# over all threads), RSS and its peak. Runs are interleaved, program after
# program, for a number of rounds; the table gives each round's figures and
# their median, and the monitor's ratios to the floor with their marks.
#
# The monitor unseen: in one run of its own, the monitor's window of wall
# time seen, then as long with the screen saver on (xset s activate), when
# the program paints as ever and sends the X server nothing; beside an idle
# X server with no client over the same window.
#
# A processor count other than "real" runs each program in a private mount
# namespace where /proc/stat is a fake of that many processors, whose loads
# keep changing (fake-proc-stat); "real" reads this machine's. First pixels:
# the time from start to the first picture in the window (first-pixels),
# median of several starts, on this machine's /proc/stat.
#
# Usage: bench/cost/cost.sh [-d SECONDS] [-w SECONDS] [-r ROUNDS] [-c COUNTS]
#                           [-f STARTS] [-b BEFORE] [-S MACHINE] [-P PEERS] [PROGRAM]
#   -d  measured window of each run, default 60
#   -w  warm-up before it, default 5
#   -r  rounds, default 3
#   -c  processor counts, default "15 256"; "real" is this machine's /proc/stat
#   -f  starts for first pixels, default 5 (0: none)
#   -b  an earlier build of the monitor, measured beside it (the figures before)
#   -S  also the monitor reading a chip through libsensors, on this machine of
#       the fake hardware-monitor trees (fake-chip-host), e.g. "Intel desktop"
#   -P  peers measured too, of "conky-1 conky-0.2 xosview" (installed apart)
#   The libsensors and peer rows run at the first processor count only.
#   PROGRAM defaults to build/release/bin/sorvane of this tree; bench/floor and
#   the helpers come from the same build folder.
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
DURATION=60
WARMUP=5
ROUNDS=3
COUNTS="15 256"
STARTS=5
BEFORE=""
MACHINE=""
PEERS=""
usage() {
    echo "usage: $0 [-d SECONDS] [-w SECONDS] [-r ROUNDS] [-c COUNTS] [-f STARTS] [-b BEFORE]" \
         "[-S MACHINE] [-P PEERS] [PROGRAM]" >&2
    exit 2
}
while getopts d:w:r:c:f:b:S:P: option; do
    case $option in
    d) DURATION=$OPTARG ;;
    w) WARMUP=$OPTARG ;;
    r) ROUNDS=$OPTARG ;;
    c) COUNTS=$OPTARG ;;
    f) STARTS=$OPTARG ;;
    b) BEFORE=$OPTARG ;;
    S) MACHINE=$OPTARG ;;
    P) PEERS=$OPTARG ;;
    *) usage ;;
    esac
done
shift $((OPTIND - 1))
[ $# -le 1 ] || usage
case "$DURATION$WARMUP$ROUNDS$STARTS" in *[!0-9]*) usage ;; esac
[ "$DURATION" -gt 0 ] && [ "$ROUNDS" -gt 0 ] || usage
for count in $COUNTS; do
    case $count in real) ;; *[!0-9]* | "") usage ;; *) [ "$count" -ge 1 ] && [ "$count" -le 1024 ] || usage ;; esac
done
PROGRAM=$(realpath "${1:-$HERE/../../build/release/bin/sorvane}")
BIN=$(dirname "$PROGRAM")
FLOOR=$BIN/floor
[ -z "$BEFORE" ] || BEFORE=$(realpath "$BEFORE")

. "$HERE/run-under-xvfb.sh"

for tool in "$PROGRAM" "$FLOOR" "$BIN/fake-proc-stat" "$BIN/first-pixels" ${BEFORE:+"$BEFORE"} \
    ${MACHINE:+"$BIN/fake-chip-host"}; do
    [ -x "$tool" ] || { log "no executable at $tool: build the tree first (scripts/build.sh release)"; exit 1; }
done
FACE=$(fc-match -f '%{file}' 'Liberation Sans:weight=regular:slant=roman')
[ -f "$FACE" ] || { log "no face file found for Liberation Sans"; exit 1; }
# The values both programs show: a report the monitor reads as a file, and the
# floor reads once.
REPORT=$WORK/report
printf 'lm78 0\nIN0: 112\nIN1: 112\nIN2: 206\nIN3: 187\nIN4: 198\nIN5: 37\nIN6: 45\nIN7: 125\nIN8: 150\nTEMP0: 40\nTEMP1: 35\nTEMP2: 48\nFAN0: 208\nFAN1: 225\nFAN2: 255\n' >"$REPORT"

# Root may make a mount namespace as it is; anyone else as root of a new user
# namespace.
if [ "$(id -u)" = 0 ]; then UNSHARE=(unshare -m); else UNSHARE=(unshare -rm); fi

# The programs, by label: the command, and whether the measured process is
# the started one's child (the fake chip's host runs the monitor as one).
# Rows in ONCE (the chip through libsensors, the peers) do not depend on the
# processor count and are measured at the first count only.
declare -A COMMAND CHILD ONCE
LABELS=()
add() { LABELS+=("$1"); COMMAND[$1]=$2; CHILD[$1]=${3:-0}; ONCE[$1]=${4:-0}; }
add "floor, empty ticks" "$(printf '%q ' "$FLOOR" -m empty "$FACE" "$REPORT")"
add "floor, parse only" "$(printf '%q ' "$FLOOR" -m parse "$FACE" "$REPORT")"
add floor "$(printf '%q ' "$FLOOR" "$FACE" "$REPORT")"
add sorvane "$(printf '%q ' env LM78_SOURCE="file:$REPORT" "$PROGRAM")"
[ -z "$BEFORE" ] || add "sorvane before" "$(printf '%q ' env LM78_SOURCE="file:$REPORT" "$BEFORE")"
[ -z "$MACHINE" ] ||
    add "sorvane, libsensors" \
        "$(printf '%q ' env LM78_SOURCE=auto "$BIN/fake-chip-host" --machine "$MACHINE" "$PROGRAM")" 1 1

conky_config() { # conky_config INTERVAL FILE: one bar per processor and the nine readings
    local bars="" i
    for ((i = 1; i <= $(nproc); i++)); do bars+="\${cpubar cpu$i 14,12}"; done
    cat >"$2" <<EOF
conky.config = { out_to_x = true, out_to_console = false, background = false, own_window = true,
    own_window_type = 'normal', double_buffer = true, update_interval = $1,
    cpu_avg_samples = 1, use_xft = false, font = 'fixed', alignment = 'top_left',
    minimum_width = 215, maximum_width = 215, minimum_height = 47 }
conky.text = [[
$bars
\${hwmon 0 temp 1} \${hwmon 0 temp 2} \${hwmon 0 temp 3} \${hwmon 0 fan 1} \${hwmon 0 fan 2}
\${hwmon 0 in 0} \${hwmon 0 in 1} \${hwmon 0 in 2} \${hwmon 0 in 3}
]]
EOF
}
for peer in $PEERS; do
    case $peer in
    conky-1 | conky-0.2)
        conky_config "${peer#conky-}" "$WORK/$peer.conf"
        add "$peer" "conky -c $WORK/$peer.conf" 0 1 ;;
    xosview) add xosview "xosview" 0 1 ;;
    *) log "unknown peer $peer"; exit 2 ;;
    esac
    command -v "${peer%%-*}" >/dev/null || { log "$peer is not installed"; exit 1; }
done

# fake_proc_stat COUNT: starts the fake for COUNT processors; FAKE names its file.
FAKE_PID=""
fake_proc_stat() {
    FAKE=$WORK/stat-$1
    "$BIN/fake-proc-stat" "$1" "$FAKE" &
    FAKE_PID=$!
    EXTRA_PIDS+=("$FAKE_PID")
    local i
    for i in $(seq 1 50); do [ -s "$FAKE" ] && return; sleep 0.1; done
    log "fake-proc-stat wrote nothing"; exit 1
}

# The command of a label, for a processor count: a fake /proc/stat is bound
# over the real one in a mount namespace of the program's own.
command_for() {
    local command=${COMMAND[$1]}
    [ "$2" = real ] && { echo "$command"; return; }
    echo "$(printf '%q ' "${UNSHARE[@]}" sh -c 'mount --bind "$0" /proc/stat && exec "$@"' "$FAKE") $command"
}

# The pid to measure: the started one, or its first child.
measured_pid() {
    local i child
    [ "$2" = 1 ] || { echo "$1"; return; }
    for i in $(seq 1 50); do
        child=$(cat "/proc/$1/task/$1/children" 2>/dev/null)
        [ -n "$child" ] && { echo "${child%% *}"; return; }
        sleep 0.1
    done
    echo "$1"
}

RESULTS=$WORK/results
: >"$RESULTS"
THREADS=$WORK/threads

# sample PID: the wall clock, the process's CPU and the X server's, in ns.
sample() { echo "$(now_ns) $(sched_ns "$1") $(sched_ns "$XVFB_PID")"; }

# record COUNT LABEL ROUND BEFORE AFTER: a line of results for the window
# between two samples, without wake-ups or memory.
record() {
    local b a
    read -r -a b <<<"$4"
    read -r -a a <<<"$5"
    printf '%s\t%s\t%s\t%s\t%s\t-\t-\t-\n' "$1" "$2" "$3" \
        "$(per_minute $((a[1] - b[1])) $((a[0] - b[0])))" \
        "$(per_minute $((a[2] - b[2])) $((a[0] - b[0])))" >>"$RESULTS"
}

# measure_unseen COUNT ROUND: the monitor seen, then unseen, in one run; and
# the idle server.
measure_unseen() {
    local count=$1 round=$2 seen seen_end unseen after
    start_xvfb
    eval "start_command $(command_for sorvane "$count")"
    start_watchdog $((WARMUP + 2 * DURATION + 60))
    log "$count processors, sorvane seen then unseen, round $round: ${WARMUP}s warm-up, 2 x ${DURATION}s"
    run_for "$WARMUP"
    seen=$(sample "$PROGRAM_PID")
    run_for "$DURATION"
    seen_end=$(sample "$PROGRAM_PID")
    DISPLAY=$DISPLAY_NAME xset s activate
    # The window starts once the server has blanked the screen.
    run_for 1
    unseen=$(sample "$PROGRAM_PID")
    run_for "$DURATION"
    after=$(sample "$PROGRAM_PID")
    DISPLAY=$DISPLAY_NAME xset s reset
    record "$count" "sorvane, seen" "$round" "$seen" "$seen_end"
    record "$count" "sorvane, unseen" "$round" "$unseen" "$after"
    stop_run
    start_xvfb
    PROGRAM_PID=$XVFB_PID
    seen=$(sample "$XVFB_PID")
    run_for "$DURATION"
    record "$count" "X server alone" "$round" "$seen" "$(sample "$XVFB_PID")"
    PROGRAM_PID=""
    stop_run
}

# measure COUNT LABEL ROUND: one run; a line of results, tab-separated.
measure() {
    local count=$1 label=$2 round=$3 pid t0 c0 x0 s0 t1 c1 x1 s1 wall
    start_xvfb
    eval "start_command $(command_for "$label" "$count")"
    start_watchdog $((WARMUP + DURATION + 60))
    log "$count processors, $label, round $round: ${WARMUP}s warm-up, ${DURATION}s window"
    run_for "$WARMUP"
    pid=$(measured_pid "$PROGRAM_PID" "${CHILD[$label]}")
    t0=$(now_ns); c0=$(sched_ns "$pid"); x0=$(sched_ns "$XVFB_PID"); s0=$(switches "$pid")
    [ "$label" = sorvane ] && thread_switches "$pid" >"$THREADS.0"
    run_for "$DURATION"
    c1=$(sched_ns "$pid"); x1=$(sched_ns "$XVFB_PID"); s1=$(switches "$pid"); t1=$(now_ns)
    [ "$label" = sorvane ] && thread_switches "$pid" >"$THREADS.1"
    wall=$((t1 - t0))
    printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$count" "$label" "$round" \
        "$(per_minute $((c1 - c0)) $wall)" "$(per_minute $((x1 - x0)) $wall)" \
        "$(awk -v d=$((s1 - s0)) -v w=$wall 'BEGIN { printf "%.2f", d * 1e9 / w }')" \
        "$(mib "$(field_kb "$pid" status VmRSS)")" "$(mib "$(field_kb "$pid" status VmHWM)")" \
        >>"$RESULTS"
    stop_run
}

thread_switches() { # one line per thread: tid name voluntary involuntary
    local task name
    for task in /proc/"$1"/task/*; do
        read -r name 2>/dev/null <"$task/comm" || continue
        echo "${task##*/} $name $(field_kb "${task#/proc/}" status voluntary_ctxt_switches)" \
             "$(field_kb "${task#/proc/}" status nonvoluntary_ctxt_switches)"
    done
}

FIRST=$WORK/first
: >"$FIRST"
first_pixels() { # the starts of every program with a window, interleaved
    local start label line
    start_xvfb
    for ((start = 1; start <= STARTS; start++)); do
        for label in "${LABELS[@]}"; do
            # The libsensors row starts the same program.
            case $label in *ticks | *only | *libsensors) continue ;; esac
            line=$(eval "env DISPLAY=$DISPLAY_NAME HOME=$WORK/home XDG_CONFIG_HOME=$WORK/home/.config \
                TMPDIR=$WORK/tmp XDG_RUNTIME_DIR=$WORK/runtime $BIN/first-pixels ${COMMAND[$label]}" \
                </dev/null 2>>"$WORK/first.log") && printf '%s\t%s\n' "$label" "$line" >>"$FIRST"
        done
    done
    stop_run
}

LOAD_START=$(cut -d' ' -f1-3 /proc/loadavg)
mkdir -p "$WORK/home/.config" "$WORK/tmp"
mkdir -m 700 "$WORK/runtime"
[ "$STARTS" -gt 0 ] && first_pixels
FIRST_COUNT=${COUNTS%% *}
for count in $COUNTS; do
    [ "$count" = real ] || fake_proc_stat "$count"
    for ((round = 1; round <= ROUNDS; round++)); do
        for label in "${LABELS[@]}"; do
            [ "${ONCE[$label]}" = 1 ] && [ "$count" != "$FIRST_COUNT" ] && continue
            measure "$count" "$label" "$round"
        done
        measure_unseen "$count" "$round"
    done
    [ -z "$FAKE_PID" ] || { stop_pid "$FAKE_PID"; FAKE_PID=""; }
done

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else if (NR % 2) print v[(NR + 1) / 2]; else printf "%.2f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
column_of() { awk -F'\t' -v c="$1" -v l="$2" -v k="$3" '$1 == c && $2 == l { print $k }' "$RESULTS"; }

echo "$(date -u '+%Y-%m-%d %H:%M UTC'); $(nproc) processors here; ${ROUNDS} rounds of ${DURATION}s" \
     "after ${WARMUP}s warm-up; load average at start $LOAD_START, at end $(cut -d' ' -f1-3 /proc/loadavg)"
echo "program $PROGRAM${BEFORE:+, before $BEFORE}; readings from a report file${MACHINE:+ (libsensors row: fake $MACHINE)}"
echo
echo "| processors | program | CPU ms/min, each round | CPU median | X server ms/min median | wake-ups/s median | RSS MiB (peak) | first pixels ms median |"
echo "|---|---|---|---:|---:|---:|---:|---:|"
for count in $COUNTS; do
    for label in "${LABELS[@]}" "sorvane, seen" "sorvane, unseen" "X server alone"; do
        [ "${ONCE[$label]:-0}" = 1 ] && [ "$count" != "$FIRST_COUNT" ] && continue
        rounds=$(column_of "$count" "$label" 4 | paste -sd' ')
        first=$(awk -F'\t' -v l="$label" '$1 == l { split($2, t, " "); print t[2] }' "$FIRST" | median)
        case $label in *ticks | *only) xserver="-" ;; *) xserver=$(column_of "$count" "$label" 5 | median) ;; esac
        case $label in
        "sorvane, "* | "X server alone")
            cpu=$(column_of "$count" "$label" 4 | median)
            [ "$label" = "X server alone" ] && rounds="-" && cpu="-"
            echo "| $count | $label | $rounds | $cpu | $xserver | - | - | - |" ;;
        *)
            echo "| $count | $label | $rounds | $(column_of "$count" "$label" 4 | median) | $xserver |" \
                 "$(column_of "$count" "$label" 6 | median) | $(column_of "$count" "$label" 7 | median)" \
                 "($(column_of "$count" "$label" 8 | median)) | $first |" ;;
        esac
    done
done
echo
# The marks: at most 1.1 times the floor's CPU, no more X server time than it
# takes, five wake-ups a second (the tick's own; the window's edges cost a
# few hundredths). Each round's ratio pairs runs of one round.
for count in $COUNTS; do
    for program in sorvane ${BEFORE:+"sorvane before"}; do
        awk -F'\t' -v c="$count" -v p="$program" '
            function order(a, n,   i, j, t) {
                for (i = 2; i <= n; i++)
                    for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
            }
            $1 == c && $2 == "floor" { fc[$3] = $4; fx[$3] = $5 }
            $1 == c && $2 == p { pc[$3] = $4; px[$3] = $5; pw[$3] = $6 }
            END {
                for (r in pc) if (r in fc && fc[r] > 0 && fx[r] > 0) {
                    n++; cr[n] = pc[r] / fc[r]; xr[n] = px[r] / fx[r]; w[n] = pw[r] }
                if (n == 0) exit
                order(cr, n); order(xr, n); order(w, n)
                m = int((n + 1) / 2)
                printf "%s processors, %s: CPU %.2fx the floor (rounds %.2f to %.2f; mark 1.10: %s), ", c, p, cr[m], cr[1], cr[n], cr[m] <= 1.1 ? "met" : "not met"
                printf "X server %.2fx (rounds %.2f to %.2f; mark 1.00: %s), ", xr[m], xr[1], xr[n], xr[m] <= 1.0 ? "met" : "not met"
                printf "%.2f wake-ups/s (mark 5, within a twentieth: %s)\n", w[m], w[m] <= 5.25 ? "met" : "not met"
            }' "$RESULTS"
    done
done
# Unseen, the X server takes no more than with no client at all (within a
# millisecond a minute, what a 60 s window can tell), and the program at most
# 0.85 times its CPU seen: the present's share, the image requests and their
# flush, is gone.
for count in $COUNTS; do
    awk -F'\t' -v c="$count" '
        function order(a, n,   i, j, t) {
            for (i = 2; i <= n; i++)
                for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
        }
        $1 == c && $2 == "sorvane, seen" { sc[$3] = $4; sx[$3] = $5 }
        $1 == c && $2 == "sorvane, unseen" { uc[$3] = $4; ux[$3] = $5 }
        $1 == c && $2 == "X server alone" { ix[$3] = $5 }
        END {
            for (r in uc) if (r in sc && r in ix && sc[r] > 0) {
                n++; cr[n] = uc[r] / sc[r]; xd[n] = ux[r] - ix[r]; xs[n] = sx[r] - ix[r] }
            if (n == 0) exit
            order(cr, n); order(xd, n); order(xs, n)
            m = int((n + 1) / 2)
            printf "%s processors, unseen: CPU %.2fx seen (rounds %.2f to %.2f; mark 0.85: %s), ", c, cr[m], cr[1], cr[n], cr[m] <= 0.85 ? "met" : "not met"
            printf "X server %+.1f ms/min beside an idle one (seen %+.1f; mark 0, within 1: %s)\n", xd[m], xs[m], xd[m] <= 1 ? "met" : "not met"
        }' "$RESULTS"
done
if [ -s "$THREADS.1" ]; then
    echo
    echo "The monitor's wake-ups by thread, last run:"
    awk -v w="$DURATION" 'NR == FNR { v[$1] = $3; n[$1] = $4; next }
        { printf "  thread %-8s %-16s %6.2f/s voluntary, %5.2f/s involuntary\n", $1, $2,
              ($3 - v[$1]) / w, ($4 - n[$1]) / w }' "$THREADS.0" "$THREADS.1"
fi
