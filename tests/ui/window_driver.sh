# Drives the real window on a display with xdotool, as a user would; sourced by the
# real-window tests, which set wavfx (the program); sparseWav needs no display.

# Makes dir, a new folder removed at exit, with a sound server of its own in it, which
# the program reaches through PULSE_SERVER; $1 is the script that starts and stops it.
startTestAudio() {
  server_script=$1
  dir=$(mktemp -d)
  trap '"$server_script" stop "$dir/audio" >/dev/null; rm -rf "$dir"' EXIT
  "$server_script" start "$dir/audio" >/dev/null
  export PULSE_SERVER=unix:$dir/audio/native
}

# Writes a WAV file of $2 frames of mono 16-bit silence at 44100 Hz to $1, its data sparse.
sparseWav() {
  python3 - "$1" "$2" <<'PY'
import struct, sys
path, frames = sys.argv[1], int(sys.argv[2])
data = frames * 2
with open(path, "wb") as f:
    f.write(b"RIFF" + struct.pack("<I", 36 + data) + b"WAVEfmt " +
            struct.pack("<IHHIIHH", 16, 1, 1, 44100, 88200, 2, 16) + b"data" + struct.pack("<I", data))
    f.truncate(44 + data)
PY
}

# Starts the program, its standard output to $1, and waits up to 10 s for its window;
# sets pid, and window (empty when none showed).
startWavfx() {
  "$wavfx" >"$1" 2>/dev/null &
  pid=$!
  window=$(timeout 10 xdotool search --sync --onlyvisible --class wavfx 2>/dev/null | head -1) || true
}

# Clicks at a place of the fixed 800 x 600 form, below the menu bar: Open 726 338,
# Save 726 418, Quit 726 538.
click() { xdotool mousemove --window "$window" "$1" "$2" click 1; }

dialogShows() { xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }

# Clicks a button of the form (at y, below the menu bar) and gives the file dialog it
# opens (its title) a name; ends the test, and the program, when the dialog never took it.
# A slow program (a sanitizer build) may miss the first keys, and the completer of the
# name field may take a Return: the name is typed again, and Return pressed again,
# while the dialog shows.
throughDialog() {
  local y=$1 title=$2 name=$3
  click 726 "$y"
  timeout 10 xdotool search --sync --onlyvisible --name "$title" >/dev/null 2>&1 ||
    { echo "no file dialog after 10 s"; kill -KILL "$pid"; exit 1; }
  for _ in 1 2 3 4; do
    sleep 1
    dialogShows "$title" || return 0
    xdotool key ctrl+a
    xdotool type --delay 30 "$name"
    sleep 0.5
    for _ in 1 2; do
      dialogShows "$title" || return 0
      xdotool key Return
      sleep 1
      # Asked whether to replace a file that exists: yes.
      xdotool search --onlyvisible --name "$title" 2>/dev/null | wc -l | grep -q '^[2-9]' &&
        xdotool key alt+y && sleep 1
    done
  done
  dialogShows "$title" || return 0
  echo "the file dialog did not take the name"; kill -KILL "$pid"; exit 1
}

# Open, and Save (which may first ask whether to replace the file: Return says yes).
openThroughDialog() { throughDialog 338 "Open File" "$1"; }
saveThroughDialog() { throughDialog 418 "Save File" "$1"; }

# Opens $1, waits for the Open to end, then starts Save As onto $2 (in the background)
# and returns once its partial file shows beside $2; ends the test when none shows.
startSaving() {
  openThroughDialog "$1"
  waitIdle "Open"
  saveThroughDialog "$2" &
  local partial=
  for _ in $(seq 1 1500); do
    partial=$(find "$(dirname "$2")" -name ".wavfx-*" -print -quit)
    [ -n "$partial" ] && return 0
    sleep 0.02
  done
  echo "no partial file showed beside $2"; kill -KILL "$pid"; exit 1
}

# Waits until every thread of the program has been idle for 0.3 s: a step (Open, Apply,
# Save As) is done, and the window takes the next. Ends the test after 30 s.
waitIdle() {
  local quiet=0
  for _ in $(seq 1 600); do
    if grep -qv "^[0-9]* ([^)]*) [SIZ]" /proc/"$pid"/task/*/stat 2>/dev/null; then
      quiet=0
    else
      quiet=$((quiet + 1))
      [ "$quiet" -ge 6 ] && return 0
    fi
    sleep 0.05
  done
  echo "$1: the program was still working after 30 s"; kill -KILL "$pid"; exit 1
}

# Waits up to 10 s for the program to end; sets outcome to "status N", or to "still
# running" (and kills it), and ended to when it was seen to end (ns, as date +%s%N).
waitForTheEnd() {
  local polls=0
  while kill -0 "$pid" 2>/dev/null && [ "$polls" -lt 1000 ]; do
    sleep 0.01
    polls=$((polls + 1))
  done
  ended=$(date +%s%N)
  if [ "$polls" -ge 1000 ]; then
    kill -KILL "$pid"
    wait "$pid" || true
    outcome="still running"
    return
  fi
  local status=0
  wait "$pid" || status=$?
  outcome="status $status"
}
