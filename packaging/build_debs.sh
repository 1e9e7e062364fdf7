#!/usr/bin/env bash
# Builds the two Debian packages, wavfx and wavfx-cli, as Debian builds its own: with
# the flags dpkg-buildflags gives (all hardening: fortified functions, stack
# protector, read-only relocations bound at start), binaries stripped as dh_strip does.
# The flags are given to CMake on every run, so that a build folder configured before
# cannot keep others. File dates are the changelog's (SOURCE_DATE_EPOCH): two builds of
# the same tree give the same bytes. OUT_DIR receives the two .deb files alone.
#   build_debs.sh SOURCE_DIR BUILD_DIR OUT_DIR
set -euo pipefail
source=$(cd "$1" && pwd)
build=$2
mkdir -p "$3"
out=$(cd "$3" && pwd)
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l "$source/packaging/changelog" -STimestamp)
export SOURCE_DATE_EPOCH
# CMake takes no CPPFLAGS: the preprocessor's flags (fortification) go with the compiler's.
# Paths are mapped from the source folder, and from the build folder (where the compiler
# runs, and moc writes its files), so that neither reaches the binaries.
mkdir -p "$build"
build_path=$(cd "$build" && pwd)
cxxflags="$(cd "$source" && dpkg-buildflags --get CPPFLAGS) $(cd "$source" && dpkg-buildflags --get CXXFLAGS)"
cxxflags="$cxxflags -ffile-prefix-map=$build_path=build"
ldflags=$(dpkg-buildflags --get LDFLAGS)
cmake -S "$source" -B "$build" -DCMAKE_BUILD_TYPE=None -DBUILD_TESTING=OFF \
  -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
  -DCMAKE_SHARED_LINKER_FLAGS="$ldflags" -DCMAKE_MODULE_LINKER_FLAGS="$ldflags" \
  -DCMAKE_STRIP="$source/packaging/strip_binary.sh" >/dev/null
cmake --build "$build" -j"$(nproc)" --target wavfx wavfx-cli compressed_docs >/dev/null
staging=$(mktemp -d)
trap 'rm -rf "$staging"' EXIT
(cd "$build" && cpack -G DEB -B "$staging/cpack" >/dev/null)
# Each package again from its own contents, every file dated from the changelog, owned by
# root, in the order of its names: dpkg-deb then writes the same archive every time.
for deb in "$staging"/cpack/*.deb; do
  tree=$staging/tree
  rm -rf "$tree"
  dpkg-deb -R "$deb" "$tree"
  find "$tree" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
  dpkg-deb --root-owner-group -Zxz --build "$tree" "$out/$(basename "$deb")" >/dev/null
done
