#!/usr/bin/env bash
# base/ is the engine's ground floor: it includes nothing of the engine but
# itself, the platform interfaces included (what it needs from the platform
# is passed in as values). Prints each include that reaches elsewhere.
# Argument: the source tree.
set -uo pipefail
root="$1"
found="$(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$root"/base/*.h "$root"/base/*.cpp |
  grep -v '#[[:space:]]*include[[:space:]]*"base/')"
if [ -n "$found" ]; then
  echo "base/ includes files of other layers:"
  echo "$found"
  exit 1
fi
echo "passed"
