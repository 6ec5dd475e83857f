#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Renders the program's images from icons/src/*.svg. The results are committed; the build does
# not run this. Needs rsvg-convert and ImageMagick (Debian: librsvg2-bin imagemagick).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
src="$root/icons/src"
out="$root/icons"

for tool in rsvg-convert convert; do
  if ! command -v "$tool" >/dev/null; then
    echo "make-icons: $tool is missing (apt-get install -y librsvg2-bin imagemagick)" >&2
    exit 1
  fi
done

mkdir -p "$out/web"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

# render SVG WIDTH HEIGHT PNG: rasterise, then store as 8-bit RGBA without dates or names, so
# that running the script again gives the same bytes.
render() {
  rsvg-convert --width "$2" --height "$3" --format png --output "$tmp/raw.png" "$1"
  convert "$tmp/raw.png" -strip -define png:color-type=6 -define png:bit-depth=8 "PNG32:$4"
}

render "$src/app-icon.svg" 256 256 "$out/web/app-icon.png"
render "$src/corvella-logo.svg" 480 120 "$out/web/corvella-logo.png"
# On a dark page the wordmark takes the dark palette's heading colour; the mark stays as it is.
sed 's/fill="#080331"/fill="#dfe6ff"/' "$src/corvella-logo.svg" >"$tmp/corvella-logo-dark.svg"
render "$tmp/corvella-logo-dark.svg" 480 120 "$out/web/corvella-logo-dark.png"
# The tray glyph of each state, built into the program (the installed theme's symbolic icons in
# icons/symbolic/ are hand-written and used as they are).
mkdir -p "$out/tray"
for state in signed-out stopped watching problem; do
  render "$src/tray-$state.svg" 44 44 "$out/tray/$state.png"
done

# The app icon in the hicolor theme's sizes; the SVG itself is the scalable one.
for size in 16 24 32 48 64 128 256 512; do
  mkdir -p "$out/hicolor/${size}x${size}"
  render "$src/app-icon.svg" "$size" "$size" "$out/hicolor/${size}x${size}/com.corvella.autodownload.png"
done

# The core's default window icon: 32x32 straight (non-premultiplied) RGBA, row by row, no header.
render "$src/app-icon.svg" 32 32 "$tmp/app-icon-32.png"
convert "$tmp/app-icon-32.png" -depth 8 "RGBA:$out/app-icon-32.rgba"

size="$(stat -c %s "$out/app-icon-32.rgba")"
if [ "$size" -ne 4096 ]; then
  echo "make-icons: app-icon-32.rgba is $size bytes, expected 4096" >&2
  exit 1
fi
echo "make-icons: wrote icons/web/, icons/tray/, icons/hicolor/ and icons/app-icon-32.rgba"
