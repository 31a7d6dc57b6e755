# Sourced by the tools: one EXIT trap for the whole script. at_exit COMMAND [ARG]... adds a
# step to it; at the end the steps run last first, each to its end even where one fails, and
# the script then ends with the status of its work, never with that of a step (a child that
# dies of the SIGTERM a step sends it does not turn a clean run into a failure). SIGINT,
# SIGTERM and SIGHUP end the script through the same steps.
[ -n "${_cleanup_sourced:-}" ] && return 0
_cleanup_sourced=1
_cleanup_steps=()

at_exit() {
    _cleanup_steps+=("$(printf '%q ' "$@")")
}

_cleanup_run() {
    local status=$? i
    set +e
    trap - EXIT INT TERM HUP
    for ((i = ${#_cleanup_steps[@]} - 1; i >= 0; i--)); do
        eval "${_cleanup_steps[i]}"
    done
    exit "$status"
}
trap _cleanup_run EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP
