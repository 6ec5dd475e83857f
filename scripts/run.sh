#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The demo: sets up, makes the local CA, builds the demo preset, starts the stand-in services over
# a demo storage folder and runs the program against them. Without a display it runs on a virtual
# one, with a private D-Bus session, an unlocked keyring of its own (no prompt can appear where
# nobody sees it) and a notification daemon; with x11vnc installed it can be watched over VNC on
# 127.0.0.1. Ctrl-C, or Quit in the tray menu, stops every process this script started.
#   CORVELLA_DEMO_FOLDER  the demo user's storage folder (default .cache/demo-storage)
#   CORVELLA_DEMO_HOME    the headless demo's HOME (default .cache/demo-home)
#   CORVELLA_VNC_PORT     the VNC port on 127.0.0.1 (default 5900)
source "$(dirname "$0")/lib.sh"

if [ "${CORVELLA_DEMO_INNER:-}" = 1 ]; then
  # Inside the virtual display and the private bus: the keyring, notifications, VNC, the program.
  echo "" | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1 || true
  helpers=()
  trap 'for pid in "${helpers[@]}"; do kill "$pid" 2>/dev/null || true; done' EXIT
  if command -v dunst >/dev/null; then
    dunst >/dev/null 2>&1 &
    helpers+=("$!")
  fi
  if command -v x11vnc >/dev/null; then
    x11vnc -display "$DISPLAY" -localhost -rfbport "${CORVELLA_VNC_PORT:-5900}" -forever -shared -nopw \
      -quiet >>"$CORVELLA_DEMO_LOGS/vnc.log" 2>&1 &
    helpers+=("$!")
  fi
  "$@" >>"$CORVELLA_DEMO_LOGS/program.log" 2>&1
  exit $?
fi

logs="$ROOT/.cache/demo-logs"
mkdir -p "$logs"
: >"$logs/build.log"
step() {
  # A step's output goes to the log; only a failure shows it.
  local what="$1"
  shift
  printf '%s... ' "$what" >&2
  if "$@" >>"$logs/build.log" 2>&1; then
    echo ok >&2
  else
    echo failed >&2
    tail -n 40 "$logs/build.log" >&2
    die "$what failed (whole log: $logs/build.log)"
  fi
}
step "Installing what is missing" "$ROOT/scripts/setup.sh"
step "Making the local CA" "$ROOT/dev/make-ca.sh"
step "Building the demo" "$ROOT/scripts/build.sh" demo
binary="$ROOT/build/demo/core/corvella-autodownload"
[ -x "$binary" ] || die "the demo build did not produce $binary"

# The demo user's storage: its root holds "Storage", the folder the program offers.
folder="${CORVELLA_DEMO_FOLDER:-$ROOT/.cache/demo-storage}"
if [ ! -d "$folder/Storage" ]; then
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

setsid node "$ROOT/dev/start.mjs" "$folder" --ready-file "$work/ready.json" >"$logs/standins.log" 2>&1 &
standins=$!
leaders+=("$standins")
for _ in $(seq 200); do
  [ -s "$work/ready.json" ] && break
  kill -0 "$standins" 2>/dev/null || { cat "$logs/standins.log" >&2; die "the stand-in services did not start"; }
  sleep 0.1
done
[ -s "$work/ready.json" ] || die "the stand-in services did not start within 20 s"
read -r email code < <(node -e '
  const state = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
  console.log(state.accounts[0].email, state.loginCode);' "$work/ready.json")

: >"$logs/program.log"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  home="${CORVELLA_DEMO_HOME:-$ROOT/.cache/demo-home}"
  mkdir -p "$home/.local/share" "$home/.cache" "$home/.config" "$home/runtime"
  chmod 700 "$home/runtime"
  if command -v x11vnc >/dev/null; then
    watch="a VNC viewer on 127.0.0.1:${CORVELLA_VNC_PORT:-5900} (from elsewhere: ssh -L ${CORVELLA_VNC_PORT:-5900}:127.0.0.1:${CORVELLA_VNC_PORT:-5900})"
  else
    watch="install x11vnc to watch the virtual display over VNC on 127.0.0.1"
  fi
  # The private HOME keeps the demo's keyring, settings and session apart from the real user's.
  setsid env HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache" \
    XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$home/runtime" NO_AT_BRIDGE=1 \
    CORVELLA_DEMO_INNER=1 CORVELLA_DEMO_LOGS="$logs" \
    xvfb-run -a -s "-screen 0 1280x900x24" dbus-run-session -- "$0" "$binary" >>"$logs/program.log" 2>&1 &
else
  watch="on this display"
  setsid "$binary" >>"$logs/program.log" 2>&1 &
fi
program=$!
leaders+=("$program")

cat <<TEXT
Corvella demo is running ($watch).
  Sign in:  $email, login code $code
  Drop files into:  $folder/Storage
  Stop:  Ctrl-C here, or Quit in the tray menu
  Logs:  $logs
TEXT
status=0
wait "$program" || status=$?
echo "The program ended (exit code $status)."
exit "$status"
