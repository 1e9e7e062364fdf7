#!/usr/bin/env bash
# The real window on a display and a private sound server: the server stalls (SIGSTOP),
# then Quit is clicked; the program must end with status 0 within a few seconds, as it
# cannot close its stream cleanly.
#   stalled_server_quit.sh WAVFX AUDIO_SERVER_SCRIPT
set -euo pipefail
wavfx=$1
server_script=$2
dir=$(mktemp -d)
trap 'kill -CONT "$(cat "$dir/audio/pulse/pid" 2>/dev/null)" 2>/dev/null || true
      "$server_script" stop "$dir/audio"; rm -rf "$dir"' EXIT
"$server_script" start "$dir/audio"
export PULSE_SERVER=unix:$dir/audio/native

xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  set -euo pipefail
  "$0" >/dev/null 2>&1 &
  pid=$!
  window=$(xdotool search --sync --onlyvisible --class wavfx 2>/dev/null | head -1)
  sleep 1
  kill -STOP "$(cat "$1/pulse/pid")"
  start=$(date +%s%N)
  # The Quit button, at its place in the fixed 800 x 600 form.
  xdotool mousemove --window "$window" 726 538 click 1
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    echo "Quit with a stalled server: still running after 10 s" >&2
    kill -CONT "$(cat "$1/pulse/pid")"
    kill "$pid"
    exit 1
  fi
  status=0
  wait "$pid" || status=$?
  elapsed=$(( ($(date +%s%N) - start) / 1000000 ))
  echo "Quit with a stalled server: status $status after $elapsed ms"
  [ "$status" -eq 0 ]
' "$wavfx" "$dir/audio"
