#!/usr/bin/env bash
# The build tree's Standalone on a JACK server of the check's own (the dummy backend, no sound
# card), started fresh: it joins the server, registers its ports and, on JACK, starts with its
# input live. A metronome goes into its first input and its first output is recorded: the
# repeats of its first sound (1/8 dotted at its own 120 BPM, 375 ms) must arrive on time.
# Runs under the virtual display.
#   StandaloneJack.sh STANDALONE_PROGRAM ECHO_TIMES_PROGRAM
set -euo pipefail
app="$1"
echo_times="$2"

source "$(dirname "$0")/JackServer.sh"
start_jack_server ""
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share"

"$app" > "$work/app.log" 2>&1 &
clients+=($!)
wait_for_port Mirvane:in_1 "the Standalone did not join the JACK server" "$work/app.log"
jack_metro -n clicks -b 40 -D 10 -f 1000 > /dev/null 2>&1 &
clients+=($!)
sleep 1
jack_connect clicks:40_bpm Mirvane:in_1
timeout 20 jack_rec -f "$work/played.wav" -d 4 -b 16 Mirvane:out_1 clicks:40_bpm > /dev/null

"$echo_times" "$work/played.wav" 375 3 && echo "the Standalone played on JACK"
