#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The demo: sets up, makes the local CA, builds the demo preset, starts the stand-in services over
# a demo storage folder and runs the program against them, in a private HOME, D-Bus session and
# keyring of its own, so that the demo never touches the real user's settings, keyring or
# autostart folder. Without a display it runs on a virtual one with a window manager, watchable
# over VNC on 127.0.0.1. Ctrl-C, or the program's end, stops every process this script started
# and removes its temporary files.
#   scripts/run.sh [--help]
#   CORVELLA_DEMO_FOLDER  the demo user's storage folder (default .cache/demo-storage)
#   CORVELLA_DEMO_HOME    the demo's HOME (default .cache/demo-home)
#   CORVELLA_DEMO_REAL_HOME=1  with a display: run in the real HOME and session (tray, keyring,
#                         autostart are then the real ones)
#   CORVELLA_DEMO_LOGS    where the logs go (default .cache/demo-logs)
#   CORVELLA_VNC_PORT     the VNC port on 127.0.0.1 (default 5900)
#   CORVELLA_DEMO_BINARY  run this build of the program instead of building the demo; the
#                         stand-ins listen on the ports that build was made for
#   CORVELLA_DEMO_WEBDRIVER_PORT  (scripted checks, headless only) start WebKitWebDriver on this
#                         port of 127.0.0.1 in place of the program; a session then starts the
#                         program (a build with --automation) inside the demo's desktop
source "$(dirname "$0")/lib.sh"


if [ "${CORVELLA_DEMO_INNER:-}" = 1 ]; then
  # Inside the private bus (and, headless, the virtual display): the keyring, notifications, a
  # window manager and VNC, then the program.
  echo "" | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1 || true
  helpers=()
  trap 'for pid in "${helpers[@]}"; do kill "$pid" 2>/dev/null || true; done' EXIT
  if command -v dunst >/dev/null; then
    dunst >/dev/null 2>&1 &
    helpers+=("$!")
  fi
  desktop="display $DISPLAY"
  if [ "${CORVELLA_DEMO_HEADLESS:-}" = 1 ]; then
    desktop="virtual display $DISPLAY (authority file ${XAUTHORITY:-none})"
    if command -v openbox >/dev/null; then
      openbox >>"$CORVELLA_DEMO_LOGS/desktop.log" 2>&1 &
      helpers+=("$!")
      desktop="$desktop with the openbox window manager"
    fi
    if command -v x11vnc >/dev/null; then
      x11vnc -display "$DISPLAY" -localhost -rfbport "${CORVELLA_VNC_PORT:-5900}" -forever -shared -nopw \
        -quiet >>"$CORVELLA_DEMO_LOGS/vnc.log" 2>&1 &
      helpers+=("$!")
    fi
  fi
  # The outer script prints this once the desktop is up.
  echo "$desktop" >"$CORVELLA_DEMO_WORK/desktop.new" && mv "$CORVELLA_DEMO_WORK/desktop.new" "$CORVELLA_DEMO_WORK/desktop"
  if [ -n "${CORVELLA_DEMO_WEBDRIVER_PORT:-}" ]; then
    WebKitWebDriver --host=local --port="$CORVELLA_DEMO_WEBDRIVER_PORT" >>"$CORVELLA_DEMO_LOGS/program.log" 2>&1
  else
    "$@" >>"$CORVELLA_DEMO_LOGS/program.log" 2>&1
  fi
  exit $?
fi

usage() { awk 'NR > 2 && /^#/ { sub(/^# ?/, ""); print; next } NR > 2 { exit }' "$0"; }
case "${1:-}" in
  -h | --help)
    usage
    exit 0
    ;;
  "") ;;
  *)
    usage >&2
    die "unknown argument: $1"
    ;;
esac

logs="${CORVELLA_DEMO_LOGS:-$ROOT/.cache/demo-logs}"
mkdir -p "$logs"
logs="$(cd "$logs" && pwd)"
# One demo per logs folder: a second one says so and leaves the first's logs alone.
exec 9>>"$logs/.lock"
if ! flock -n 9; then
  die "a demo is already running with its logs in $logs: stop it first (Ctrl-C in its terminal)"
fi
: >"$logs/build.log"

