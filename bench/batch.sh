#!/usr/bin/env bash
# Batch file throughput of the built zebsh, each figure a whole process, beside sh running the
# equivalent script in the same run:
#
#   bench/batch.sh BUILD_DIR [RUNS]
#
# 1. A batch file of 10,000 echo lines, output to /dev/null.
# 2. A loop of 2,000 passes through a GOTO label near the top of the file: one echo per pass,
#    counted with SET and IF (10 x 10 x 20).
# Each is run from a DOS drive (a host directory) and from a ZEB drive (an hd-4m image), timed
# alternately with sh in RUNS pairs (default 9), as bench/run.sh times its workloads; each target
# line shows the median times, the median and the range of the pair ratios and the limit.
set -euo pipefail

source "$(dirname "$0")/setup.sh" 9 "$@"
mkdir -p "$work/dos"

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
zeb --drive "C=$work/dos" --zeb "X=$image,format=hd-4m" --current C /C copy c:*.bat x: >"$work/copy.log" 2>&1
grep -q "2 Fil(er) kopieret" "$work/copy.log" || { echo "copy onto the image failed:" >&2; cat "$work/copy.log" >&2; exit 1; }

# run_batch DRIVE NAME: one zebsh run of "call DRIVE:NAME", its output to standard output.
run_batch() {
  zeb --drive "C=$work/dos" --zeb "X=$image,format=hd-4m" --current C /C call "$1:$2" </dev/null 2>&1
}
quiet_batch() { run_batch "$@" >/dev/null; }
quiet_sh() { sh "$1" >/dev/null; }

# Every line and every pass is run: the counts are checked once on each drive.
for drive in c x; do
  got=$(run_batch "$drive" echoes | grep -c '^line ' || true)
  [[ "$got" == "$lines" ]] || { echo "echoes on $drive: $got lines, not $lines" >&2; exit 1; }
  got=$(run_batch "$drive" loop | grep -c '^pass' || true)
  [[ "$got" == "$passes" ]] || { echo "loop on $drive: $got passes, not $passes" >&2; exit 1; }
done

echo "zebsh batch files ($runs alternating pairs with sh, whole process, output to /dev/null)"
echo "load average at the start: $(load_average)"

# batch_target DRIVE NAME LABEL SH-LABEL LIMIT: the batch file NAME on DRIVE against its sh script.
batch_target() {
  pair : : quiet_batch "$1" "$2" -- : : quiet_sh "$work/$2.sh"
  target "$3" "$4" "$5"
  measure_peak "$3" : quiet_batch "$1" "$2"
}
batch_target x echoes "$lines echo lines, ZEB drive (hd-4m)" "sh, the same $lines lines" 1.2
batch_target c echoes "$lines echo lines, DOS drive" "sh, the same $lines lines" 0.6
batch_target x loop "$passes GOTO passes, ZEB drive (hd-4m)" "sh, a while loop of $passes passes" 2.0
batch_target c loop "$passes GOTO passes, DOS drive" "sh, a while loop of $passes passes" 1.0
memory_target "peak resident memory of the batch runs" 3072

echo
report_targets
# Run by itself it ends as bench/run.sh does; under that script, that script does.
if [[ -z "${BENCH_TALLY:-}" ]]; then
  echo
  echo "load average at the end: $(load_average)"
  summary
fi
