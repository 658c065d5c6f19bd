# Helpers of the package tests (sourced). Every wait is bounded; processes are ended only by the
# ids this test recorded when it started them.

started_pids=()
show_on_failure=() # files whose content a failure prints

fail() {
    echo "$test_name: FAILED: $*" >&2
    local f
    for f in "${show_on_failure[@]}"; do
        [ -s "$f" ] && { echo "--- $f"; cat "$f"; } >&2
    done
    exit 1
}

note() { echo "$test_name: $* (${SECONDS}s)"; }

# wait_for SECONDS WHAT PID COMMAND...: runs COMMAND until it succeeds; fails after SECONDS, or
# as soon as process PID (when not empty) has ended.
wait_for() {
    local limit=$1 what=$2 pid=$3
    shift 3
    local deadline=$((SECONDS + limit))
    until "$@"; do
        if [ -n "$pid" ] && ! kill -0 "$pid" 2>/dev/null; then
            fail "$what: the process $pid ended first"
        fi
        [ "$SECONDS" -lt "$deadline" ] || fail "$what: nothing after ${limit}s"
        sleep 0.2
    done
}

# start_recorded COMMAND...: starts COMMAND in the background and records its id in last_pid.
start_recorded() {
    "$@" &
    last_pid=$!
    started_pids+=("$last_pid")
}

# stop_recorded PID: SIGTERM, then SIGKILL if it is still there after 10 seconds.
stop_recorded() {
    local pid=$1 deadline=$((SECONDS + 10))
    kill "$pid" 2>/dev/null || return 0
    while kill -0 "$pid" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

stop_all_recorded() {
    local pid
    for pid in "${started_pids[@]}"; do stop_recorded "$pid"; done
}

# journal_has_upload FILE [PX]: the simulator's frame log shows the parameter upload (with the
# X step duration PX, five digits, when given).
journal_has_upload() {
    local px=' PX[0-9]\{5\}$'
    [ $# -lt 2 ] || px=" PX$2\$"
    [ -f "$1" ] && grep -q ' NUxxxxx$' "$1" && grep -q "$px" "$1"
}
