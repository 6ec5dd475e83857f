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
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$(nproc)"
