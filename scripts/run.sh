#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The demo: sets up, makes the local CA, builds the demo preset, starts the stand-in services over
# a demo storage folder and runs the program against them. Without a display it runs on a virtual
# one, with a private D-Bus session, an unlocked keyring of its own (no prompt can appear where
# nobody sees it) and a notification daemon; with x11vnc installed it can be watched over VNC on
# 127.0.0.1. Ctrl-C, or the program's end, stops every process this script started.
#   CORVELLA_DEMO_FOLDER  the demo user's storage folder (default .cache/demo-storage)
#   CORVELLA_DEMO_HOME    the headless demo's HOME (default .cache/demo-home)
#   CORVELLA_DEMO_LOGS    where the logs go (default .cache/demo-logs)
#   CORVELLA_VNC_PORT     the VNC port on 127.0.0.1 (default 5900)
#   CORVELLA_DEMO_BINARY  run this build of the program instead of building the demo; the
#                         stand-ins listen on the ports that build was made for
#   CORVELLA_DEMO_WEBDRIVER_PORT  (scripted checks, headless only) start WebKitWebDriver on this
#                         port of 127.0.0.1 in place of the program; a session then starts the
#                         program (a build with --automation) inside the demo's desktop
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
  if [ -n "${CORVELLA_DEMO_WEBDRIVER_PORT:-}" ]; then
    WebKitWebDriver --host=local --port="$CORVELLA_DEMO_WEBDRIVER_PORT" >>"$CORVELLA_DEMO_LOGS/program.log" 2>&1
  else
    "$@" >>"$CORVELLA_DEMO_LOGS/program.log" 2>&1
  fi
  exit $?
fi

logs="${CORVELLA_DEMO_LOGS:-$ROOT/.cache/demo-logs}"
mkdir -p "$logs"
logs="$(cd "$logs" && pwd)"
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
if [ -z "${CORVELLA_DEMO_BINARY:-}" ]; then
  step "Installing what is missing" "$ROOT/scripts/setup.sh"
fi
step "Making the local CA" "$ROOT/dev/make-ca.sh"
if [ -n "${CORVELLA_DEMO_BINARY:-}" ]; then
  binary="$(realpath "$CORVELLA_DEMO_BINARY")"
  [ -x "$binary" ] || die "$CORVELLA_DEMO_BINARY is not a program"
  # Test builds talk to stand-ins on ports of their own: listen where this build looks.
  config="$(dirname "$binary")/../generated/build-config.json"
  if [ -f "$config" ]; then
    eval "$(node -e '
      const config = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
      const backend = Number(new URL(config.backendBase).port || 443);
      const members = Number(new URL(config.memberstackApiOrigin).port || 443);
      console.log(`export CORVELLA_BACKEND_PORT=${backend} CORVELLA_STORAGE_PORT=${backend + 1}`);
      console.log(`export CORVELLA_MEMBERS_PORT=${members} CORVELLA_CONTROL_PORT=${backend + 6}`);' "$config")"
  fi
else
  step "Building the demo" "$ROOT/scripts/build.sh" demo
  binary="$ROOT/build/demo/core/corvella-autodownload"
  [ -x "$binary" ] || die "the demo build did not produce $binary"
fi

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
  # No tray host on the virtual display: closing the window ends the program.
  stop="Ctrl-C here, or close the program's window"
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
  stop="Ctrl-C here, or Quit in the tray menu"
  setsid "$binary" >>"$logs/program.log" 2>&1 &
fi
program=$!
leaders+=("$program")

cat <<TEXT
Corvella demo is running ($watch).
  Sign in:  $email, login code $code
  Drop files into:  $folder/Storage
  Stop:  $stop
  Logs:  $logs
TEXT
status=0
wait "$program" || status=$?
echo "The program ended (exit code $status)."
exit "$status"
