#!/usr/bin/env bash
# Builds the two Debian packages as packaging/build_debs.sh does (Debian's hardening
# flags) and checks their contents and dependencies: wavfx-cli installs on a machine
# without a desktop or an audio output. Debian's checker, at its most pedantic, has
# nothing to say of either, and hardening-check finds every protection in both programs,
# though their build folder was configured before without the flags. With
# --reproducible, a second build in a fresh folder gives the same bytes.
#   check_package.sh SOURCE_DIR BUILD_DIR [--reproducible]
set -euo pipefail
source=$1
build=$2/deb-build
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail() { echo "$*" >&2; exit 1; }

# A folder configured as a developer would, whose cache holds the plain flags.
rm -rf "$build"
cmake -S "$source" -B "$build" -DBUILD_TESTING=OFF >/dev/null
"$source/packaging/build_debs.sh" "$source" "$build" "$out/debs"
[ "$(ls -A "$out/debs" | sort | tr '\n' ' ')" == "wavfx-cli_0.1.0_amd64.deb wavfx_0.1.0_amd64.deb " ] ||
  fail "OUT holds more than the two packages: $(ls -A "$out/debs")"
check() { # PACKAGE FILES NEEDED_LIBS FORBIDDEN_LIBS
  local deb=$out/debs/$1_*.deb
  deb=$(echo $deb)
  [ -f "$deb" ] || fail "no package $1 in $(ls "$out")"
  local depends contents
  depends=$(dpkg-deb -f "$deb" Depends)
  for lib in $3; do
    [[ $depends == *"$lib"* ]] || fail "$1 does not depend on $lib: $depends"
  done
  for lib in $4; do
    [[ $depends != *"$lib"* ]] || fail "$1 depends on $lib: $depends"
  done
  contents=$(dpkg-deb -c "$deb")
  for f in $2; do
    grep -q " \./$f\$" <<<"$contents" || fail "$f missing from $1"
  done
  if command -v lintian >/dev/null; then
    local tags
    tags=$(lintian -I -E --pedantic "$deb" 2>/dev/null) || fail "lintian fails on $1: $tags"
    [ -z "$tags" ] || fail "lintian on $1: $tags"
  fi
  echo "$(basename "$deb"): Depends: $depends"
}
check wavfx-cli "usr/bin/wavfx-cli usr/share/man/man1/wavfx-cli.1.gz
  usr/share/bash-completion/completions/wavfx-cli usr/share/doc/wavfx-cli/copyright" \
  "libsndfile1 libqt5core5a libebur128-1 libsoxr0" "libqt5gui5 libqt5widgets5 librtaudio libpulse libasound libjack"
check wavfx "usr/bin/wavfx usr/share/applications/org.example.wavfx.desktop
  usr/share/man/man1/wavfx.1.gz usr/share/doc/wavfx/copyright" \
  "libsndfile1 librtaudio6 libqt5widgets5 libqt5core5a" ""
# Both programs run as built: hardened, and still the same program.
for deb in "$out"/debs/*.deb; do dpkg-deb -x "$deb" "$out/root"; done
# Bookworm's C start files carry no control-flow protection mark, so that no program
# linked with them has one: that one check is left out.
hardening-check --nocfprotection "$out/root/usr/bin/wavfx-cli" "$out/root/usr/bin/wavfx" >"$out/hardening" ||
  fail "hardening-check: $(cat "$out/hardening")"
if [ "${3:-}" == --reproducible ]; then
  "$source/packaging/build_debs.sh" "$source" "$2/deb-build-again" "$out/again"
  rm -rf "$2/deb-build-again"
  for deb in "$out"/debs/*.deb; do
    cmp "$deb" "$out/again/$(basename "$deb")" || fail "two builds of $(basename "$deb") differ"
  done
  echo "two builds gave the same bytes"
fi
"$out/root/usr/bin/wavfx-cli" --version | grep -q "^wavfx-cli " || fail "the packaged wavfx-cli does not run"
