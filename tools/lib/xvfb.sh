# Sourced by tools/test, tools/soak and tools/bench: private X servers for headless runs.
# xvfb_start [N] starts an Xvfb on the first free display (on :N when N is given), waits until
# it accepts connections and names it in $xvfb_display (":N"); xvfb_use [N] does the same and
# exports DISPLAY. Every Xvfb started here is stopped when the script ends (tools/lib/cleanup.sh).
[ -n "${_xvfb_sourced:-}" ] && return 0
_xvfb_sourced=1
. "$(dirname "${BASH_SOURCE[0]}")/cleanup.sh"

_xvfb_dir=""
_xvfb_pids=()
xvfb_display=""

xvfb_start() {
    local number=${1:-}
    if [ -z "$_xvfb_dir" ]; then
        _xvfb_dir=$(mktemp -d)
        at_exit _xvfb_stop
    fi
    local n=${#_xvfb_pids[@]}
    local file="$_xvfb_dir/display-$n" log="$_xvfb_dir/xvfb-$n.log" fd pid
    # Xvfb writes its display number to the descriptor given with -displayfd once it accepts
    # connections. With -noreset it does not start over whenever its last client has gone: a
    # connection made while it starts over fails or stalls.
    exec {fd}>"$file"
    Xvfb ${number:+":$number"} -displayfd "$fd" -screen 0 1920x1080x24 -nolisten tcp -noreset \
        >"$log" 2>&1 &
    pid=$!
    exec {fd}>&-
    _xvfb_pids+=("$pid")
    for _ in $(seq 100); do
        [ -s "$file" ] && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if [ ! -s "$file" ]; then
        echo "${0##*/}: Xvfb${number:+ on :$number} did not start" >&2
        cat "$log" >&2
        return 1
    fi
    xvfb_display=":$(head -n1 "$file")"
}

xvfb_use() {
    xvfb_start "$@" || return 1
    export DISPLAY="$xvfb_display"
}

_xvfb_stop() {
    local pid
    for pid in "${_xvfb_pids[@]}"; do
        kill "$pid" 2>/dev/null
    done
    for pid in "${_xvfb_pids[@]}"; do
        wait "$pid" 2>/dev/null
    done
    rm -rf "$_xvfb_dir"
}
