#!/usr/bin/env bash
# The real program on a virtual display, ended by a signal (SIGTERM, then SIGHUP) while
# Save As writes half an hour of sound: it removes the partial file it was writing beside
# the target, and ends as the signal asks (status 128 + the signal).
#   save_signal.sh WAVFX AUDIO_SERVER_SCRIPT
set -euo pipefail
wavfx=$1
source "$(dirname "$0")/window_driver.sh"
startTestAudio "$2"
# Half an hour of mono 16-bit silence, sparse: its save writes 635 MB of doubles.
sparseWav "$dir/long.wav" $((44100 * 1800))
mkdir "$dir/saved"

xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  set -euo pipefail
  wavfx=$0 dir=$1
  source "$2"
  for signal in TERM HUP; do
    startWavfx /dev/null
    startSaving "$dir/long.wav" "$dir/saved/out.wav"
    kill -"$signal" "$pid"
    waitForTheEnd
    wait || true
    left=$(find "$dir/saved" -name ".wavfx-*")
    [ -z "$left" ] || { echo "SIG$signal during Save As left $left"; exit 1; }
    want="status $((128 + $(kill -l "$signal")))"
    [ "$outcome" = "$want" ] || { echo "SIG$signal during Save As: $outcome, not $want"; exit 1; }
    echo "SIG$signal during Save As: no partial file left, $outcome"
    rm -f "$dir/saved/out.wav"
  done
' "$wavfx" "$dir" "$(dirname "$0")/window_driver.sh"
