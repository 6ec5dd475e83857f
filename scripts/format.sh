#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Formats every C++ file and the page's files in place.
source "$(dirname "$0")/lib.sh"
cd "$ROOT"
mapfile -t files < <(git ls-files --cached --others --exclude-standard -- 'core/*.cpp' 'core/*.h' 'bench/*.cpp' | while read -r f; do [ -f "$f" ] && echo "$f"; done)
clang-format -i "${files[@]}"
(cd ui && npm run --silent format)
