#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds one preset: release, demo, test or asan (see CMakePresets.json).
source "$(dirname "$0")/lib.sh"
preset="${1:-demo}"
cd "$ROOT"
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$(nproc)"
