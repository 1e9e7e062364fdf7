#!/usr/bin/env bash
# The real program on a virtual display, left during a long step on an hour of sound:
#  - its window closed (as a window manager's close button asks) during Open, and
#    during Save As, while the partial file shows beside the target;
#  - Quit clicked during Apply of Change speed at 0.5;
# each time it ends within a second (BOUND_MS), with status 0, and leaves no file of the
# step: neither the partial file nor the target.
#   close_during_step.sh WAVFX AUDIO_SERVER_SCRIPT [BOUND_MS]
set -euo pipefail
wavfx=$1
bound=${3:-1000}
source "$(dirname "$0")/window_driver.sh"
startTestAudio "$2"
# An hour of mono 16-bit silence, sparse: 1.27 GB as doubles.
sparseWav "$dir/hour.wav" $((44100 * 3600))
mkdir "$dir/saved"

xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  set -euo pipefail
  wavfx=$0 dir=$1 closer=$3 bound=$4
  source "$2"

  # Sets outcome, and took: the ms from $1 (ns) until the program ended.
  timeTheEnd() {
    waitForTheEnd
    took=$(( (ended - $1) / 1000000 ))
  }
  check() {
    local what=$1
    [ "$outcome" = "status 0" ] || { echo "$what: $outcome"; exit 1; }
    [ "$took" -le "$bound" ] || { echo "$what: the program ended $took ms later"; exit 1; }
    left=$(find "$dir/saved" -mindepth 1)
    [ -z "$left" ] || { echo "$what: left $left"; exit 1; }
    echo "$what: ended after $took ms, $outcome, no file left"
  }

  startWavfx /dev/null
  openThroughDialog "$dir/hour.wav"
  sleep 0.2
  start=$("$closer" "$window")
  timeTheEnd "$start"
  check "window closed during Open"

  startWavfx /dev/null
  startSaving "$dir/hour.wav" "$dir/saved/out.wav"
  start=$("$closer" "$window")
  timeTheEnd "$start"
  wait || true
  check "window closed during Save As"

  startWavfx /dev/null
  openThroughDialog "$dir/hour.wav"
  waitIdle "Open"
  # Change speed, its slider brought to 0.5 with the keys, then Apply.
  click 50 502
  click 357 453
  xdotool key Home Right Right Right Right Right
  click 726 378
  sleep 0.5
  start=$(date +%s%N)
  click 726 538
  timeTheEnd "$start"
  check "Quit during Apply of Change speed 0.5"
' "$wavfx" "$dir" "$(dirname "$0")/window_driver.sh" "$(cd "$(dirname "$0")" && pwd)/close_window.py" \
  "$bound"
