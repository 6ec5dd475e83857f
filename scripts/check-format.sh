#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Fails when a C++ file is not formatted as .clang-format says (scripts/format.sh fixes that).
source "$(dirname "$0")/lib.sh"
cd "$ROOT"
mapfile -t files < <(git ls-files --cached --others --exclude-standard -- 'core/*.cpp' 'core/*.h' 'bench/*.cpp' | while read -r f; do [ -f "$f" ] && echo "$f"; done)
clang-format --dry-run --Werror "${files[@]}"
