# Shared by bench/cost and bench/soak (sourced, not run): a private Xvfb, the
# monitor started on it, readings from /proc, and the cleanup that ends both by
# their pids, also when the script fails or is interrupted.
#
# The caller sets PROGRAM and SOURCE, calls start_xvfb and start_program (or
# start_command for another program), and reads XVFB_PID and PROGRAM_PID.
# Every wait here is bounded.

TICK=$(getconf CLK_TCK)
WORK=$(mktemp -d "${TMPDIR:-/tmp}/sorvane-bench.XXXXXX")
XVFB_PID=""
PROGRAM_PID=""
WATCHDOG_PID=""

log() { printf '%s\n' "$*" >&2; }

# Ends one process we started: TERM, up to two seconds, then KILL.
stop_pid() {
    local pid=$1 i
    [ -n "$pid" ] || return 0
    kill -TERM "$pid" 2>/dev/null || return 0
    for i in $(seq 1 20); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
}

# Ends what one run started: the watchdog, the program, the server.
stop_run() {
    [ -n "$WATCHDOG_PID" ] && kill "$WATCHDOG_PID" 2>/dev/null
    stop_pid "$PROGRAM_PID"
    stop_pid "$XVFB_PID"
    WATCHDOG_PID="" PROGRAM_PID="" XVFB_PID=""
}

# A caller's own processes to end with the rest, by pid.
EXTRA_PIDS=()

# Ends one of the caller's own processes and takes it off the list, so that
# the cleanup never signals a number the system may have given to another
# process since.
stop_extra() {
    local pid=$1 p kept=()
    stop_pid "$pid"
    for p in "${EXTRA_PIDS[@]}"; do [ "$p" = "$pid" ] || kept+=("$p"); done
    EXTRA_PIDS=("${kept[@]}")
}

cleanup() {
    trap - EXIT INT TERM HUP
    stop_run
    local pid
    for pid in "${EXTRA_PIDS[@]}"; do stop_pid "$pid"; done
    rm -rf "$WORK"
}
trap cleanup EXIT
trap 'log "interrupted"; exit 130' INT TERM HUP

# Xvfb picks a free display number itself and writes it to the given fd. Its
# root is black, so that a window shows a picture only once it is drawn.
start_xvfb() {
    local i number=""
    command -v Xvfb >/dev/null || { log "Xvfb is missing: install xvfb (scripts/setup.sh)"; exit 1; }
    rm -f "$WORK/display"
    Xvfb -displayfd 3 -br -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$WORK/display" \
        >"$WORK/xvfb.log" 2>&1 &
    XVFB_PID=$!
    for i in $(seq 1 100); do
        read -r number 2>/dev/null <"$WORK/display"
        [ -n "$number" ] && break
        kill -0 "$XVFB_PID" 2>/dev/null || break
        sleep 0.1
    done
    if [ -z "$number" ]; then
        log "Xvfb did not start:"; cat "$WORK/xvfb.log" >&2; exit 1
    fi
    DISPLAY_NAME=":$number"
}

# The monitor with a private home, settings folder and folders for its locks
# and sockets, so nothing of the user's is read or written, and a copy the
# user runs neither takes the measured start for a second one nor holds the
# sensor device.
start_program() {
    [ -x "$PROGRAM" ] || { log "no executable at $PROGRAM: build it first (scripts/build.sh release)"; exit 1; }
    start_command env LM78_SOURCE="$SOURCE" "$PROGRAM"
}

# Any command, with the same private folders, on the server started last. Its
# input is a FIFO it holds open both ways, so it never ends: a program that
# reads commands there (the fake chip's host) waits instead of quitting.
start_command() {
    mkdir -p "$WORK/home/.config" "$WORK/tmp"
    [ -d "$WORK/runtime" ] || mkdir -m 700 "$WORK/runtime"
    [ -p "$WORK/input" ] || mkfifo "$WORK/input"
    env DISPLAY="$DISPLAY_NAME" HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/.config" \
        TMPDIR="$WORK/tmp" XDG_RUNTIME_DIR="$WORK/runtime" "$@" <>"$WORK/input" \
        >"$WORK/program.log" 2>&1 &
    PROGRAM_PID=$!
}

alive() { kill -0 "$1" 2>/dev/null; }

# Should this script itself be killed outright, a process of its own ends the
# program, the server and any other pids given after the seconds, by their
# pids.
start_watchdog() {
    local seconds=$1
    shift
    (
        sleep "$seconds" &
        sleeper=$!
        trap 'kill "$sleeper" 2>/dev/null; exit 0' TERM
        wait "$sleeper"
        kill -KILL "$PROGRAM_PID" "$XVFB_PID" "$@" 2>/dev/null
    ) &
    WATCHDOG_PID=$!
}

# utime + stime of the whole process (exited threads included), in ms.
cpu_ms() {
    local rest
    read -r rest 2>/dev/null <"/proc/$1/stat" || { echo 0; return; }
    rest=${rest##*) }
    set -- $rest
    echo $(( (${12} + ${13}) * 1000 / TICK ))
}

# Time on a processor summed over the live threads, in ns: finer than ticks.
sched_ns() {
    local sum=0 f on rest
    for f in /proc/"$1"/task/*/schedstat; do
        read -r on rest 2>/dev/null <"$f" && sum=$((sum + on))
    done
    echo "$sum"
}

# Voluntary and involuntary context switches summed over the live threads.
switches() {
    local sum=0 f key value
    for f in /proc/"$1"/task/*/status; do
        while read -r key value; do
            case $key in
            voluntary_ctxt_switches: | nonvoluntary_ctxt_switches:) sum=$((sum + value)) ;;
            esac
        done 2>/dev/null <"$f"
    done
    echo "$sum"
}

# A field of /proc/PID/status or /proc/PID/smaps_rollup, in kB.
field_kb() {
    local key value rest
    while read -r key value rest; do
        [ "$key" = "$3:" ] && { echo "$value"; return; }
    done 2>/dev/null <"/proc/$1/$2"
    echo 0
}

now_ns() { date +%s%N; }

# ns of CPU over ns of wall time, as ms per minute.
per_minute() { awk -v c="$1" -v w="$2" 'BEGIN { printf "%.1f", c / 1e6 * 60e9 / w }'; }

mib() { awk -v k="$1" 'BEGIN { printf "%.2f", k / 1024 }'; }

# Sleeps until the program has run for the given seconds; fails if it ends.
run_for() {
    local until=$(( $(now_ns) + $1 * 1000000000 ))
    while [ "$(now_ns)" -lt "$until" ]; do
        alive "$PROGRAM_PID" || { log "the program ended early:"; cat "$WORK/program.log" >&2; exit 1; }
        sleep 0.5
    done
}
