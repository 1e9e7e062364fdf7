#!/usr/bin/env bash
# With no audio server reachable and no sound card, wavfx says so and exits with 1
# before showing a window. Exits 77, which CTest counts as skipped, on a machine that
# has a sound card.
set -u
wavfx=$1
if [ -n "$(ls /dev/snd/pcm* 2>/dev/null)" ]; then
  echo "this machine has a sound card: skipped"
  exit 77
fi
out=$(mktemp)
trap 'rm -f "$out"' EXIT
env -u DISPLAY -u WAYLAND_DISPLAY PULSE_SERVER=unix:/nonexistent/native QT_QPA_PLATFORM=offscreen \
  JACK_NO_START_SERVER=1 "$wavfx" >"$out" 2>/dev/null
status=$?
if [ "$status" -ne 1 ]; then
  echo "expected exit status 1, got $status"
  exit 1
fi
if [ "$(cat "$out"; echo x)" != "$(printf '\nNo audio devices found!\nx')" ]; then
  echo "unexpected output:"; cat -A "$out"
  exit 1
fi
echo "exit status 1 with the message"
