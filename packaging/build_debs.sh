#!/usr/bin/env bash
# Builds the two Debian packages, wavfx and wavfx-cli, as Debian builds its own: with
# the flags dpkg-buildflags gives (all hardening: fortified functions, stack
# protector, read-only relocations bound at start), binaries stripped as dh_strip does.
#   build_debs.sh SOURCE_DIR BUILD_DIR OUT_DIR
set -euo pipefail
source=$(cd "$1" && pwd)
build=$2
out=$3
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
# CMake takes no CPPFLAGS: the preprocessor's flags (fortification) go with the compiler's.
CXXFLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
export CXXFLAGS LDFLAGS
cmake -S "$source" -B "$build" -DCMAKE_BUILD_TYPE=None -DBUILD_TESTING=OFF \
  -DCMAKE_STRIP="$source/packaging/strip_binary.sh" >/dev/null
cmake --build "$build" -j"$(nproc)" --target wavfx wavfx-cli compressed_docs >/dev/null
(cd "$build" && cpack -G DEB -B "$out" >/dev/null)
