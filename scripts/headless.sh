#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a command on a private virtual display with a private D-Bus session, an unlocked keyring
# and a notification daemon, in a private HOME, so nothing touches the real user's files.
#   scripts/headless.sh <command> [args...]
source "$(dirname "$0")/lib.sh"

if [ "${CORVELLA_HEADLESS_INNER:-}" = 1 ]; then
  # Inside the display and the bus.
  echo "" | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1 || true
  dunst >/dev/null 2>&1 &
  dunst_pid=$!
  trap 'kill "$dunst_pid" 2>/dev/null || true' EXIT
  "$@"
  exit $?
fi

home="$(mktemp -d "${TMPDIR:-/tmp}/corvella-home.XXXXXX")"
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/.local/share" "$home/.cache" "$home/.config" "$home/runtime"
chmod 700 "$home/runtime"
export HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache"
export XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$home/runtime"
export CORVELLA_HEADLESS_INNER=1 NO_AT_BRIDGE=1 LIBGL_ALWAYS_SOFTWARE=1
# CORVELLA_DISPLAY_NUMBER: a display number of the caller's choice (several runs at once).
display=(-a)
[ -z "${CORVELLA_DISPLAY_NUMBER:-}" ] || display=(-n "$CORVELLA_DISPLAY_NUMBER")
xvfb-run "${display[@]}" -s "-screen 0 1280x900x24" dbus-run-session -- "$0" "$@"
