#!/usr/bin/env bash
# Speed and footprint of the built zebsh against host programs doing the same work, every
# reference measured in the same run on the same files.
#
#   bench/run.sh BUILD_DIR [RUNS]
#
# Each figure is the median of RUNS runs (default 9; start-up takes five times as many), whole
# process, in milliseconds. Every target is printed with zebsh's time, the reference's, their
# ratio and the limit. Every file copied out of an image is compared with its source, every DIR
# listing with the names and sizes it must show, and the runs of one benchmark must print the
# same bytes. bench/batch.sh, when there is one, follows with the batch benchmarks.
set -euo pipefail

source "$(dirname "$0")/setup.sh" 9 "$@"
for tool in dash ls cp /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "$tool is needed" >&2; exit 2; }
done
here="$(cd "$(dirname "$0")" && pwd)"

# A fixed clock: the listings of two builds can then be compared byte for byte.
clock="--clock 2026-03-01T10:00"

fail() {
  echo "bench: $*" >&2
  exit 1
}

shell_run() {  # shell_run LOG ARGS...: one zebsh run; its console output goes to LOG
  local log=$1
  shift
  # shellcheck disable=SC2086
  "$zebsh" --host-dir "$queues" $clock "$@" </dev/null >"$log" 2>&1
}

# median SETUP CHECK COMMAND...: RUNS times, runs SETUP (a function name, or :), the command
# and CHECK (a function given the command's words, or :); only the command is timed. Prints the
# median time of the command in milliseconds.
median() {
  local setup=$1 check=$2
  shift 2
  local times=() start stop
  for ((i = 0; i < runs; i++)); do
    "$setup"
    start=$EPOCHREALTIME
    "$@"
    stop=$EPOCHREALTIME
    "$check" "$@"
    times+=("$(awk -v a="$start" -v b="$stop" 'BEGIN { printf "%.3f", (b - a) * 1000 }')")
  done
  printf '%s\n' "${times[@]}" | sort -g | awk '{ t[NR] = $1 } END { printf "%.2f", (NR % 2) ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2 }'
}

# Peak resident memory of zebsh, in KiB, over every benchmark that measures it.
peak_kib=0
peak_where=""
measure_peak() {  # measure_peak WHAT SETUP ARGS...: one more zebsh run under /usr/bin/time
  local what=$1 setup=$2
  shift 2
  "$setup"
  /usr/bin/time -f %M -o "$work/rss" "$zebsh" --host-dir "$queues" $clock "$@" </dev/null >/dev/null 2>&1
  local kib
  kib=$(tail -1 "$work/rss")
  if ((kib > peak_kib)); then peak_kib=$kib peak_where=$what; fi
}

# same_output LOG ...: every run of a benchmark prints the same bytes as its first.
same_output() {
  local log=$1
  if [[ ! -e "$log.first" ]]; then cp "$log" "$log.first"; return; fi
  cmp -s "$log" "$log.first" || fail "output of a later run differs from the first: $log"
}

expect_count() {  # expect_count LOG N: the run ended with "N Fil(er) kopieret"
  grep -q "^ *$2 Fil(er) kopieret" "$1" || { cat "$1" >&2; fail "unexpected output in $1"; }
}

