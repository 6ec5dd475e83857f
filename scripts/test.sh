#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds, and runs every test: formatting and lint, the core's unit
# tests (also under AddressSanitizer and UBSan), the page's tests, and the end-to-end tests of the
# real program under Xvfb (once more against the sanitizer build). CORVELLA_SANITIZE=0 skips the
# sanitizer build and its runs.
source "$(dirname "$0")/lib.sh"
cd "$ROOT"
started=$SECONDS

"$ROOT/scripts/setup.sh"

say "Formatting and lint"
"$ROOT/scripts/check-format.sh"
(cd ui && npm run --silent format:check && npm run --silent lint)

say "Core: build (test preset) and unit tests"
"$ROOT/scripts/build.sh" test
ctest --preset test -j "$(nproc)" --label-regex unit

say "Package: build the .deb, lintian, unpack, run the installed --version, validate entry and metadata"
"$ROOT/scripts/check-package.sh" "$ROOT/build/test"

if [ "${CORVELLA_SANITIZE:-1}" != 0 ]; then
  say "Core: unit tests under AddressSanitizer and UndefinedBehaviorSanitizer"
  "$ROOT/scripts/build.sh" asan
  ctest --preset asan -j "$(nproc)" --label-regex unit
fi

say "Page: type check and tests"
(cd ui && npm run --silent typecheck && npm test --silent)

say "Stand-in services: tests"
node --test dev/test/*.test.mjs

say "End to end: the real program under Xvfb"
CORVELLA_BINARY="$ROOT/build/test/core/corvella-autodownload" "$ROOT/scripts/headless.sh" npm --prefix e2e test --silent

if [ "${CORVELLA_SANITIZE:-1}" != 0 ]; then
  say "End to end: the same suite against the sanitizer build, failing on any report"
  "$ROOT/scripts/e2e-sanitized.sh"
fi

say "All tests passed in $((SECONDS - started)) s"
