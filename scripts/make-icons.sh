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
render "$src/tray-icon.svg" 44 44 "$out/tray-icon.png"

# The core's default window icon: 32x32 straight (non-premultiplied) RGBA, row by row, no header.
render "$src/app-icon.svg" 32 32 "$tmp/app-icon-32.png"
convert "$tmp/app-icon-32.png" -depth 8 "RGBA:$out/app-icon-32.rgba"

size="$(stat -c %s "$out/app-icon-32.rgba")"
if [ "$size" -ne 4096 ]; then
  echo "make-icons: app-icon-32.rgba is $size bytes, expected 4096" >&2
  exit 1
fi
echo "make-icons: wrote icons/web/app-icon.png, icons/web/corvella-logo.png, icons/tray-icon.png, icons/app-icon-32.rgba"
