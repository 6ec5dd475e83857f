#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the optimised bench preset and runs every benchmark in turn, each on a private display, in a
# private network namespace, then prints one table of the figures beside their references, goals
# and commands, with the machine's load over each run. Every benchmark's whole output is kept in
# the log folder it names. Run as root (the namespace) on a machine left alone meanwhile:
#   bench/all.sh
#   CORVELLA_BENCH_SOAK=1 adds the ten-minute soak; CORVELLA_BENCH_LOGS=<folder> keeps the logs there.
set -euo pipefail
cd "$(dirname "$0")/.."
repo="$PWD"

if [ "${CORVELLA_BENCH_ALL_INNER:-}" != 1 ]; then
  # A folder made by Makefiles, before the test presets chose Ninja, is configured afresh.
  grep -qs '^CMAKE_GENERATOR:INTERNAL=Ninja$' build/bench/CMakeCache.txt ||
    rm -rf build/bench/CMakeCache.txt build/bench/CMakeFiles
  cmake --preset bench >/dev/null
  cmake --build --preset bench -j2 --target corvella-autodownload download_bench resume_bench first_frame
  logs="${CORVELLA_BENCH_LOGS:-$(mktemp -d "${TMPDIR:-/tmp}/corvella-bench.XXXXXX")}"
  mkdir -p "$logs"
  export CORVELLA_BENCH_ALL_INNER=1 CORVELLA_BENCH_LOGS="$logs"
  echo "machine: $(nproc) cores; load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
  exec unshare -n sh -c "ip link set lo up && exec bash '$repo/bench/all.sh'"
fi

logs="$CORVELLA_BENCH_LOGS"
bench="$repo/build/bench"

# run <name> <command...>: the command's whole output goes to <name>.log, and a line to the terminal.
run() {
  local name="$1"
  shift
  echo "== $name: $*"
  local started=$SECONDS
  # Each on a display, bus and keyring of its own: a session one bench stored must not make the
  # next start signed in.
  if ! "$repo/scripts/headless.sh" "$@" >"$logs/$name.log" 2>&1; then
    echo "   FAILED (see $logs/$name.log)"
  fi
  echo "   $((SECONDS - started)) s"
}

run download "$bench/bench/download_bench" 1024 8
run resume "$bench/bench/resume_bench" 2048
run footprint node bench/footprint/footprint.mjs
run startup node bench/startup/startup.mjs
run login_start node bench/startup/login_start.mjs
run poll node bench/poll/poll.mjs
run page_logic sh -c 'cd ui && npm run --silent bench'
if [ "${CORVELLA_BENCH_SOAK:-}" = 1 ]; then
  run soak env CORVELLA_SOAK_FILES=500 CORVELLA_SOAK_MINUTES=10 node bench/soak/soak.mjs
fi

# first <log> <extended regex>: the first matching line, or a dash when the bench printed none.
first() {
  local line
  line="$(grep -E -m1 -- "$2" "$logs/$1.log" 2>/dev/null || true)"
  echo "${line:-—}" | sed -E 's/^ +//; s/\|/\//g'
}
# load <log>: the machine's load over that bench (its last load line).
load() {
  grep -E 'machine load' "$logs/$1.log" 2>/dev/null | tail -1 | sed -E 's/.*machine load: //' || true
}
row() { # figure reference goal command load
  printf '| %s | %s | %s | `%s` | %s |\n' "$1" "$2" "$3" "$4" "$5"
}

echo
echo "| figure | reference | goal | command | machine load |"
echo "|---|---|---|---|---|"
row "$(first footprint '^login screen:'); $(first footprint '^login screen above MiniBrowser')" "$(first footprint '^MiniBrowser on a static copy')" \
  "≤ 10 MiB above the engine's floor" "node bench/footprint/footprint.mjs" "$(load footprint)"
row "$(first footprint '^watching ')" "the login screen above" "≤ 10 MiB above the engine's floor" \
  "node bench/footprint/footprint.mjs" "$(load footprint)"
row "$(first footprint '^CPU while watching')" "the program idle at the login screen" \
  "≤ 0.2 % of a core, about 10 ms per poll" "node bench/footprint/footprint.mjs" "$(load footprint)"
for size in 1000 10000 100000; do
  for kind in unchanged 'one changing'; do
    row "$(first poll "^$size files, $kind:")" "one request and one parse of the listing" \
      "$([ "$size" = 100000 ] && { [ "$kind" = unchanged ] && echo '≤ 50 ms page time' || echo '≤ 100 ms page time'; } || echo '—')" \
      "node bench/poll/poll.mjs" "$(load poll)"
  done
done
row "$(first poll '^core memory watching 100000')" "the core idle" "≤ 30 MiB over idle with 100,000 files, back down after" \
  "node bench/poll/poll.mjs" "$(load poll)"
row "$(first download 'ratio against curl -o \(median')" "\`curl -o\`; $(first download 'ratio against curl -o then fsync')" \
  "≥ 0.95 over ≥ 8 rounds" "build/bench/bench/download_bench 1024 8" "$(load download)"
row "$(first startup '^drawn: ratio')" "$(first startup '^drawn, exec to MiniBrowser without')" "≤ 1.0×" \
  "node bench/startup/startup.mjs" "$(load startup)"
row "$(first startup '^drawn, exec to program')" "the login screen's start-up" "—" \
  "node bench/startup/startup.mjs" "$(load startup)"
row "$(first login_start '^start with the window shown')" "$(first startup '^drawn, exec to program')" "≤ 1.5 s" \
  "node bench/startup/login_start.mjs" "$(load login_start)"
row "$(first login_start '^login start')" "—" "≤ 1.5 s" "node bench/startup/login_start.mjs" "$(load login_start)"
row "$(first resume '^requests:')" "the file's size" "—" "build/bench/bench/resume_bench 2048" "$(load resume)"
row "$(first page_logic '100 ×|tree|100000|100,000')" "—" "—" "(cd ui && npm run bench)" "—"
if [ "${CORVELLA_BENCH_SOAK:-}" = 1 ]; then
  row "$(first soak '^soak:'); $(first soak '^program memory')" "—" "every file, nothing left over" \
    "CORVELLA_SOAK_FILES=500 CORVELLA_SOAK_MINUTES=10 node bench/soak/soak.mjs" "$(load soak)"
fi
echo
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg); every bench's output: $logs"
