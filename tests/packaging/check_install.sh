#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks the tree a packager gets.
#   check_install.sh BUILD_DIR
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "install check: $*" >&2; exit 1; }
for f in bin/wavfx bin/wavfx-cli share/applications/org.example.wavfx.desktop \
         share/icons/hicolor/scalable/apps/wavfx.svg share/man/man1/wavfx.1.gz \
         share/man/man1/wavfx-cli.1.gz share/metainfo/org.example.wavfx.metainfo.xml \
         share/doc/wavfx/copyright share/doc/wavfx/changelog.gz share/doc/wavfx-cli/copyright \
         share/bash-completion/completions/wavfx-cli; do
  [ -e "$prefix/$f" ] || fail "missing $f"
done
[ -x "$prefix/bin/wavfx" ] && [ -x "$prefix/bin/wavfx-cli" ] || fail "programs not executable"
desktop-file-validate "$prefix/share/applications/org.example.wavfx.desktop" || fail "desktop entry invalid"
grep -qx 'Categories=AudioVideo;Audio;AudioVideoEditing;' "$prefix/share/applications/org.example.wavfx.desktop" ||
  fail "desktop categories"
for page in wavfx wavfx-cli; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man page $page: $warnings"
done
appstreamcli validate --no-net "$prefix/share/metainfo/org.example.wavfx.metainfo.xml" >/dev/null ||
  fail "metainfo: $(appstreamcli validate --no-net "$prefix/share/metainfo/org.example.wavfx.metainfo.xml")"
version=$("$prefix/bin/wavfx-cli" --version)
[[ $version == "wavfx-cli "* ]] || fail "installed wavfx-cli --version printed '$version'"
echo "installed tree complete; $version"
