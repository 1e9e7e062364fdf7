#!/usr/bin/env bash
# The real program, in a memory limit it is started in (memory_limit.sh), asked to open
# an hour of 16-bit sound, whose samples as doubles (1.27 GB) the limit cannot hold: it
# refuses the file and goes on, not killed for memory, and Quit ends it with status 0.
#   real_window_memory.sh WAVFX AUDIO_SERVER_SCRIPT
set -euo pipefail
wavfx=$1
source "$(dirname "$0")/window_driver.sh"
startTestAudio "$2"
# An hour of mono 16-bit silence, sparse: 158,760,000 frames.
sparseWav "$dir/hour.wav" $((44100 * 3600))

xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  set -euo pipefail
  wavfx=$0 dir=$1
  source "$2"
  startWavfx /dev/null
  openThroughDialog "$dir/hour.wav"
  sleep 3
  kill -0 "$pid" 2>/dev/null || { wait "$pid" || echo "killed while opening: status $?"; exit 1; }
  click 726 538
  waitForTheEnd
  echo "an hour in a 400 MB limit: refused, Quit: $outcome"
  [ "$outcome" = "status 0" ]
' "$wavfx" "$dir" "$(dirname "$0")/window_driver.sh"
