#!/usr/bin/env bash
# jalv's GTK window around the build tree's Mirvane editor follows a size the user picks while
# it is open: the logo's size menu is clicked with real X input (xdotool), 125 %, and jalv's
# window must take the editor's new size (920 x 750 at 100 %). Runs under the virtual display,
# on a JACK server of its own. (Back at 100 %, jalv's window keeps its larger size: GTK grows a
# window to its content's request but does not shrink it.)
#   JalvWindowSize.sh BUNDLE_FOLDER
set -euo pipefail
source "$(dirname "$0")/MirvaneWindow.sh"
source "$(dirname "$0")/JackServer.sh"
start_jack_server "$1"

mkfifo "$work/commands"
exec 3<> "$work/commands"
jalv.gtk3 -n mirvane https://ostrale.audio/plugins/mirvane < "$work/commands" > "$work/jalv.log" 2>&1 &
clients+=($!)

wait_for_mirvane_window "jalv" "$work/jalv.log"

size () { xwininfo -id "$window" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }'; }
# Where the logo and the size menu's items stand at 100 % (the menu opens under the logo, one
# 22-pixel row per size after its heading); at another size, as far again as the window grew.
# pick ITEM_ROW SCALE_NOW SIZE_EXPECTED: opens the menu, clicks the row, waits for the size.
at () { awk -v x="$1" -v y="$2" -v scale="$3" 'BEGIN { printf "%d %d", x * scale + 0.5, y * scale + 0.5 }'; }
pick () {
    xdotool mousemove --window "$window" $(at 60 25 "$2") click 1
    sleep 1
    xdotool mousemove --window "$window" $(at 55 "$1" "$2") click 1
    for _ in $(seq 1 20); do
        [ "$(size)" = "$3" ] && return 0
        sleep 0.25
    done
    return 1
}
row_125=134

sleep 1
opened=$(size)
if [ "$opened" != "920x750" ]; then
    echo "FAILED: the window opened at $opened, not 920x750"
    exit 1
fi
if ! pick $row_125 1 "1150x938"; then
    echo "FAILED: at 125 % jalv's window stayed $(size), the editor is 1150x938"
    exit 1
fi
echo "jalv's window followed the editor: 920x750, then 1150x938"
