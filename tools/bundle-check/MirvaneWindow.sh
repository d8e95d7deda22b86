# Sourced by the checks that drive a Mirvane window with xdotool: `window` becomes the id of the
# first window named "Mirvane" to appear within 20 s; without one the check fails, showing the log.
#   wait_for_mirvane_window WHO LOG_FILE
wait_for_mirvane_window () {
    window=""
    for _ in $(seq 1 80); do
        window=$(xdotool search --name '^Mirvane$' 2>/dev/null | head -1 || true)
        [ -n "$window" ] && return 0
        sleep 0.25
    done
    echo "FAILED: $1 showed no Mirvane window"
    cat "$2"
    exit 1
}
