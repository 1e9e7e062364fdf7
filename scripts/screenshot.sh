#!/usr/bin/env bash
# Takes a picture of the window under Xvfb after opening a generated sound:
#   scripts/screenshot.sh [OUT.png]   (default docs/window.png)
# The sound lies where a user keeps recordings (/home/alex/Music, on a /home of its own
# in a private mount namespace), so that the window shows a name a user would have.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-docs/window.png}")

scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target window_screenshot >/dev/null

work=$(mktemp -d)
# The window opens its output stream as it is built: give it a private audio server.
tests/playback/test_audio_server.sh start "$work/audio"
trap 'tests/playback/test_audio_server.sh stop "$work/audio"; rm -rf "$work"' EXIT
mkdir -p "$(dirname "$out")"
export PULSE_SERVER=unix:$work/audio/native OUT=$out
unshare --mount --map-root-user --propagation private bash -c '
  set -euo pipefail
  mount -t tmpfs none /home
  sound="/home/alex/Music/Interview take 3.wav"
  mkdir -p "$(dirname "$sound")"
  # Two seconds of a decaying 440 Hz tone with a little DC, so that every figure shows.
  sox -R -D -n -r 44100 -c 1 -b 16 "$sound" synth 2 sine 440 fade q 0 2 1.5 dcshift 0.02
  xvfb-run -a -s "-screen 0 1024x768x24" build/tests/window_screenshot "$sound" "$OUT"'
echo "$out"
