#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs end-to-end test files against the program in CORVELLA_BINARY (default build/test). Where
# private network namespaces can be made (as root, or with user namespaces), several files run at
# once, each in a namespace of its own with its own display, bus and HOME, so the stand-ins' ports
# never meet; elsewhere the files run one after another on one display.
#   scripts/e2e.sh [test files...]   (default: every file in e2e/tests)
#   CORVELLA_E2E_JOBS=N              files at once (default: the number of processors, at least 2;
#                                    1 runs them one after another)
source "$(dirname "$0")/lib.sh"
cd "$ROOT"

files=("$@")
[ ${#files[@]} -gt 0 ] || mapfile -t files < <(ls e2e/tests/*.test.mjs)
# A file's time grows with the files beside it; a hang still ends the file, later.
node_test=(node --test --test-concurrency=1 --test-timeout=600000)

jobs="${CORVELLA_E2E_JOBS:-$(nproc)}"
[ "$jobs" -ge 2 ] || [ -n "${CORVELLA_E2E_JOBS:-}" ] || jobs=2
if [ "$jobs" -le 1 ] || ! unshare -n true 2>/dev/null; then
  [ "$jobs" -le 1 ] || say "No private network namespaces here: the end-to-end files run one after another"
  exec "$ROOT/scripts/headless.sh" "${node_test[@]}" "${files[@]}"
fi

logs="$(mktemp -d "${TMPDIR:-/tmp}/corvella-e2e.XXXXXX")"
trap 'rm -rf "$logs"' EXIT

# The longest files (roughly the slowest) first, so that no long one starts last and runs alone.
mapfile -t files < <(wc -c "${files[@]}" | grep -v ' total$' | sort -rn | awk '{print $2}')

run_one() {
  local file="$1" log="$2" display="$3"
  local started=$SECONDS status=0
  # The test runner can outlive a file that timed out (the program it started keeps its output
  # open): the whole process group goes a little after the runner's own limit.
  CORVELLA_DISPLAY_NUMBER="$display" timeout -k 30 660 unshare -n sh -c 'ip link set lo up && exec "$0" "$@"' \
    "$ROOT/scripts/headless.sh" "${node_test[@]}" "$file" >"$log" 2>&1 || status=$?
  printf '%s %s\n' "$status" "$((SECONDS - started))" >"$log.done"
}

# xvfb-run's own choice of a free display can race between files started together: each slot
# has a display of its own, from a range the usual choice (99 upwards) does not reach.
free_display() {
  local number=$((400 + $1 * 10))
  while [ -e "/tmp/.X$number-lock" ]; do number=$((number + 1)); done
  echo "$number"
}

declare -A slot_of=()
failed=()
report() {
  local file="$1" log="$logs/$(basename "$1").log"
  read -r status took <"$log.done"
  if [ "$status" -eq 0 ]; then
    say "e2e $(basename "$file"): passed in $took s"
  else
    cat "$log" >&2
    say "e2e $(basename "$file"): FAILED ($status) after $took s"
    failed+=("$file")
  fi
}

running=()
next=0
while [ $next -lt ${#files[@]} ] || [ ${#running[@]} -gt 0 ]; do
  while [ $next -lt ${#files[@]} ] && [ ${#running[@]} -lt "$jobs" ]; do
    file="${files[$next]}"
    used=" ${slot_of[*]} "
    for ((slot = 0; slot < jobs; slot++)); do [[ "$used" == *" $slot "* ]] || break; done
    slot_of[$file]=$slot
    run_one "$file" "$logs/$(basename "$file").log" "$(free_display "$slot")" &
    running+=("$file")
    next=$((next + 1))
  done
  sleep 1
  still=()
  for file in "${running[@]}"; do
    if [ -e "$logs/$(basename "$file").log.done" ]; then
      report "$file"
      unset "slot_of[$file]"
    else
      still+=("$file")
    fi
  done
  running=("${still[@]}")
done

[ ${#failed[@]} -eq 0 ] || die "end-to-end files failed: ${failed[*]}"
