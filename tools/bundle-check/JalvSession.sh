#!/usr/bin/env bash
# A second LV2 host we did not write: jalv plays clicks through the build tree's Mirvane on a
# JACK server of its own (the dummy backend, no sound card), with the delay set on jalv's command
# line, and the recording of what Mirvane played must hold each click's echoes on time. jalv
# applies properties given with -c only when asked to show a window (-s), so this runs under the
# virtual display. The server, the clients and the temporary folder go when the check ends.
#   JalvSession.sh BUNDLE_FOLDER ECHO_TIMES_PROGRAM
set -euo pipefail
bundles="$1"
echo_times="$2"

source "$(dirname "$0")/JackServer.sh"
start_jack_server "$bundles"

delay=250
# jalv reads commands from its input and quits at its end: a FIFO held open here never ends.
mkfifo "$work/commands"
exec 3<> "$work/commands"
jalv -s -n mirvane -x -c mirvane_sync=0 -c mirvane_timeL=$delay -c mirvane_repeatsL=5 -c mirvane_mode=2 \
    https://ostrale.audio/plugins/mirvane < "$work/commands" > "$work/jalv.log" 2>&1 &
clients+=($!)
jack_metro -n clicks -b 40 -D 10 -f 1000 > /dev/null 2>&1 &
clients+=($!)

wait_for_port mirvane:audio_in_1 "jalv did not start Mirvane" "$work/jalv.log"
sleep 1  # the properties given on the command line reach the plug-in with its first cycles
jack_connect clicks:40_bpm mirvane:audio_in_1
timeout 20 jack_rec -f "$work/played.wav" -d 4 -b 16 mirvane:audio_out_1 clicks:40_bpm > /dev/null

"$echo_times" "$work/played.wav" "$delay" 3 && echo "Mirvane passed in jalv"
