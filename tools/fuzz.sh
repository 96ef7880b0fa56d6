#!/usr/bin/env bash
# Runs every fuzzer for SECONDS (default 60) on its seed corpus fuzz/corpus/NAME, which also holds
# the input of every fault found so far: those run first, then whatever the fuzzer makes of them.
# New inputs go to build-test-fuzz/corpus-NAME, not into the tree; a crash leaves its input in
# build-test-fuzz/artifacts-NAME/. Every fuzzer runs even when one fails; the exit code says
# whether all ran clean.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
bash tools/deps.sh clang libclang-rt-dev
dir=build-test-fuzz  # the build tools/test.sh makes for its short runs
CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DZEBSH_WERROR=ON -DZEBSH_FUZZ=ON -DZEBSH_TESTS=OFF >/dev/null
cmake --build "$dir" -j "$(nproc)"
failed=()
for fuzzer in "$dir"/fuzz/*_fuzz; do
  name=$(basename "$fuzzer" _fuzz)
  mkdir -p "$dir/corpus-$name" "$dir/artifacts-$name"
  echo "== fuzzer $name: $seconds seconds on fuzz/corpus/$name"
  if "$fuzzer" "$dir/corpus-$name" "fuzz/corpus/$name" -max_total_time="$seconds" -timeout=30 \
    -artifact_prefix="$dir/artifacts-$name/" >"$dir/$name.log" 2>&1; then
    grep -E '^Done|^#[0-9]+.*DONE' "$dir/$name.log" | tail -n 1
  else
    tail -n 40 "$dir/$name.log"
    failed+=("$name")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzers that failed: ${failed[*]}"
  exit 1
fi
echo "every fuzzer ran clean"
