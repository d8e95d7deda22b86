# Sourced by the JACK checks (jalv, the Standalone): a JACK server of the check's own on the
# dummy backend (no sound card), a temporary folder and home in $work, and a cleanup that stops
# the clients listed in `clients` first, then the server, each waited for, so JACK's shared
# memory is let go cleanly.
#   start_jack_server BUNDLE_FOLDER
work=$(mktemp -d)
# One server name for every run: JACK keeps a few slots for servers in shared memory and frees a
# dead server's slot only for a server of the same name.
export HOME="$work/home" JACK_DEFAULT_SERVER="mirvane-check"
mkdir -p "$HOME"
server=""
clients=()
cleanup () {
    for pid in "${clients[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${clients[@]}"; do wait "$pid" 2>/dev/null || true; done
    if [ -n "$server" ]; then
        kill "$server" 2>/dev/null || true
        wait "$server" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

start_jack_server () {
    export LV2_PATH="$1"
    if jack_lsp > /dev/null 2>&1; then
        echo "FAILED: a JACK server named $JACK_DEFAULT_SERVER is already running (another check?)"
        exit 1
    fi
    jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 > "$work/jackd.log" 2>&1 &
    server=$!
    if ! jack_wait -w -t 10 > /dev/null 2>&1; then
        echo "FAILED: the JACK server did not start"
        cat "$work/jackd.log"
        exit 1
    fi
}

# Waits up to 30 s for PORT to appear on the server; without it the check fails with REASON and
# the client's LOG_FILE.
#   wait_for_port PORT REASON LOG_FILE
wait_for_port () {
    for _ in $(seq 1 120); do
        jack_lsp 2>/dev/null | grep -qx "$1" && return 0
        sleep 0.25
    done
    echo "FAILED: $2"
    jack_lsp 2>&1 | head
    cat "$3"
    exit 1
}
