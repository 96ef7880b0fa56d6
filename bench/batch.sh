#!/usr/bin/env bash
# Batch file throughput of the built zebsh, each figure one whole run, beside sh running the
# equivalent script in the same run:
#
#   bench/batch.sh BUILD_DIR [RUNS]
#
# 1. A batch file of 10,000 echo lines, output to /dev/null.
# 2. A loop of 2,000 passes through a GOTO label near the top of the file: one echo per pass,
#    counted with SET and IF (10 x 10 x 20).
# Each is run from a DOS drive (a host directory) and from a ZEB drive (an hd-4m image). Each
# figure is the best of RUNS runs (default 3).
set -euo pipefail

source "$(dirname "$0")/setup.sh" 3 "$@"
mkdir -p "$work/dos"

now_ns() { date +%s%N; }

# best_of COMMAND...: the fastest of RUNS runs, in microseconds.
best_of() {
  local best="" start elapsed
  for ((i = 0; i < runs; i++)); do
    start=$(now_ns)
    "$@"
    elapsed=$(( ($(now_ns) - start) / 1000 ))
    if [[ -z "$best" || $elapsed -lt $best ]]; then best=$elapsed; fi
  done
  echo "$best"
}

lines=10000
passes=2000

# --- the scripts --------------------------------------------------------------------------------
for ((n = 1; n <= lines; n++)); do printf 'echo line %d\r\n' "$n"; done >"$work/dos/echoes.bat"
for ((n = 1; n <= lines; n++)); do printf 'echo line %d\n' "$n"; done >"$work/echoes.sh"
{
  printf '@echo off\r\n:loop\r\necho pass\r\n'
  printf 'set u=%%u%%x\r\nif not %%u%%==xxxxxxxxxx goto loop\r\nset u=\r\n'
  printf 'set t=%%t%%x\r\nif not %%t%%==xxxxxxxxxx goto loop\r\nset t=\r\n'
  printf 'set h=%%h%%x\r\nif not %%h%%==xxxxxxxxxxxxxxxxxxxx goto loop\r\n'
} >"$work/dos/loop.bat"
cat >"$work/loop.sh" <<'SH'
n=0
while [ "$n" -lt 2000 ]; do
  echo pass
  n=$((n + 1))
done
SH

image="$work/zeb.img"
"$zebsh" --mkimage "$image" --format hd-4m >/dev/null
"$zebsh" --host-dir "$queues" --drive "C=$work/dos" --zeb "X=$image,format=hd-4m" --current C \
  /C copy c:*.bat x: >"$work/copy.log" 2>&1
grep -q "2 Fil(er) kopieret" "$work/copy.log" || { echo "copy onto the image failed:" >&2; cat "$work/copy.log" >&2; exit 1; }

# run_batch DRIVE NAME: one zebsh run of "call DRIVE:NAME", its output to /dev/null.
run_batch() {
  "$zebsh" --host-dir "$queues" --drive "C=$work/dos" --zeb "X=$image,format=hd-4m" --current C \
    /C call "$1:$2" </dev/null >/dev/null 2>&1
}
run_sh() { sh "$1" >/dev/null; }

# Every line and every pass is run: the counts are checked once on each drive.
for drive in c x; do
  got=$("$zebsh" --host-dir "$queues" --drive "C=$work/dos" --zeb "X=$image,format=hd-4m" --current C \
    /C call "$drive:echoes" </dev/null 2>&1 | grep -c '^line ' || true)
  [[ "$got" == "$lines" ]] || { echo "echoes on $drive: $got lines, not $lines" >&2; exit 1; }
  got=$("$zebsh" --host-dir "$queues" --drive "C=$work/dos" --zeb "X=$image,format=hd-4m" --current C \
    /C call "$drive:loop" </dev/null 2>&1 | grep -c '^pass' || true)
  [[ "$got" == "$passes" ]] || { echo "loop on $drive: $got passes, not $passes" >&2; exit 1; }
done

sh_echoes=$(best_of run_sh "$work/echoes.sh")
sh_loop=$(best_of run_sh "$work/loop.sh")
dos_echoes=$(best_of run_batch c echoes)
zeb_echoes=$(best_of run_batch x echoes)
dos_loop=$(best_of run_batch c loop)
zeb_loop=$(best_of run_batch x loop)

per() { awk -v t="$1" -v n="$2" 'BEGIN { printf "%.2f", t / n }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b == 0) b = 1; printf "%.1fx", a / b }'; }

echo "zebsh batch files (best of $runs runs, whole process, output to /dev/null)"
printf '  %-40s %10s %14s %10s\n' "" "total ms" "us per line" "vs sh"
row() {  # row LABEL MICROSECONDS COUNT SH_MICROSECONDS
  printf '  %-40s %10s %14s %10s\n' "$1" "$(( $2 / 1000 ))" "$(per "$2" "$3")" "$(ratio "$2" "$4")"
}
row "$lines echo lines, DOS drive" "$dos_echoes" "$lines" "$sh_echoes"
row "$lines echo lines, ZEB drive (hd-4m)" "$zeb_echoes" "$lines" "$sh_echoes"
row "sh, the same $lines lines" "$sh_echoes" "$lines" "$sh_echoes"
echo "  (the GOTO loop: figures per pass of one echo line and its counting)"
row "$passes GOTO passes, DOS drive" "$dos_loop" "$passes" "$sh_loop"
row "$passes GOTO passes, ZEB drive (hd-4m)" "$zeb_loop" "$passes" "$sh_loop"
row "sh, a while loop of $passes passes" "$sh_loop" "$passes" "$sh_loop"
