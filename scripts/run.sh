#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Sets up, builds the demo and runs the program. Without a display it runs on a virtual one.
source "$(dirname "$0")/lib.sh"
"$ROOT/scripts/setup.sh"
"$ROOT/scripts/build.sh" demo
binary="$ROOT/build/demo/core/corvella-autodownload"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  say "No display: running on a virtual one (xvfb-run)"
  exec xvfb-run -a -s "-screen 0 1280x900x24" dbus-run-session -- "$binary"
fi
exec "$binary"
