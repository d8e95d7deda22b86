#!/usr/bin/env bash
# The build tree's Standalone answers the keys where the hand put them, driven with real X input
# (xdotool) on the virtual display of the check's own: Up after a click on REPEATS L turns it;
# Alt+click on MIX opens its field, which takes "30" and Return; Shift+Tab from a click on the
# panel's body reaches PING PONG, and Space presses it. Each must change what the window shows
# where that control stands (read with mirvane-window-probe), and nothing else may move there
# while nobody touches it. Then the hand draws: the PAN tab, and a drag across the tail near the
# top moves the left repeats from the bottom of the plot (their own side) to the right; and a
# drag up on the MOD section's DEPTH turns it.
#   StandaloneKeys.sh STANDALONE_PROGRAM PROBE_PROGRAM
set -euo pipefail
source "$(dirname "$0")/MirvaneWindow.sh"
app="$1"
probe="$2"
work=$(mktemp -d)
export HOME="$work" XDG_CONFIG_HOME="$work/.config" XDG_DATA_HOME="$work/.local/share"
"$app" > "$work/app.log" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT

wait_for_mirvane_window "the Standalone" "$work/app.log"
sleep 1

# The editor (920 x 750 at 100 %) sits at the bottom of the window, inside a one-pixel frame,
# under the title and options bars.
read -r width height < <(xwininfo -id "$window" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w, h }')
ox=$(( (width - 920) / 2 ))
oy=$(( height - 750 - ox ))
click () { xdotool mousemove --window "$window" $((ox + $1)) $((oy + $2)) click 1; }
shown () { "$probe" "$window" $((ox + $1)) $((oy + $2)) "$3" "$4"; }
# Value bubbles stay two seconds after a change.
settle () { sleep 2.5; }

# check WHAT X Y W H COMMAND...: the area must stay still untouched, then change after COMMAND.
check () {
    local what="$1" x="$2" y="$3" w="$4" h="$5"
    shift 5
    settle
    local before again after
    before=$(shown "$x" "$y" "$w" "$h")
    sleep 0.5
    again=$(shown "$x" "$y" "$w" "$h")
    if [ "$before" != "$again" ]; then
        echo "FAILED: $what: the area changed on its own"
        exit 1
    fi
    "$@"
    settle
    after=$(shown "$x" "$y" "$w" "$h")
    if [ "$after" = "$before" ]; then
        echo "FAILED: $what changed nothing"
        exit 1
    fi
    echo "ok: $what"
}

up_on_repeats () { xdotool key Up; }
type_into_mix () {
    xdotool keydown Alt_L
    click 836 663
    xdotool keyup Alt_L
    sleep 0.3
    xdotool type --delay 80 30
    xdotool key Return
}
tab_to_ping_pong () {
    click 548 600
    sleep 0.3
    xdotool key shift+Tab
    sleep 0.3
    xdotool key space
}

open_pan_page () { click 217 312; }
draw_tail_right () {
    xdotool mousemove --window "$window" $((ox + 120)) $((oy + 70)) mousedown 1
    for along in 200 300 400 500 600 700 800 890; do
        xdotool mousemove --window "$window" $((ox + along)) $((oy + 70))
        sleep 0.05
    done
    xdotool mouseup 1
}

click 332 533
check "Up after a click on REPEATS L" 284 487 96 92 up_on_repeats
check "Alt+click on MIX, then 30 and Return" 788 617 96 92 type_into_mix
check "Shift+Tab from the panel to PING PONG, then Space" 420 675 116 47 tab_to_ping_pong
check "the PAN tab" 16 52 888 240 open_pan_page
check "a drag across the PAN page" 60 200 820 70 draw_tail_right
drag_depth_up () {
    xdotool mousemove --window "$window" $((ox + 698)) $((oy + 388)) mousedown 1
    for up in 10 20 30 40 50; do
        xdotool mousemove --window "$window" $((ox + 698)) $((oy + 388 - up))
        sleep 0.05
    done
    xdotool mouseup 1
}
check "a drag up on MOD DEPTH" 658 342 80 92 drag_depth_up
echo "the Standalone answered the keys and the hand"