# expect_listing LOG DIR: the DIR listing shows every file of the host directory DIR with its
# size, and the count of them.
expect_listing() {
  local log=$1 dir=$2 expected shown
  expected=$(cd "$dir" && for f in *; do
    base=${f%.*} ext=${f##*.}
    printf '%-8s %-3s %9d\n' "${base^^}" "${ext^^}" "$(stat -c %s "$f")"
  done | sort)
  shown=$(tr -d '\r' <"$log" | awk 'NF >= 5 && $3 ~ /^[0-9]+$/ && $4 ~ /^[0-9]+-[0-9]+-[0-9]+$/ { printf "%-8s %-3s %9d\n", $1, $2, $3 }' | sort)
  [[ "$expected" == "$shown" ]] || fail "the listing in $log does not show the files of $dir"
  grep -q "^ *$(ls "$dir" | wc -l) Fil(er)" "$log" || fail "the listing in $log has the wrong count"
}

expect_copies() {  # expect_copies FROM TO: TO holds a copy of every file of FROM, byte for byte
  local f
  for f in "$1"/*; do
    cmp -s "$f" "$2/$(basename "$f")" || fail "copied file differs: $(basename "$f")"
  done
  [[ $(ls "$1" | wc -l) == $(ls "$2" | wc -l) ]] || fail "$2 holds other files than $1"
}

# make_files DIR COUNT SIZES...: COUNT files of the sizes in turn, named f0000.dat on.
make_files() {
  local dir=$1 count=$2
  shift 2
  local sizes=("$@") n
  mkdir -p "$dir"
  for ((n = 0; n < count; n++)); do
    head -c "${sizes[$((n % ${#sizes[@]}))]}" /dev/urandom >"$dir/$(printf 'f%04d.dat' "$n")"
  done
}

# fill_image IMAGE ZEB-OPTION FROM: an empty image file (it reads as freshly formatted) that then
# receives every file of FROM.
fill_image() {
  : >"$1"
  shell_run "$work/fill.log" --drive "C=$3" --zeb "$2" --current C /C copy 'c:*.*' x:
  expect_count "$work/fill.log" "$(ls "$3" | wc -l)"
}

targets=()
target() {  # target NAME ZEBSH-MS REFERENCE-NAME REFERENCE-MS LIMIT
  local ratio verdict
  ratio=$(awk -v a="$2" -v b="$4" 'BEGIN { printf "%.2f", a / (b > 0 ? b : 0.001) }')
  verdict=$(awk -v r="$ratio" -v l="$5" 'BEGIN { print (r <= l ? "holds" : "MISSED") }')
  targets+=("$(printf '  %-48s %9s ms  %-30s %9s ms  %5sx  %s (limit %sx)' "$1" "$2" "$3" "$4" "$ratio" "$verdict" "$5")")
}

echo "zebsh speed and footprint (median of $runs runs, whole process; start-up $((runs * 5)) runs)"
echo "preparing the files and images..."

# --- data --------------------------------------------------------------------------------------
mixed="$work/mixed"  # 200 files, about 3 MiB
make_files "$mixed" 200 100 1000 4096 5000 16384 16385 30000 50000
small="$work/small"  # 1,000 files of 1 to 100 bytes
make_files "$small" 1000 $(seq 1 100)
mixed_img="$work/mixed.img"
mixed_zeb="X=$mixed_img,format=hd-4m"
fill_image "$mixed_img" "$mixed_zeb" "$mixed"
small_img="$work/small.img"
small_zeb="X=$small_img,format=hd-4m"
fill_image "$small_img" "$small_zeb" "$small"
# The large geometry, once with 1,024 entries holding 1,000 files and once with 4,096 holding 4,000.
large="sector=1024,spt=32,tracks=1024,reserved=0,block=8192"
small4k="$work/small4k"
make_files "$small4k" 4000 $(seq 1 100)
lin1_img="$work/lin1.img"
lin1_zeb="X=$lin1_img,$large,entries=1024"
fill_image "$lin1_img" "$lin1_zeb" "$small"
lin4_img="$work/lin4.img"
lin4_zeb="X=$lin4_img,$large,entries=4096"
fill_image "$lin4_img" "$lin4_zeb" "$small4k"
empty="$work/empty"
mkdir -p "$empty"

out="$work/out"
clear_out() { rm -rf "$out" && mkdir -p "$out"; }
fresh_mixed() { rm -f "$work/fresh.img" && : >"$work/fresh.img"; }

# --- start and exit ----------------------------------------------------------------------------
start_zebsh() { "$zebsh" --host-dir "$queues" --drive "C=$empty" --current C /C </dev/null >/dev/null 2>&1; }
start_dash() { dash -c :; }
saved_runs=$runs
runs=$((runs * 5))
t_start=$(median : : start_zebsh)
t_dash=$(median : : start_dash)
runs=$saved_runs
target "start and exit, zebsh /C, one DOS drive" "$t_start" "dash -c :" "$t_dash" 2.0
measure_peak "start and exit" : --drive "C=$empty" --current C /C

# --- DIR -----------------------------------------------------------------------------------------
run_output() { same_output "$2"; }  # the log of dir_run and copy_out
dir_run() {  # dir_run LOG ZEB
  shell_run "$1" --drive "D=$empty" --zeb "$2" --current D /C dir x:
}
ls_small() { ls -l "$small" >/dev/null; }
t_dir=$(median : run_output dir_run "$work/dir1000.log" "$small_zeb")
expect_listing "$work/dir1000.log" "$small"
t_ls=$(median : : ls_small)
target "DIR of 1,000 files on hd-4m" "$t_dir" "ls -l of 1,000 host files" "$t_ls" 1.0
measure_peak "DIR of 1,000 files" : --drive "D=$empty" --zeb "$small_zeb" --current D /C dir x:

t_lin1=$(median : run_output dir_run "$work/lin1.log" "$lin1_zeb")
expect_listing "$work/lin1.log" "$small"
t_lin4=$(median : run_output dir_run "$work/lin4.log" "$lin4_zeb")
expect_listing "$work/lin4.log" "$small4k"
target "DIR of 4,000 files, 4,096 entries, 8 KiB blocks" "$t_lin4" "DIR of 1,000, 1,024 entries" "$t_lin1" 4.5
measure_peak "DIR of 4,000 files" : --drive "D=$empty" --zeb "$lin4_zeb" --current D /C dir x:

# --- COPY ----------------------------------------------------------------------------------------
copy_out() {  # copy_out LOG ZEB
  shell_run "$1" --drive "D=$out" --zeb "$2" --current D /C copy 'x:*.*' d:
}
cp_from() { cp -r "$1"/. "$out"; }

# copy_target NAME FILES LOG ZEB FROM COUNT LIMIT: COPY of every file out of the image ZEB (which
# holds the COUNT files of FROM) against cp -r of FROM, each checked file by file; cp's time is
# left in t_copy_cp.
copy_target() {
  local name=$1 files=$2 log=$3 zeb=$4 from=$5 count=$6 limit=$7 t_zebsh t_cp
  t_zebsh=$(median clear_out run_output copy_out "$log" "$zeb")
  expect_count "$log" "$count"
  expect_copies "$from" "$out"
  t_cp=$(median clear_out : cp_from "$from")
  expect_copies "$from" "$out"
  target "COPY of $name out of hd-4m" "$t_zebsh" "cp -r of the $files" "$t_cp" "$limit"
  measure_peak "COPY of $files out" clear_out --drive "D=$out" --zeb "$zeb" --current D /C copy 'x:*.*' d:
  t_copy_cp=$t_cp
}

copy_target "200 files (3 MiB)" "200 files" "$work/out200.log" "$mixed_zeb" "$mixed" 200 2.5
t_cp=$t_copy_cp  # the reference of COPY into a fresh image below
copy_target "1,000 small files" "1,000 files" "$work/out1000.log" "$small_zeb" "$small" 1000 3.0

# Into a fresh image: no limit against cp, only against what it was; shown with cp's time.
copy_in() {
  shell_run "$work/in200.log" --drive "C=$mixed" --zeb "X=$work/fresh.img,format=hd-4m" --current C /C copy 'c:*.*' x:
}
in_output() { same_output "$work/in200.log"; }
t_in=$(median fresh_mixed in_output copy_in)
expect_count "$work/in200.log" 200
measure_peak "COPY of 200 files in" fresh_mixed --drive "C=$mixed" --zeb "X=$work/fresh.img,format=hd-4m" --current C /C copy 'c:*.*' x:
# The image it made gives every file back unchanged.
clear_out
shell_run "$work/back.log" --drive "D=$out" --zeb "X=$work/fresh.img,format=hd-4m" --current D /C copy 'x:*.*' d:
expect_copies "$mixed" "$out"

# --- report --------------------------------------------------------------------------------------
echo
printf '  %-48s %12s  %-30s %12s  %s\n' "target" "zebsh" "reference" "" "ratio"
printf '%s\n' "${targets[@]}"
printf '  %-48s %9s ms  %-30s %9s ms  %5.2fx  (no limit: it stays where it was or better)\n' \
  "COPY of 200 files (3 MiB) into a fresh hd-4m" "$t_in" "cp -r of the 200 files" "$t_cp" \
  "$(awk -v a="$t_in" -v b="$t_cp" 'BEGIN { print a / b }')"
rss_dash=$( /usr/bin/time -f %M dash -c : 2>&1 >/dev/null | tail -1)
printf '  %-48s %9s KiB %-30s %9s KiB %s\n' "peak resident memory (most: $peak_where)" "$peak_kib" \
  "dash -c :" "$rss_dash" "$( ((peak_kib <= 4096)) && echo "holds (limit 4096 KiB)" || echo "MISSED (limit 4096 KiB)")"
echo
echo "every copied file matched its source; every listing showed its files and sizes; the runs of each"
echo "benchmark printed the same bytes. Digest of the outputs (equal for two builds that print alike):"
cat "$work"/dir1000.log "$work"/lin1.log "$work"/lin4.log "$work"/out200.log "$work"/out1000.log \
  "$work"/in200.log | sha256sum | cut -c1-16

if [[ -f "$here/batch.sh" ]]; then
  echo
  bash "$here/batch.sh" "$build"
fi
