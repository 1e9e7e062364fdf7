#!/usr/bin/env bash
# Benchmarks wavfx-cli against SoX on generated inputs, then times the core in process.
#   bench/run.sh [RUNS] [INPUT...]   (default 15 runs; inputs from the list below)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-15}
shift || true

scripts/install-deps.sh --bench
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DWAVFX_BENCHMARKS=ON >/dev/null
cmake --build build-bench -j"$(nproc)" --target wavfx wavfx-cli micro_bench window_echo fresh_memory >/dev/null

# Deterministic inputs: SoX's repeatable seed, no dither. Generated, never committed.
data=bench/data
mkdir -p "$data"
make_input() {
  local name=$1; shift
  [ -f "$data/$name" ] || sox -R -D -n "$@" "$data/$name" synth "${seconds[$name]}" whitenoise vol 0.5 dcshift 0.01
}
declare -A seconds=([ten-44100-1-16.wav]=600 [sixty-44100-1-16.wav]=3600
                    [ten-44100-1-f64.wav]=600 [ten-44100-2-16.wav]=600 [sixty-44100-2-16.wav]=3600)
make_input ten-44100-1-16.wav -r 44100 -c 1 -b 16
make_input sixty-44100-1-16.wav -r 44100 -c 1 -b 16
make_input ten-44100-1-f64.wav -r 44100 -c 1 -e floating-point -b 64
make_input ten-44100-2-16.wav -r 44100 -c 2 -b 16
make_input sixty-44100-2-16.wav -r 44100 -c 2 -b 16

inputs=("$@")
[ ${#inputs[@]} -gt 0 ] || inputs=(ten-44100-1-16.wav ten-44100-1-f64.wav ten-44100-2-16.wav sixty-44100-1-16.wav)
python3 bench/bench.py build-bench/src/wavfx-cli "$data" bench/out "$runs" "${inputs[@]}"

# Keeping the format: stereo 16-bit in and out, against SoX doing the same work.
echo
python3 bench/formats.py build-bench/src/wavfx-cli "$data" bench/out "$runs" ten-44100-2-16.wav

# A folder of 64 ten-second recordings, for batch throughput.
mkdir -p "$data/batch"
for i in $(seq -w 1 64); do
  [ -f "$data/batch/take-$i.wav" ] ||
    sox -R -D -n -r 44100 -c 1 -b 16 "$data/batch/take-$i.wav" synth 10 pinknoise vol 0.$((10#$i % 9 + 1))
done
echo
python3 bench/batch.py build-bench/src/wavfx-cli "$data/batch" bench/out/batch "$runs"

# At scale: FLAC to FLAC, existing outputs replaced, 1,000 short clips, 1,024 channels.
[ -f "$data/ten-48000-2-24.flac" ] ||
  sox -R -D -n -r 48000 -c 2 -b 24 "$data/ten-48000-2-24.flac" synth 600 pinknoise vol 0.5 dcshift 0.01
[ -f "$data/ten-ms-44100-1024-16.wav" ] ||
  sox -R -D -n -r 44100 -c 1024 -b 16 "$data/ten-ms-44100-1024-16.wav" synth 0.01 whitenoise vol 0.5
mkdir -p "$data/clips"
for i in $(seq -w 1 1000); do
  [ -f "$data/clips/clip-$i.wav" ] ||
    sox -R -D -n -r 44100 -c 1 -b 16 "$data/clips/clip-$i.wav" synth 0.05 pinknoise vol 0.$((10#$i % 9 + 1))
done
python3 bench/scale.py build-bench/src/wavfx-cli "$data" bench/out/scale "$runs"

# Loudness beside ffmpeg: the same ten minutes as WAV, and 1,000 clips of three seconds.
[ -f "$data/ten-48000-2-24.wav" ] || sox "$data/ten-48000-2-24.flac" "$data/ten-48000-2-24.wav"
mkdir -p "$data/loudness-clips"
for i in $(seq -w 1 1000); do
  [ -f "$data/loudness-clips/clip-$i.wav" ] ||
    sox -R -D -n -r 44100 -c 1 -b 16 "$data/loudness-clips/clip-$i.wav" synth 3 pinknoise vol 0.$((10#$i % 9 + 1))
done
mkdir -p "$data/tag-clips"
for i in $(seq -w 1 1000); do
  [ -f "$data/tag-clips/clip-$i.flac" ] ||
    sox "$data/loudness-clips/clip-$i.wav" "$data/tag-clips/clip-$i.flac"
done
echo
python3 bench/loudness.py build-bench/src/wavfx-cli "$data" bench/out/loudness "$((runs < 5 ? runs : 5))"

# Resampling beside SoX's very high quality.
echo
python3 bench/rates.py build-bench/src/wavfx-cli "$data/ten-44100-2-16.wav" bench/out/rates "$runs"

# A chain of three effects beside SoX's chain and beside three commands through pipes.
echo
python3 bench/chains.py build-bench/src/wavfx-cli "$data/ten-44100-2-16.wav" bench/out/chains "$runs"

echo
WAVFX_BENCH_INPUT=$data/ten-44100-1-16.wav build-bench/bench/micro_bench --benchmark_min_time=1

# The window held by Echo's debug lines: a loud sound with millions of them against a
# quiet one with none, stderr to a file and to a pty, on a sound server of its own.
echo
server=$(mktemp -d)
out=$(mktemp -d)
trap 'tests/playback/test_audio_server.sh stop "$server"; rm -rf "$server" "$out"' EXIT
tests/playback/test_audio_server.sh start "$server"
export PULSE_SERVER=unix:$server/native
for sound in quiet loud; do
  build-bench/bench/window_echo "$sound" 2>"$out/stderr" | sed 's/^/stderr to a file, /'
  echo "  lines on stderr: $(grep -c ' clipped ' "$out/stderr" || true)"
  script -qc "build-bench/bench/window_echo $sound" /dev/null >"$out/pty" </dev/null
  grep -a 'window answered' "$out/pty" | tr -d '\r' | sed 's/^/stderr to a pty, /'
  echo "  lines on the pty: $(grep -ac ' clipped ' "$out/pty" || true)"
done

# The window's steps on an hour and on two hours of 16-bit stereo, each in a fresh
# program on a virtual display, timed from the user's Return or click.
[ -f "$data/two-hours-44100-2-16.wav" ] ||
  sox -R -D -n -r 44100 -c 2 -b 16 "$data/two-hours-44100-2-16.wav" synth 7200 whitenoise vol 0.5 dcshift 0.01
echo
xvfb-run -a -s "-screen 0 1024x768x24" python3 bench/window_steps.py build-bench/src/wavfx \
  build-bench/bench/fresh_memory "$data/sixty-44100-2-16.wav" 3
echo
xvfb-run -a -s "-screen 0 1024x768x24" python3 bench/window_steps.py build-bench/src/wavfx \
  build-bench/bench/fresh_memory "$data/two-hours-44100-2-16.wav" 3 open speed
