#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds, and runs every test: formatting and lint, the core's unit
# tests (also under AddressSanitizer and UBSan), the page's tests, and the end-to-end tests of the
# real program under Xvfb (once more against the sanitizer build). CORVELLA_SANITIZE=0 skips the
# sanitizer build and its runs.
source "$(dirname "$0")/lib.sh"
cd "$ROOT"
started=$SECONDS

# Each step's line says when it began; the summary at the end says how long each one took.
steps=()
step_name=""
step_began=$SECONDS
end_step() {
  [ -z "$step_name" ] || steps+=("$(printf '%5d s  %s' "$((SECONDS - step_began))" "$step_name")")
}
step() {
  end_step
  step_name="$1"
  step_began=$SECONDS
  say "[$(printf '%02d:%02d' $(((SECONDS - started) / 60)) $(((SECONDS - started) % 60)))] $1"
}

step "Set-up: what is missing"
"$ROOT/scripts/setup.sh"

# Formatting, lint and the tests of the page and the stand-ins need no core: they run beside the
# test build, which yields them the processors (nice) so that their own time-outs keep their margin.
# Nothing timing-sensitive of the core runs until they are done.
beside_log="$(mktemp "${TMPDIR:-/tmp}/corvella-beside.XXXXXX")"
trap 'rm -f "$beside_log"' EXIT
step "Formatting, lint, and the tests of the page and the stand-ins, begun beside the test build"
(
  set -e
  "$ROOT/scripts/check-format.sh"
  (cd ui && npm run --silent format:check && npm run --silent lint)
  (cd ui && npm run --silent typecheck && npm test --silent)
  node --test dev/test/*.test.mjs
) >"$beside_log" 2>&1 &
beside=$!

step "Core: build (test preset)"
test_build=0
nice -n 10 "$ROOT/scripts/build.sh" test || test_build=$?

step "Formatting, lint, and the tests of the page and the stand-ins: their results"
beside_status=0
wait "$beside" || beside_status=$?
cat "$beside_log"
[ "$beside_status" -eq 0 ] || die "formatting, lint, or the tests of the page or the stand-ins failed (above)"
[ "$test_build" -eq 0 ] || die "the test build failed (above)"

step "Core: unit tests"
ctest --preset test -j "$(nproc)" --label-regex unit

step "Package: build the .deb, lintian, unpack, run the installed --version, validate entry and metadata"
"$ROOT/scripts/check-package.sh" "$ROOT/build/test"

if [ "${CORVELLA_SANITIZE:-1}" != 0 ]; then
  step "Core: build under AddressSanitizer and UndefinedBehaviorSanitizer (asan preset)"
  "$ROOT/scripts/build.sh" asan
  step "Core: unit tests under AddressSanitizer and UndefinedBehaviorSanitizer"
  ctest --preset asan -j "$(nproc)" --label-regex unit
fi

step "End to end: the real program under Xvfb"
CORVELLA_BINARY="$ROOT/build/test/core/corvella-autodownload" "$ROOT/scripts/e2e.sh"

if [ "${CORVELLA_SANITIZE:-1}" != 0 ]; then
  step "End to end: the same suite against the sanitizer build, failing on any report"
  "$ROOT/scripts/e2e-sanitized.sh"
fi

end_step
printf '%s\n' "${steps[@]}" >&2
say "All tests passed in $((SECONDS - started)) s"
