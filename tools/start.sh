#!/usr/bin/env bash
# Builds zebsh and starts it on its default drives. Arguments go to zebsh.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
cmake -S . -B build -G Ninja -DZEBSH_TESTS=OFF >/dev/null
cmake --build build --target zebsh
exec build/zebsh "$@"
