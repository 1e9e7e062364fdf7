#!/usr/bin/env bash
# The real program on a virtual display with a private sound server, as a user meets it:
#  - started while the sound server is stalled (SIGSTOP), its window shows within a few
#    seconds, and once the server answers again Quit ends it with status 0;
#  - asked to open a named pipe nobody writes, it does not freeze: Quit still ends it.
#   real_window.sh WAVFX AUDIO_SERVER_SCRIPT
set -euo pipefail
wavfx=$1
server_script=$2
dir=$(mktemp -d)
trap 'kill -CONT "$(cat "$dir/audio/pulse/pid" 2>/dev/null)" 2>/dev/null || true
      "$server_script" stop "$dir/audio" >/dev/null; rm -rf "$dir"' EXIT
"$server_script" start "$dir/audio" >/dev/null
export PULSE_SERVER=unix:$dir/audio/native
mkfifo "$dir/pipe.wav"

xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  set -euo pipefail
  wavfx=$0 server=$(cat "$1/audio/pulse/pid") dir=$1
  # Clicks a button at its place in the fixed 800 x 600 form, below the menu bar.
  click() { xdotool mousemove --window "$window" "$1" "$2" click 1; }
  # Waits up to 10 s for the program to end; sets outcome to its status.
  ended() {
    local tenths=0
    while kill -0 "$pid" 2>/dev/null && [ "$tenths" -lt 100 ]; do sleep 0.1; tenths=$((tenths + 1)); done
    if [ "$tenths" -ge 100 ]; then
      kill -KILL "$pid"; wait "$pid" || true; outcome="still running"; return
    fi
    local status=0; wait "$pid" || status=$?; outcome="status $status"
  }

  kill -STOP "$server"
  start=$(date +%s%N)
  "$wavfx" >"$dir/out" 2>/dev/null &
  pid=$!
  window=$(timeout 10 xdotool search --sync --onlyvisible --class wavfx 2>/dev/null | head -1) || true
  shown=$(( ($(date +%s%N) - start) / 1000000 ))
  kill -CONT "$server"
  [ -n "$window" ] || { echo "start-up with a stalled server: no window after 10 s"; exit 1; }
  [ "$shown" -lt 5000 ] || { echo "start-up with a stalled server: the window took $shown ms"; exit 1; }
  ! grep -q "No audio devices" "$dir/out" || { echo "start-up said: $(cat "$dir/out")"; exit 1; }
  sleep 0.5
  click 726 538
  ended
  [ "$outcome" = "status 0" ] || { echo "Quit after the server answered again: $outcome"; exit 1; }
  echo "start-up with a stalled server: window after $shown ms, Quit: $outcome"

  "$wavfx" >/dev/null 2>&1 &
  pid=$!
  window=$(timeout 10 xdotool search --sync --onlyvisible --class wavfx 2>/dev/null | head -1)
  click 726 338
  timeout 10 xdotool search --sync --onlyvisible --name "Open File" >/dev/null 2>&1
  sleep 0.5
  # The dialog has the focus, in its file name field.
  xdotool type "$dir/pipe.wav"
  # Return again while the dialog shows: the completer of the name field may take the first.
  for _ in 1 2 3; do
    xdotool search --onlyvisible --name "Open File" >/dev/null 2>&1 || break
    xdotool key Return
    sleep 1
  done
  # The dialog took the name and is gone: Open has run on the pipe.
  ! xdotool search --onlyvisible --name "Open File" >/dev/null 2>&1 ||
    { echo "the file dialog did not take the name"; kill -KILL "$pid"; exit 1; }
  click 726 538
  ended
  [ "$outcome" = "status 0" ] || { echo "Quit after opening a FIFO: $outcome"; exit 1; }
  echo "open of a FIFO nobody writes: Quit: $outcome"
' "$wavfx" "$dir"
