#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian package of a build folder, checks it with lintian, unpacks it into a scratch
# root, runs the installed program's --version there and validates what it installs.
#   scripts/check-package.sh [build folder, default build/test]
source "$(dirname "$0")/lib.sh"
build="$(cd "${1:-$ROOT/build/test}" && pwd)"
id=com.corvella.autodownload

rm -rf "$build/package"
cpack --config "$build/CPackConfig.cmake" -B "$build/package" >"$build/cpack.log" 2>&1 ||
  { cat "$build/cpack.log" >&2; die "cpack failed"; }
deb="$(ls "$build"/package/*.deb)"
lint=0
lintian --fail-on error,warning --tag-display-limit 0 "$deb" >"$build/lintian.log" 2>&1 || lint=$?
grep -v 'running with root privileges' "$build/lintian.log" || true
[ "$lint" -eq 0 ] || die "lintian reports errors on $deb"

root="$(mktemp -d "${TMPDIR:-/tmp}/corvella-package.XXXXXX")"
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
version="$(env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/corvella-autodownload" --version)"
[[ "$version" == "Corvella Auto-Downloader "* ]] || die "the installed --version said: $version"
desktop-file-validate "$root/usr/share/applications/$id.desktop"
appstreamcli validate --no-net --pedantic "$root/usr/share/metainfo/$id.metainfo.xml" >/dev/null
for size in 16 24 32 48 64 128 256 512; do
  [ -s "$root/usr/share/icons/hicolor/${size}x${size}/apps/$id.png" ] || die "no ${size}px app icon"
done
[ -s "$root/usr/share/icons/hicolor/scalable/apps/$id.svg" ] || die "no scalable app icon"
[ -s "$root/usr/share/man/man1/corvella-autodownload.1.gz" ] || die "no manual page"
for language in $(grep -v '^#' "$ROOT/po/LINGUAS"); do
  [ -s "$root/usr/share/locale/$language/LC_MESSAGES/corvella-autodownload.mo" ] || die "no $language catalogue"
done
# The installed program finds its catalogues beside itself, wherever the package is unpacked.
help="$(env -u DISPLAY -u WAYLAND_DISPLAY LC_ALL=de_DE.UTF-8 LANGUAGE=de "$root/usr/bin/corvella-autodownload" --help)"
[[ "$help" == "Aufruf: "* ]] || die "the installed --help under a German locale said: $help"
for state in signed-out stopped watching problem; do
  [ -s "$root/usr/share/icons/hicolor/symbolic/apps/$id-tray-$state-symbolic.svg" ] || die "no $state tray icon"
done
echo "package ok: $(basename "$deb") ($version; $(du -k "$deb" | cut -f1) KiB)"
