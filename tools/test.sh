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
  cmake -S . -B "$dir" -G Ninja -DZEBSH_WERROR=ON -DZEBSH_SANITIZE=$san >/dev/null
  cmake --build "$dir" -j "$jobs"
  echo "== $variant tests"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs"
done
# The fuzzers must keep building against the code they drive: a short run of each, where clang is.
if command -v clang++ >/dev/null 2>&1; then
  CC=clang CXX=clang++ cmake -S . -B build-test-fuzz -G Ninja -DZEBSH_WERROR=ON -DZEBSH_FUZZ=ON -DZEBSH_TESTS=OFF >/dev/null
  cmake --build build-test-fuzz -j "$jobs"
  echo "== fuzzers (short runs)"
  for fuzzer in build-test-fuzz/fuzz/*_fuzz; do
    "$fuzzer" -max_total_time=10 -seed=1 2>&1 | tail -n 1
  done
fi
