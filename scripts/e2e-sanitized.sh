#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the end-to-end tests against the AddressSanitizer/UBSan build (build/asan) under Xvfb and
# fails if the program, or any copy of it the tests start, reported anything. The program's output
# goes wherever its starter sends it (often nowhere a test reads), so every report is written to a
# file of its own and the folder is checked afterwards.
#   scripts/e2e-sanitized.sh [test files...]   (default: the whole suite and e2e/sanitized, which
#                                               makes sense only here: a program left idle)
source "$(dirname "$0")/lib.sh"
cd "$ROOT"

binary="${CORVELLA_BINARY:-$ROOT/build/asan/core/corvella-autodownload}"
[ -x "$binary" ] || die "no sanitizer build at $binary: run scripts/build.sh asan"

reports="$(mktemp -d "${TMPDIR:-/tmp}/corvella-sanitizer-reports.XXXXXX")"
trap 'rm -rf "$reports"' EXIT

# Each process writes "<tool>.<pid>" only when it has something to report. Errors stop the program
# (halt_on_error, and the build does not recover from UBSan checks).
# No leak check at exit: the program now ends by returning from main, and what GTK and the web
# engine keep until the process ends would be reported as ours. The unit tests keep the check.
export ASAN_OPTIONS="log_path=$reports/asan:halt_on_error=1:detect_leaks=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
# The web engine's own reports are no finding of ours: scripts/ubsan.supp says which and why.
export UBSAN_OPTIONS="log_path=$reports/ubsan:print_stacktrace=1:halt_on_error=1:suppressions=$ROOT/scripts/ubsan.supp${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
export CORVELLA_BINARY="$binary"

files=("$@")
[ ${#files[@]} -gt 0 ] || files=(e2e/tests/*.test.mjs e2e/sanitized/*.test.mjs)
status=0
"$ROOT/scripts/e2e.sh" "${files[@]}" || status=$?

found=("$reports"/*)
if [ -e "${found[0]}" ]; then
  for report in "${found[@]}"; do
    printf '\n--- %s ---\n' "$(basename "$report")" >&2
    cat "$report" >&2
  done
  die "the sanitizers reported ${#found[@]} time(s) (above)"
fi
exit "$status"
