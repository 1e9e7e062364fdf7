#!/usr/bin/env bash
# Takes a picture of the window under Xvfb after opening a generated sound:
#   scripts/screenshot.sh [OUT.png]   (default docs/window.png)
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
# Two seconds of a decaying 440 Hz tone with a little DC, so that every figure shows.
sox -R -D -n -r 44100 -c 1 -b 16 "$work/tone-44100-1-16.wav" synth 2 sine 440 fade q 0 2 1.5 dcshift 0.02
mkdir -p "$(dirname "$out")"
PULSE_SERVER=unix:$work/audio/native xvfb-run -a -s "-screen 0 1024x768x24" build/tests/window_screenshot "$work/tone-44100-1-16.wav" "$out"
echo "$out"
