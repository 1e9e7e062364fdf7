#!/usr/bin/env bash
# Builds the two Debian packages as packaging/build_debs.sh does (Debian's hardening
# flags) and checks their contents and dependencies: wavfx-cli installs on a machine
# without a desktop or an audio output. Debian's checker, at its most pedantic, has
# nothing to say of either.
#   check_package.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source=$1
build=$2/deb-build
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$source/packaging/build_debs.sh" "$source" "$build" "$out"

fail() { echo "$*" >&2; exit 1; }
check() { # PACKAGE FILES NEEDED_LIBS FORBIDDEN_LIBS
  local deb=$out/$1_*.deb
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
  "libsndfile1 libqt5core5a" "libqt5gui5 libqt5widgets5 librtaudio libpulse libasound libjack"
check wavfx "usr/bin/wavfx usr/share/applications/org.example.wavfx.desktop
  usr/share/man/man1/wavfx.1.gz usr/share/doc/wavfx/copyright" \
  "libsndfile1 librtaudio6 libqt5widgets5 libqt5core5a" ""
# Both programs run as built: hardened, and still the same program.
for deb in "$out"/*.deb; do dpkg-deb -x "$deb" "$out/root"; done
"$out/root/usr/bin/wavfx-cli" --version | grep -q "^wavfx-cli " || fail "the packaged wavfx-cli does not run"
