#!/usr/bin/env bash
# Builds and runs every test: a plain build, then the same tests under ASan and UBSan.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
jobs=$(nproc)
for variant in plain sanitize; do
  dir=build-test-$variant
  san=OFF
  [ "$variant" = sanitize ] && san=ON
  cmake -S . -B "$dir" -G Ninja -DZEBSH_SANITIZE=$san >/dev/null
  cmake --build "$dir" -j "$jobs"
  echo "== $variant tests"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs"
done
