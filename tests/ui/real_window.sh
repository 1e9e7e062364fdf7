#!/usr/bin/env bash
# The real program on a virtual display with a private sound server, as a user meets it:
#  - started while the sound server is stalled (SIGSTOP), its window shows within a few
#    seconds, and once the server answers again Quit ends it with status 0;
#  - asked to open a named pipe nobody writes, or to save onto one nobody reads, it does
#    not freeze: Quit still ends it;
#  - its window is the one its desktop entry names (WM_CLASS holds the entry's
#    StartupWMClass), and it carries the icon (_NET_WM_ICON).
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
  source "$2"

  kill -STOP "$server"
  start=$(date +%s%N)
  startWavfx "$dir/out"
  shown=$(( ($(date +%s%N) - start) / 1000000 ))
  kill -CONT "$server"
  [ -n "$window" ] || { echo "start-up with a stalled server: no window after 10 s"; exit 1; }
  [ "$shown" -lt 5000 ] || { echo "start-up with a stalled server: the window took $shown ms"; exit 1; }
  wm_class=$(sed -n "s/^StartupWMClass=//p" "$3")
  said=$(xprop -id "$window" WM_CLASS 2>&1)
  # Whole, then cut: head would end xprop early, and the pipe would fail.
  icon=$(xprop -id "$window" _NET_WM_ICON 2>&1)
  icon=${icon%%$'"'"'\n'"'"'*}
  grep -q "^WM_CLASS(STRING) = .*\"$wm_class\"" <<<"$said" && grep -q "Icon (" <<<"$icon" ||
    { echo "the window is not the desktop entry'"'"'s ($wm_class): $said; $icon"; kill -KILL "$pid"; exit 1; }
  ! grep -q "No audio devices" "$dir/out" || { echo "start-up said: $(cat "$dir/out")"; exit 1; }
  sleep 0.5
  click 726 538
  waitForTheEnd
  [ "$outcome" = "status 0" ] || { echo "Quit after the server answered again: $outcome"; exit 1; }
  echo "start-up with a stalled server: window after $shown ms, Quit: $outcome"

  startWavfx /dev/null
  # Once the dialog has taken the name, Open has run on the pipe.
  openThroughDialog "$dir/pipe.wav"
  click 726 538
  waitForTheEnd
  [ "$outcome" = "status 0" ] || { echo "Quit after opening a FIFO: $outcome"; exit 1; }
  echo "open of a FIFO nobody writes: Quit: $outcome"

  # Save As onto the same pipe is refused at once: the window answers Quit.
  startWavfx /dev/null
  saveThroughDialog "$dir/pipe.wav"
  click 726 538
  waitForTheEnd
  [ "$outcome" = "status 0" ] || { echo "Quit after saving onto a FIFO: $outcome"; exit 1; }
  echo "save onto a FIFO nobody reads: Quit: $outcome"
' "$wavfx" "$dir" "$(dirname "$0")/window_driver.sh" \
  "$(dirname "$0")/../../packaging/org.example.wavfx.desktop"
