# Why a run of scripts/run ended early, in one line; sourced by scripts/run
# and by the tests of the lines it prints. Reads the run's settings:
#   logs        the client's log folder
#   mark        a file made as the client started: older logs are an
#               earlier run's
#   client      the client's working folder ("join-missing" there: the
#               join did not come in time)
#   online_age  the age the run joins
#   private     1 when the run has its own X server (and its time limit)

# Whether a log was written by this run.
fresh() { [[ -f "$1" && "$1" -nt "$mark" ]]; }

# Prints on stderr the one line that says why the run did not do its job and
# returns 1; returns 0 when it did. The argument is the client's exit
# status (0 when not given): 1 is a client that said why itself (a refused
# log-in, a start-up failure), any other failure gets a line here.
run_ended_early() {
    local status="${1:-0}"
    if fresh "$logs/patcher.0.log" && grep -q "Patch Killed by Error" "$logs/patcher.0.log"; then
        echo "run: the update failed: $(grep -E "Network Error|Failed" "$logs/patcher.0.log" |
            head -n1 | sed -E 's/^[ \t]+//')" >&2
    elif fresh "$logs/network.0.log" && grep -q "ERR: Failed\|ERR: LinkToAge failed" "$logs/network.0.log"; then
        echo "run: the join failed: $(grep -E "ERR: (Failed|LinkToAge failed)" "$logs/network.0.log" |
            head -n1 | sed -E 's/^.*ERR: //')" >&2
    elif ((private)) && [[ -f "$client/join-missing" ]]; then
        echo "run: the client did not join the online age $online_age within 180 s" >&2
    elif fresh "$logs/network.0.log" && grep -q "ERR: .*; the network is off$" "$logs/network.0.log"; then
        echo "run: a server connection was lost: $(grep -E "ERR: .*; the network is off$" \
            "$logs/network.0.log" | head -n1 | sed -E 's/^.*ERR: //; s/; the network is off$//')" >&2
    elif ((status == 1)); then
        : # the client's own line said why
    elif ((status != 0)); then
        echo "run: the client ended with status $status" >&2
    else
        return 0
    fi
    return 1
}
