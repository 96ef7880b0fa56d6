#!/usr/bin/env bash
# Speed and footprint of the built zebsh against host programs doing the same work, every
# reference measured in the same run on the same files.
#
#   bench/run.sh BUILD_DIR [RUNS]
#
# Each workload and its reference are timed alternately in RUNS pairs (default 9; start-up takes
# five times as many), whole process, in milliseconds. Every target line shows the median time
# of each, the median and the range of the pair ratios, the limit and whether it holds; the load
# average is shown at the start and the end. Every file copied out of an image is compared with
# its source, every DIR listing with the names and sizes it must show, every typed text with the
# text it must be, and the runs of one benchmark must print the same bytes: a check that fails
# ends the run with status 1. bench/batch.sh, when there is one, follows with the batch
# benchmarks; the end counts the targets missed (a miss leaves the status 0).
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
  zeb $clock "$@" </dev/null >"$log" 2>&1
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

expect_copies() {  # expect_copies FROM TO: TO holds a copy of every file of FROM, byte for byte, and no other
  diff -rq "$1" "$2" >/dev/null || fail "$2 does not hold the files of $1 byte for byte"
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
# receives every file of FROM; filled_from tells the checks which files the image holds.
declare -A filled_from
fill_image() {
  : >"$1"
  shell_run "$work/fill.log" --drive "C=$3" --zeb "$2" --current C /C copy 'c:*.*' x:
  expect_count "$work/fill.log" "$(ls "$3" | wc -l)"
  filled_from[$2]=$3
}

echo "zebsh speed and footprint ($runs alternating pairs, start-up $((runs * 5)); whole process)"
echo "load average at the start: $(load_average)"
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
# Every one of hd-4m's 1,024 entries in use: 1,016 files of a block each fill the data area, and
# 8 empty files take the rest.
full="$work/full"
make_files "$full" 1016 $(seq 1 100)
for ((n = 1016; n < 1024; n++)); do : >"$full/$(printf 'f%04d.dat' "$n")"; done
full_img="$work/full.img"
fill_image "$full_img" "X=$full_img,format=hd-4m" "$full"
# A Linux text of 0.9 MB in 20,000 lines of 45 bytes; TYPE gives it with CR LF line ends.
text="$work/text"
mkdir -p "$text"
awk 'BEGIN { for (n = 1; n <= 20000; n++) printf "line %05d of the benchmark text and filler.\n", n }' >"$text/big.txt"
sed 's/$/\r/' "$text/big.txt" >"$work/big.crlf"
# The answers to MORE's pauses (one every 23 lines), with some to spare.
printf '\r%.0s' $(seq 1000) >"$work/answers"
empty="$work/empty"
mkdir -p "$empty"

out="$work/out"
clear_out() { rm -rf "$out" && mkdir -p "$out"; }
fresh_mixed() { rm -f "$work/fresh.img" && : >"$work/fresh.img"; }
run_output() { same_output "$2"; }  # the check of a command whose first word is its LOG

# --- start and exit, and finding the format ------------------------------------------------------
start_zebsh() { zeb --drive "C=$empty" --current C /C </dev/null >/dev/null 2>&1; }
# Without --host-dir: the process's own host directory under $XDG_RUNTIME_DIR (the run's).
start_zebsh_own() { "${zeb_prefix[@]}" "$zebsh" --drive "C=$empty" --current C /C </dev/null >/dev/null 2>&1; }
start_dash() { dash -c :; }
saved_runs=$runs
runs=$((runs * 5))
pair : : start_zebsh -- : : start_dash
target "start and exit, zebsh /C, one DOS drive" "dash -c :" 1.25
pair : : start_zebsh_own -- : : start_dash
target "start and exit, own host directory" "dash -c :" 1.25
runs=$saved_runs
measure_peak "start and exit" : start_zebsh

dir_run() {  # dir_run LOG ZEB
  shell_run "$1" --drive "D=$empty" --zeb "$2" --current D /C dir x:
}
pair : run_output dir_run "$work/found.log" "X=$full_img" -- : run_output dir_run "$work/named.log" "X=$full_img,format=hd-4m"
expect_listing "$work/found.log" "$full"
expect_listing "$work/named.log" "$full"
target "DIR of a full hd-4m directory, format found" "the same with format=hd-4m" 2.0
measure_peak "DIR, format found" : dir_run "$work/peak.log" "X=$full_img"

# --- DIR -----------------------------------------------------------------------------------------
ls_small() { ls -l "$small" >/dev/null; }
pair : run_output dir_run "$work/dir1000.log" "$small_zeb" -- : : ls_small
expect_listing "$work/dir1000.log" "$small"
target "DIR of 1,000 files on hd-4m" "ls -l of 1,000 host files" 1.0
measure_peak "DIR of 1,000 files" : dir_run "$work/peak.log" "$small_zeb"

pair : run_output dir_run "$work/lin4.log" "$lin4_zeb" -- : run_output dir_run "$work/lin1.log" "$lin1_zeb"
expect_listing "$work/lin1.log" "$small"
expect_listing "$work/lin4.log" "$small4k"
target "DIR of 4,000 files, 4,096 entries, 8 KiB blocks" "DIR of 1,000, 1,024 entries" 4.5
measure_peak "DIR of 4,000 files" : dir_run "$work/peak.log" "$lin4_zeb"

# --- TYPE and MORE -------------------------------------------------------------------------------
type_out() {  # type_out LOG
  shell_run "$1" --drive "C=$text" --current C /C type big.txt '>' typed.txt
}
typed() { cmp -s "$text/typed.txt" "$work/big.crlf" || fail "TYPE did not write the text with CR LF line ends"; }
cat_out() { cat "$text/big.txt" >"$text/cat.txt"; }
pair : typed type_out "$work/type.log" -- : : cat_out
target "TYPE of a 0.9 MB text (20,000 lines) > file" "cat big.txt > file" 1.5
measure_peak "TYPE into a file" : type_out "$work/peak.log"

more_run() {  # more_run LOG: the pauses are answered from standard input
  # shellcheck disable=SC2086
  zeb $clock --drive "C=$text" --current C /C type big.txt '|' more <"$work/answers" >"$1" 2>&1
}
# MORE showed every line in order; a prompt ends in CR, and the line after it starts after one.
paged() {
  tr '\r' '\n' <"$2" | grep -a '^line ' | cmp -s - "$text/big.txt" || fail "MORE did not show the text: $2"
}
# shellcheck disable=SC2002  # the reference is a pipe from cat
cat_pipe() { cat "$text/big.txt" | cat >"$work/cat.out"; }
pair : paged more_run "$work/more.log" -- : : cat_pipe
target "TYPE big.txt | MORE, pauses answered" "cat big.txt | cat" 2.5
measure_peak "TYPE | MORE" : more_run "$work/peak.log"

# --- COPY ----------------------------------------------------------------------------------------
copy_out() {  # copy_out LOG ZEB
  shell_run "$1" --drive "D=$out" --zeb "$2" --current D /C copy 'x:*.*' d:
}
# copied copy_out LOG ZEB: the run printed what the first did, and copied every file of the image.
copied() {
  local from=${filled_from[$3]}
  same_output "$2"
  expect_count "$2" "$(ls "$from" | wc -l)"
  expect_copies "$from" "$out"
}
cp_from() { cp -r "$1"/. "$out"; }

copy_target() {  # copy_target NAME FILES LOG ZEB LIMIT: COPY out of ZEB against cp -r of its files
  local name=$1 files=$2 log=$3 zeb=$4 limit=$5
  pair clear_out copied copy_out "$log" "$zeb" -- clear_out : cp_from "${filled_from[$zeb]}"
  target "COPY of $name out of hd-4m" "cp -r of the $files" "$limit"
  measure_peak "COPY of $files out" clear_out copy_out "$work/peak.log" "$zeb"
}
copy_target "200 files (3 MiB)" "200 files" "$work/out200.log" "$mixed_zeb" 1.2
copy_target "1,000 small files" "1,000 files" "$work/out1000.log" "$small_zeb" 1.2

pair clear_out copied copy_out "$work/out4k.log" "$lin4_zeb" -- clear_out copied copy_out "$work/out1k.log" "$lin1_zeb"
target "COPY of 4,000 files out, 4,096 entries" "COPY of 1,000, 1,024 entries" 4.4
measure_peak "COPY of 4,000 files out" clear_out copy_out "$work/peak.log" "$lin4_zeb"

copy_in() {  # copy_in LOG: the 200 files into a fresh image
  shell_run "$1" --drive "C=$mixed" --zeb "X=$work/fresh.img,format=hd-4m" --current C /C copy 'c:*.*' x:
}
copied_in() {
  same_output "$2"
  expect_count "$2" 200
}
pair fresh_mixed copied_in copy_in "$work/in200.log" -- clear_out : cp_from "$mixed"
target "COPY of 200 files (3 MiB) into a fresh hd-4m" "cp -r of the 200 files" 1.5
measure_peak "COPY of 200 files in" fresh_mixed copy_in "$work/peak.log"
# The image it made gives every file back unchanged.
clear_out
shell_run "$work/back.log" --drive "D=$out" --zeb "X=$work/fresh.img,format=hd-4m" --current D /C copy 'x:*.*' d:
expect_copies "$mixed" "$out"

memory_target "peak resident memory" 3072

# --- report --------------------------------------------------------------------------------------
echo
report_targets
echo
echo "every copied file matched its source; every listing showed its files and sizes; every typed"
echo "text was the text; the runs of each benchmark printed the same bytes. Digest of the outputs"
echo "of DIR and COPY (equal for two builds that print alike):"
cat "$work"/dir1000.log "$work"/lin1.log "$work"/lin4.log "$work"/out200.log "$work"/out1000.log \
  "$work"/in200.log | sha256sum | cut -c1-16

if [[ -f "$here/batch.sh" ]]; then
  echo
  BENCH_TALLY=$tally bash "$here/batch.sh" "$build" "$runs"
fi
echo
echo "load average at the end: $(load_average)"
summary
