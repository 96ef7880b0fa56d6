#!/usr/bin/env bash
# COPY and DIR benchmarks on ZEB images, each one whole run of the built zebsh.
#
#   bench/run.sh BUILD_DIR [RUNS]
#
# 1. 200 files of mixed sizes (about 3 MiB) copied from a host directory into a fresh image of
#    the 4 MiB format, back out to another host directory (every file compared), and DIR of
#    that image.
# 2. Images whose directory holds 64, 256 and 1024 files: DIR, copying every file out, copying
#    the last file of the directory out, and copying 8 files in. The report shows the times and
#    how they grow against the 64-file image.
# Each figure is the best of RUNS runs (default 3), in milliseconds.
set -euo pipefail

if [[ $# -lt 1 ]]; then
  echo "usage: $0 BUILD_DIR [RUNS]" >&2
  exit 2
fi
zebsh="$(cd "$1" && pwd)/zebsh"
runs="${2:-3}"
[[ -x "$zebsh" ]] || { echo "no zebsh in $1" >&2; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# The host queues and data of these runs live here, apart from any shell the user has running.
queues="$work/queues"
mkdir -p "$queues" "$work/home/data" "$work/home/run"
export HOME="$work/home" XDG_DATA_HOME="$work/home/data" XDG_RUNTIME_DIR="$work/home/run"

shell_run() {  # shell_run LOG ARGS...: one zebsh run; its console output goes to LOG
  local log=$1
  shift
  "$zebsh" --host-dir "$queues" "$@" </dev/null >"$log" 2>&1
}

now_ns() { date +%s%N; }

# best_of SETUP COMMAND...: runs SETUP (a function name, or :) and then the command RUNS
# times; prints the fastest run of the command in milliseconds.
best_of() {
  local setup=$1
  shift
  local best="" start elapsed
  for ((i = 0; i < runs; i++)); do
    "$setup"
    start=$(now_ns)
    "$@"
    elapsed=$(( ($(now_ns) - start) / 1000000 ))
    if [[ -z "$best" || $elapsed -lt $best ]]; then best=$elapsed; fi
  done
  echo "$best"
}

expect_count() {  # expect_count LOG N: the run ended with "N Fil(er) kopieret"
  if ! grep -q "^ *$2 Fil(er) kopieret" "$1"; then
    echo "unexpected output in $1:" >&2
    cat "$1" >&2
    exit 1
  fi
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b == 0) b = 1; printf "%.1fx", a / b }'; }

# --- 1. 200 mixed files through a fresh 4 MiB image -----------------------------------------
sizes=(100 1000 4096 5000 16384 16385 30000 50000)
src="$work/mixed"
mkdir -p "$src"
total=0
for ((n = 0; n < 200; n++)); do
  size=${sizes[$((n % ${#sizes[@]}))]}
  head -c "$size" /dev/urandom >"$src/$(printf 'f%03d.dat' "$n")"
  total=$((total + size))
done

image="$work/mixed.img"
fresh_image() {
  rm -f "$image"
  "$zebsh" --mkimage "$image" --format hd-4m >/dev/null
}
copy_in() {
  shell_run "$work/in.log" --drive "C=$src" --zeb "X=$image,format=hd-4m" --current C /C copy c:*.* x:
}
out="$work/out"
clear_out() { rm -rf "$out" && mkdir -p "$out"; }
copy_out() {
  shell_run "$work/out.log" --drive "D=$out" --zeb "X=$image,format=hd-4m" --current D /C copy x:*.* d:
}
dir_image() { shell_run "$work/dir.log" --drive "D=$out" --zeb "X=$image,format=hd-4m" --current D /C dir x:; }

t_in=$(best_of fresh_image copy_in)
expect_count "$work/in.log" 200
t_out=$(best_of clear_out copy_out)
expect_count "$work/out.log" 200
for f in "$src"/*; do
  cmp -s "$f" "$out/$(basename "$f")" || { echo "copied file differs: $(basename "$f")" >&2; exit 1; }
done
t_dir=$(best_of : dir_image)

echo "zebsh COPY and DIR benchmarks (best of $runs runs, whole process)"
echo
printf '200 files, %d bytes, through a fresh hd-4m image (every file compared after the round trip)\n' "$total"
printf '  %-34s %8s ms   %8s KiB/s\n' "copy host -> image" "$t_in" "$(( total * 1000 / 1024 / (t_in > 0 ? t_in : 1) ))"
printf '  %-34s %8s ms   %8s KiB/s\n' "copy image -> host" "$t_out" "$(( total * 1000 / 1024 / (t_out > 0 ? t_out : 1) ))"
printf '  %-34s %8s ms\n' "dir of the image" "$t_dir"
echo

# --- 2. Directories of 64, 256 and 1024 files -----------------------------------------------
# The 4 MiB geometry with twice as many directory entries as files; an empty image file reads as
# a freshly formatted medium.
echo "Directories of growing size (hd-4m geometry on 512 tracks, twice as many entries as files, 1-100 byte files)"
printf '  %6s %10s %10s %10s %12s %10s %12s\n' files "dir ms" "copy all" "per file" "copy last" "copy 8 in" "growth(dir)"
base_dir="" base_all="" base_last="" base_in=""
for files in 64 256 1024; do
  entries=$((files * 2))
  many="$work/many$files"
  mkdir -p "$many"
  for ((n = 0; n < files; n++)); do head -c $((n % 100 + 1)) /dev/urandom >"$many/$(printf 'm%04d.dat' "$n")"; done
  extra="$work/extra$files"
  mkdir -p "$extra"
  for ((n = 0; n < 8; n++)); do head -c 2000 /dev/urandom >"$extra/$(printf 'new%d.dat' "$n")"; done
  img="$work/many$files.img"
  zeb="X=$img,format=hd-4m,tracks=512,entries=$entries"
  : >"$img"
  shell_run "$work/fill.log" --drive "C=$many" --zeb "$zeb" --current C /C copy c:*.* x:
  expect_count "$work/fill.log" "$files"
  cp "$img" "$img.full"
  outn="$work/outmany"
  clear_many_out() { rm -rf "$outn" && mkdir -p "$outn"; }
  dir_many() { shell_run "$work/dirmany.log" --drive "D=$outn" --zeb "$zeb" --current D /C dir x:; }
  copy_all() { shell_run "$work/all.log" --drive "D=$outn" --zeb "$zeb" --current D /C copy x:*.* d:; }
  last=$(printf 'm%04d.dat' $((files - 1)))
  copy_last() { shell_run "$work/last.log" --drive "D=$outn" --zeb "$zeb" --current D /C copy "x:$last" d:; }
  restore_full() { cp "$img.full" "$img"; }
  copy_new() { shell_run "$work/new.log" --drive "C=$extra" --zeb "$zeb" --current C /C copy c:*.* x:; }
  t_d=$(best_of clear_many_out dir_many)
  t_a=$(best_of clear_many_out copy_all)
  expect_count "$work/all.log" "$files"
  t_l=$(best_of clear_many_out copy_last)
  expect_count "$work/last.log" 1
  t_n=$(best_of restore_full copy_new)
  expect_count "$work/new.log" 8
  if [[ -z "$base_dir" ]]; then base_dir=$t_d base_all=$t_a base_last=$t_l base_in=$t_n; fi
  per=$(awk -v t="$t_a" -v n="$files" 'BEGIN { printf "%.2f", t / n }')
  printf '  %6d %10d %10d %10s %12d %10d %12s\n' "$files" "$t_d" "$t_a" "$per" "$t_l" "$t_n" "$(ratio "$t_d" "$base_dir")"
  summary+=("$(printf '  %6d files: dir %s, copy all %s, copy last %s, copy 8 in %s' "$files" \
    "$(ratio "$t_d" "$base_dir")" "$(ratio "$t_a" "$base_all")" "$(ratio "$t_l" "$base_last")" "$(ratio "$t_n" "$base_in")")")
done
echo
echo "Growth against the 64-file directory (16x the files at 1024):"
printf '%s\n' "${summary[@]}"
echo; bash "$(dirname "${BASH_SOURCE[0]}")/batch.sh" "$1" "$runs"
