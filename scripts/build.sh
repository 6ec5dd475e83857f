#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds one preset: release, demo, test or asan (see CMakePresets.json).
source "$(dirname "$0")/lib.sh"
preset="${1:-demo}"
cd "$ROOT"
case "$preset" in
  # These builds trust the stand-ins' local CA, which must exist before they compile.
  demo | test | bench | asan) "$ROOT/dev/make-ca.sh" >/dev/null ;;
esac
# A folder configured by another generator (the test presets used Makefiles before Ninja) cannot
# be configured again in place: it starts afresh.
errors="$(mktemp)"
trap 'rm -f "$errors"' EXIT
if cmake --preset "$preset" >/dev/null 2>"$errors"; then
  cat "$errors" >&2
elif grep -q "Does not match the generator used previously" "$errors"; then
  rm -rf "$ROOT/build/$preset/CMakeCache.txt" "$ROOT/build/$preset/CMakeFiles"
  cmake --preset "$preset" >/dev/null
else
  cat "$errors" >&2
  exit 1
fi
cmake --build --preset "$preset" -j "$(nproc)"