elapsed() {
  local seconds=$((SECONDS - $1))
  if [ "$seconds" -ge 60 ]; then printf '%dm%02ds' $((seconds / 60)) $((seconds % 60)); else printf '%ds' "$seconds"; fi
}
step() {
  # A step's output goes to the log; only a failure shows it.
  local what="$1" began=$SECONDS
  shift
  printf '%s... ' "$what" >&2
  if "$@" >>"$logs/build.log" 2>&1; then
    echo "ok ($(elapsed "$began"))" >&2
  else
    echo failed >&2
    tail -n 40 "$logs/build.log" >&2
    die "$what failed (whole log: $logs/build.log)"
  fi
}
build_step() {
  # The build takes minutes the first time: show its progress every ten percent.
  local what="$1" began=$SECONDS last=-10 line percent
  shift
  echo "$what (progress every 10 %, whole log: $logs/build.log)" >&2
  while IFS= read -r line; do
    printf '%s\n' "$line" >>"$logs/build.log"
    [[ "$line" =~ ^\[\ *([0-9]+)%\] ]] || continue
    percent=${BASH_REMATCH[1]}
    if [ "$percent" -ge $((last + 10)) ]; then
      last=$percent
      echo "  $percent % after $(elapsed "$began")" >&2
    fi
  done < <("$@" 2>&1 || echo "corvella-build-failed $?")
  if tail -n 1 "$logs/build.log" | grep -q '^corvella-build-failed'; then
    tail -n 40 "$logs/build.log" >&2
    die "$what failed (whole log: $logs/build.log)"
  fi
  echo "$what: done in $(elapsed "$began")" >&2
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
  build_step "Building the demo" "$ROOT/scripts/build.sh" demo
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

# Everything temporary, xvfb-run's own folder included, lives here and goes at the end.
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

setsid node "$ROOT/dev/start.mjs" "$folder" --ready-file "$work/ready.json" >"$logs/standins.log" 2>&1 9>&- &
standins=$!
leaders+=("$standins")
for _ in $(seq 200); do
  [ -s "$work/ready.json" ] && break
  if ! kill -0 "$standins" 2>/dev/null; then
    cat "$logs/standins.log" >&2
    if grep -q EADDRINUSE "$logs/standins.log"; then
      die "the stand-in services' ports are taken: another demo or test run is using them"
    fi
    die "the stand-in services did not start"
  fi
  sleep 0.1
done
[ -s "$work/ready.json" ] || die "the stand-in services did not start within 20 s"
read -r email code < <(node -e '
  const state = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
  console.log(state.accounts[0].email, state.loginCode);' "$work/ready.json")

: >"$logs/program.log"
home="${CORVELLA_DEMO_HOME:-$ROOT/.cache/demo-home}"
mkdir -p "$home/.local/share" "$home/.cache" "$home/.config" "$home/runtime"
chmod 700 "$home/runtime"
# The private HOME and bus keep the demo's keyring, settings, session and autostart entry apart
# from the real user's, and the one-instance rule apart from a real copy of the program.
private=(env HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache"
  XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$home/runtime" NO_AT_BRIDGE=1 TMPDIR="$work"
  CORVELLA_DEMO_INNER=1 CORVELLA_DEMO_LOGS="$logs" CORVELLA_DEMO_WORK="$work")
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  # No tray host on the virtual display: closing the window ends the program.
  stop="Ctrl-C here, or close the program's window"
  if command -v x11vnc >/dev/null; then
    look="a VNC viewer on 127.0.0.1:${CORVELLA_VNC_PORT:-5900} (from elsewhere: ssh -L ${CORVELLA_VNC_PORT:-5900}:127.0.0.1:${CORVELLA_VNC_PORT:-5900})"
  else
    look="install x11vnc to watch the virtual display over VNC on 127.0.0.1"
  fi
  setsid "${private[@]}" CORVELLA_DEMO_HEADLESS=1 \
    xvfb-run -a -s "-screen 0 1280x900x24" dbus-run-session -- "$0" "$binary" >>"$logs/program.log" 2>&1 9>&- &
elif [ "${CORVELLA_DEMO_REAL_HOME:-}" = 1 ]; then
  look="this display, in your own HOME and session"
  stop="Ctrl-C here, or Quit in the tray menu"
  echo "display $DISPLAY${WAYLAND_DISPLAY:+ / $WAYLAND_DISPLAY}" >"$work/desktop"
  setsid "$binary" >>"$logs/program.log" 2>&1 9>&- &
else
  look="this display (private HOME and session bus: no tray; CORVELLA_DEMO_REAL_HOME=1 for your own)"
  stop="Ctrl-C here, or close the program's window"
  setsid "${private[@]}" dbus-run-session -- "$0" "$binary" >>"$logs/program.log" 2>&1 9>&- &
fi
program=$!
leaders+=("$program")
for _ in $(seq 200); do
  [ -s "$work/desktop" ] && break
  kill -0 "$program" 2>/dev/null || break
  sleep 0.1
done

cat <<TEXT
Corvella demo is running on the $(cat "$work/desktop" 2>/dev/null || echo "display").
  Look at it:  $look
  Sign in:  $email, login code $code
  Drop files into:  $folder/Storage
  Stop:  $stop
  Logs:  $logs
TEXT
status=0
wait "$program" || status=$?
echo "The program ended (exit code $status)."
exit "$status"
