#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The demo: sets up, makes the local CA, builds the demo preset, starts the stand-in services over
# a demo storage folder and runs the program against them. Without a display it runs on a virtual
# one. Ctrl-C, or Quit in the tray menu, stops every process this script started.
#   CORVELLA_DEMO_FOLDER  the demo user's storage folder (default .cache/demo-storage)
source "$(dirname "$0")/lib.sh"

"$ROOT/scripts/setup.sh"
"$ROOT/dev/make-ca.sh"
"$ROOT/scripts/build.sh" demo
binary="$ROOT/build/demo/core/corvella-autodownload"
[ -x "$binary" ] || die "the demo build did not produce $binary"

# The demo user's storage: its root holds "Storage", the folder the program offers.
folder="${CORVELLA_DEMO_FOLDER:-$ROOT/.cache/demo-storage}"
if [ ! -d "$folder/Storage" ]; then
  say "Creating the demo storage folder $folder"
  mkdir -p "$folder/Storage/Reports" "$folder/Storage/Inbox"
  printf 'Welcome to the Corvella demo.\nFiles that appear in the watched folder are downloaded.\n' \
    >"$folder/Storage/Welcome.txt"
  printf 'item,price\ncoffee,3.20\ntea,2.80\n' >"$folder/Storage/Price list.csv"
  printf 'Quarter,Revenue\nQ3,1200\nQ4,1850\n' >"$folder/Storage/Reports/Summary 2026.csv"
  printf 'Drop new files into this folder while the program watches it.\n' >"$folder/Storage/Inbox/README.txt"
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/corvella-demo.XXXXXX")"
leaders=()
stop_all() {
  # Each child leads its own process group (setsid), so the program's helpers and the virtual
  # display go with it.
  for leader in "${leaders[@]}"; do
    kill -TERM -- "-$leader" 2>/dev/null || true
  done
  for leader in "${leaders[@]}"; do
    for _ in $(seq 50); do
      kill -0 -- "-$leader" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL -- "-$leader" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap stop_all EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

say "Starting the stand-in services"
setsid node "$ROOT/dev/start.mjs" "$folder" --ready-file "$work/ready.json" &
standins=$!
leaders+=("$standins")
for _ in $(seq 200); do
  [ -s "$work/ready.json" ] && break
  kill -0 "$standins" 2>/dev/null || die "the stand-in services did not start (see above)"
  sleep 0.1
done
[ -s "$work/ready.json" ] || die "the stand-in services did not start within 20 s"

say "Starting the program"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  say "No display: running on a virtual one (xvfb-run)"
  setsid xvfb-run -a -s "-screen 0 1280x900x24" dbus-run-session -- "$binary" &
else
  setsid "$binary" &
fi
program=$!
leaders+=("$program")
status=0
wait "$program" || status=$?
say "The program ended (exit code $status); stopping the stand-in services"
exit "$status"
