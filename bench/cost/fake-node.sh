# Shared by bench/cost's scripts (sourced, not run): fake machines' node_exporters
# on free loopback ports, and the monitor of the fake machine itself. The
# caller has sourced run-under-xvfb.sh and sets BIN (the build's bin folder),
# EXPORTER, MACHINE, STAT (the fake /proc/stat) and PROGRAM (the monitor).

# A port nothing listens on now.
free_port() {
    python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# One more of the fake machine's node_exporters; NODE_PID is its host,
# EXPORTER_PID the exporter itself, NODE_KEY its address, and each goes on the
# lists of all. Their input is a FIFO this script keeps open, as the host ends
# its program at the end of its input.
NODE_PID="" EXPORTER_PID="" NODE_KEY=""
NODE_PIDS=() EXPORTER_PIDS=() NODE_KEYS=()
start_node() {
    local port i
    port=$(free_port)
    NODE_KEY=127.0.0.1:$port
    if [ ! -p "$WORK/node-in" ]; then
        mkfifo "$WORK/node-in"
        exec 5<>"$WORK/node-in"
    fi
    "$BIN/fake-chip-host" --machine "$MACHINE" --proc-stat "$STAT" "$EXPORTER" \
        --web.listen-address="$NODE_KEY" <&5 >"$WORK/node.log" 2>&1 &
    NODE_PID=$!
    EXTRA_PIDS+=("$NODE_PID")
    for i in $(seq 1 100); do
        curl -s -o /dev/null "http://$NODE_KEY/metrics" && break
        sleep 0.1
    done
    EXPORTER_PID=$(cut -d' ' -f1 "/proc/$NODE_PID/task/$NODE_PID/children" 2>/dev/null)
    [ -n "$EXPORTER_PID" ] || { log "node_exporter did not start:"; cat "$WORK/node.log" >&2; exit 1; }
    NODE_PIDS+=("$NODE_PID")
    EXPORTER_PIDS+=("$EXPORTER_PID")
    NODE_KEYS+=("$NODE_KEY")
}

# Ends every node started, by its host's pid.
stop_nodes() {
    local pid
    for pid in "${NODE_PIDS[@]}"; do stop_extra "$pid"; done
    if [ -p "$WORK/node-in" ]; then
        exec 5>&-
        rm -f "$WORK/node-in"
    fi
    NODE_PID="" EXPORTER_PID="" NODE_KEY=""
    NODE_PIDS=() EXPORTER_PIDS=() NODE_KEYS=()
}

# The monitor of the fake machine itself, its chips through libsensors, on a
# private Xvfb of its own, to run beside what is measured: LOCAL_HOST is its
# host, LOCAL_XVFB its server, both on the list of all.
LOCAL_HOST="" LOCAL_XVFB=""
start_local_monitor() {
    start_xvfb
    start_command env LM78_SOURCE=auto "$BIN/fake-chip-host" --machine "$MACHINE" \
        --proc-stat "$STAT" "$PROGRAM"
    LOCAL_HOST=$PROGRAM_PID LOCAL_XVFB=$XVFB_PID
    EXTRA_PIDS+=("$LOCAL_HOST" "$LOCAL_XVFB")
}

# The pid of that monitor, the host's child; fails when it did not start.
local_monitor_pid() {
    local pid
    pid=$(cut -d' ' -f1 "/proc/$LOCAL_HOST/task/$LOCAL_HOST/children" 2>/dev/null)
    [ -n "$pid" ] || { log "the local monitor did not start:"; cat "$WORK/program.log" >&2; exit 1; }
    echo "$pid"
}

# Fails unless that monitor, by its pid, ran through what was measured.
local_monitor_ran() {
    alive "$1" || { log "the local monitor ended early:"; cat "$WORK/program.log" >&2; exit 1; }
}

stop_local_monitor() {
    stop_extra "$LOCAL_HOST"
    stop_extra "$LOCAL_XVFB"
    LOCAL_HOST="" LOCAL_XVFB=""
}
