#!/usr/bin/env bash
# A private PulseAudio server whose default sink is a null sink named "capture"
# (mono, 44100 Hz, 32-bit float, no rewinds, so its monitor gets every sample played).
#   test_audio_server.sh start|stop DIR
# Clients reach it with PULSE_SERVER=unix:DIR/native.
set -euo pipefail
action=$1
dir=$2
mkdir -p "$dir/home"
chmod 700 "$dir"
export XDG_RUNTIME_DIR=$dir PULSE_RUNTIME_PATH=$dir/pulse HOME=$dir/home
unset PULSE_SERVER

case $action in
start)
  pulseaudio --kill 2>/dev/null || true
  # A server killed outright leaves its pid file, and may linger unreaped: this
  # directory's server is started afresh either way.
  rm -f "$dir/native" "$dir/pulse/pid"
  pulseaudio -n --daemonize=yes --exit-idle-time=-1 --disallow-exit --use-pid-file=yes \
    --load="module-null-sink sink_name=capture rate=44100 channels=1 format=float32le norewinds=1" \
    --load="module-native-protocol-unix auth-anonymous=1 socket=$dir/native" \
    --load=module-always-sink 2>"$dir/server.log"
  for _ in $(seq 100); do
    if PULSE_SERVER=unix:$dir/native pactl set-default-sink capture 2>/dev/null; then
      exit 0
    fi
    sleep 0.1
  done
  echo "the test audio server did not start:" >&2
  cat "$dir/server.log" >&2
  exit 1
  ;;
stop)
  pulseaudio --kill 2>/dev/null || true
  ;;
esac
