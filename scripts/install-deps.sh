#!/usr/bin/env bash
# Installs the Debian packages wavfx needs to build, test and benchmark, skipping those
# already installed. Works as root or through sudo.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  qtbase5-dev libqt5svg5 libsndfile1-dev librtaudio-dev libebur128-dev libsoxr-dev
  libgtest-dev libbenchmark-dev
  pulseaudio pulseaudio-utils xvfb xauth
  sox hyperfine time
  clang libclang-rt-14-dev
  dpkg-dev devscripts desktop-file-utils man-db lintian appstream bash-completion
  parallel jq util-linux xdotool python3 strace
  loudgain
  openssh-client rsync
)
# sshd for the remote batch test, which starts one of its own; only where no init system
# would start Debian's ssh service with it (CI, containers). Elsewhere the test is skipped
# and says so.
[ "$(cat /proc/1/comm 2>/dev/null)" = systemd ] || packages+=(openssh-server)
# The benchmark measures beside ffmpeg too: --bench installs it.
[ "${1:-}" = --bench ] && packages+=(ffmpeg)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
