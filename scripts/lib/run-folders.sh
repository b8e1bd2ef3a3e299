# One client a folder, and the servers of a first run; sourced by scripts/run
# and by the tests of the lines it prints.

# Takes the client's working folder for this run, or prints on stderr the one
# line that says why not and returns 1. The run holds a lock on the folder's
# "client.lock" on descriptor 9 for its whole life, and so does the client it
# starts (the descriptor is inherited): a second run in the same folder would
# rotate the logs the first client still writes. The lock goes with the last
# process that holds it, so a run that was killed leaves none behind. A short
# wait lets a second player's run look at the lock (it holds it an instant).
take_client_folder() {
    local folder="$1"
    mkdir -p "$folder"
    exec 9>>"$folder/client.lock"
    if ! flock -x -w 2 9; then
        exec 9>&-
        echo "run: a client already runs in $folder: end it first (a second player: scripts/run 2)" >&2
        return 1
    fi
}

# Whether the servers that servers.pid names run. A first run writes that file
# last, once its servers listen and "server.ini" names them.
servers_up() {
    local pidfile="$1/servers.pid"
    [[ -s "$pidfile" ]] && kill -0 "$(cat "$pidfile")" 2>/dev/null
}

# Waits for the servers of a first run (its run folder, its client folder)
# while that run is still starting them: it holds its folder's lock and has
# written no "servers.pid" yet. Prints the one line that says why there are
# none and returns 1 when the first run ended without them, is not running,
# or took longer than the time given (seconds, 600 by default).
wait_for_servers() {
    local run="$1" first="$2" limit="${3:-600}" lock tries
    lock="$first/client.lock"
    for ((tries = limit * 10; tries > 0; tries--)); do
        servers_up "$run" && return 0
        [[ ! -e "$run/servers.pid" && -e "$lock" ]] || break
        # Taken at once: no first run holds its folder.
        flock -n -s "$lock" true 2>/dev/null && break
        sleep 0.1
    done
    servers_up "$run" && return 0
    echo "run: no servers are running: start scripts/run first, then scripts/run 2" >&2
    return 1
}
