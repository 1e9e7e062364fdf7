#!/usr/bin/env bash
# Builds the Debian package and checks its contents and dependencies.
#   check_package.sh BUILD_DIR
set -euo pipefail
build=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
(cd "$build" && cpack -G DEB -B "$out" >/dev/null)
deb=$(ls "$out"/*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libsndfile1 librtaudio6 libqt5widgets5 libqt5core5a; do
  [[ $depends == *"$lib"* ]] || { echo "package does not depend on $lib: $depends" >&2; exit 1; }
done
contents=$(dpkg-deb -c "$deb")
for f in ./usr/bin/wavfx ./usr/bin/wavfx-cli ./usr/share/applications/org.example.wavfx.desktop; do
  grep -q " $f\$" <<<"$contents" || { echo "$f missing from the package" >&2; exit 1; }
done
# Debian's own checker: no error, no warning.
if command -v lintian >/dev/null; then
  lintian --fail-on error,warning "$deb" ||
    { echo "lintian reports errors or warnings" >&2; exit 1; }
fi
echo "$(basename "$deb"): Depends: $depends"
