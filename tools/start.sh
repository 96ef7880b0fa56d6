#!/usr/bin/env bash
# Builds zebsh and starts it on its default drives, in the directory it was started from (so
# that C: is that directory). Arguments go to zebsh.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/tools/deps.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DZEBSH_TESTS=OFF >/dev/null
cmake --build "$root/build" --target zebsh
exec "$root/build/zebsh" "$@"
